# The token store over the credential vault; on_platform brings the Secret Service vault.
add_library(velmor_token_store STATIC ${CMAKE_CURRENT_LIST_DIR}/token_store.cpp)
target_include_directories(velmor_token_store PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_token_store
                      PUBLIC velmor_credential_vault PRIVATE velmor_secret_service_vault)
