# The compiler warnings of the project's own code, and (with VELMOR_WERROR, as the test scripts
# configure CI) every one of them an error. Code written by the build (the embedded files, the
# root list, the page scripts) keeps its warnings as warnings: no one edits it to mend them.

option(VELMOR_WERROR "Treat warnings in the project's own code as errors (the CI test run)" OFF)

add_compile_options(-Wall -Wextra -Wpedantic)

# Called once, after every folder is added: marks each target built from the project's sources.
# Imported targets (the system's libraries) are not in the list, and their headers are included
# as system headers, so their warnings never reach the build.
function(velmor_apply_warnings_as_errors)
  if(NOT VELMOR_WERROR)
    return()
  endif()
  velmor_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    set_property(TARGET ${target} PROPERTY COMPILE_WARNING_AS_ERROR ON)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${source} NORMALIZE generated)
      if(generated)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND
                     PROPERTY COMPILE_OPTIONS -Wno-error)
      endif()
    endforeach()
  endforeach()
endfunction()
