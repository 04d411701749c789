# Start-up code without GTK: the built-in context and the setup hook (target velmor_startup).
add_library(velmor_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_tasks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_check.cpp)
target_include_directories(velmor_startup PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_startup PUBLIC
  velmor_shell velmor_db velmor_user velmor_scheduler velmor_notifier velmor_tray_handlers
  velmor_api velmor_commands velmor_current_user velmor_token_store velmor_version)
