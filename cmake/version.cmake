# The project's version (project(... VERSION ...)) is the one place it is written: this writes it
# into a header for the C++ side (target velmor_version) and a module for the interface
# (ui/src/generated/version.ts, not committed). Both are rewritten whenever CMake runs, and CMake
# runs again by itself when the top-level CMakeLists.txt (and so the version) changes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.hpp.in
               ${CMAKE_BINARY_DIR}/generated/include/velmor/version.hpp @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.ts.in
               ${PROJECT_SOURCE_DIR}/ui/src/generated/version.ts @ONLY)

add_library(velmor_version INTERFACE)
target_include_directories(velmor_version INTERFACE ${CMAKE_BINARY_DIR}/generated/include)
