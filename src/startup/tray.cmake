# Tray, window-event and second-start handlers of the program (target velmor_tray_handlers).
# tray_default_icon.cpp uses shell::default_window_icon_rgba(), which the program (or a test, with
# an embed fixture) links from its generated embedded files; the other handlers do not need it.
add_library(velmor_tray_handlers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tray_handlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tray_default_icon.cpp)
target_include_directories(velmor_tray_handlers PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_tray_handlers PUBLIC velmor_tray velmor_shell)
