# Command dispatch: the command table (and its JSON listing), argument reading and answer writing.
add_library(velmor_dispatch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/answer_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_table_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/get_words_params.cpp)
target_include_directories(velmor_dispatch PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_dispatch PUBLIC
  velmor_commands velmor_db velmor_shell velmor_common velmor_json velmor_api velmor_user velmor_token_store)
