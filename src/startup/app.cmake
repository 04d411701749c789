# The program: start-up with the GTK shell (target velmor_app) and the executable `velmor`.
add_library(velmor_app STATIC ${CMAKE_CURRENT_LIST_DIR}/run.cpp)
target_include_directories(velmor_app PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velmor_app PUBLIC
  velmor_startup velmor_dispatch velmor_shell_gtk velmor_single_instance velmor_notifier
  velmor_tray_handlers
  velmor_embedded_files)

add_executable(velmor ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(velmor PRIVATE velmor_app)
