# Who the stored tokens belong to: the profile request and the one renewal of the sign-in restore.
add_library(velmor_current_user STATIC ${CMAKE_CURRENT_LIST_DIR}/current_user.cpp)
target_include_directories(velmor_current_user PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_current_user PUBLIC velmor_api velmor_token_store)
