# The module layering check: writes each target's source folders and links to a file at configure
# time, and adds a step to every build that fails when a module of src/ includes a module it does
# not link or its row of the direction table does not allow, links one it does not include, is
# missing from that table, or when modules include each other in a cycle.

# The folders under src/ that `target` is built from (those of its sources, or its own folder for
# a target without sources of its own), and its source files under src/.
function(_velmor_target_modules target out files_out)
  set(src ${PROJECT_SOURCE_DIR}/src)
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(modules)
  set(files)
  if(sources)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${folder}/${source})
      endif()
      cmake_path(GET source PARENT_PATH parent)
      cmake_path(IS_PREFIX src ${parent} NORMALIZE inside)
      if(inside)
        cmake_path(RELATIVE_PATH parent BASE_DIRECTORY ${src} OUTPUT_VARIABLE module)
        list(APPEND modules ${module})
        list(APPEND files ${source})
      endif()
    endforeach()
  else()
    cmake_path(IS_PREFIX src ${folder} NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${src} OUTPUT_VARIABLE module)
      list(APPEND modules ${module})
    endif()
  endif()
  list(TRANSFORM modules REPLACE "/$" "")
  list(TRANSFORM modules REPLACE "^$" ".")
  list(REMOVE_DUPLICATES modules)
  set(${out} ${modules} PARENT_SCOPE)
  set(${files_out} ${files} PARENT_SCOPE)
endfunction()

function(velmor_check_layers)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  velmor_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    _velmor_target_modules(${target} modules files)
    if(NOT modules)
      continue()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    if(NOT links)
      set(links)
    endif()
    list(JOIN modules ";" module_text)
    list(JOIN links ";" link_text)
    list(JOIN files ";" file_text)
    string(APPEND lines "${target}\t${module_text}\t${link_text}\t${file_text}\n")
  endforeach()
  set(targets_file ${CMAKE_BINARY_DIR}/module_targets.txt)
  file(WRITE ${targets_file}.new "${lines}")
  file(COPY_FILE ${targets_file}.new ${targets_file} ONLY_IF_DIFFERENT)

  file(GLOB_RECURSE module_files CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/src/*.hpp ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/module_layers.stamp)
  set(script ${PROJECT_SOURCE_DIR}/tools/layers/check_layers.py)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${script} --src ${PROJECT_SOURCE_DIR}/src
            --targets ${targets_file} --stamp ${stamp}
    DEPENDS ${script} ${targets_file} ${module_files}
    COMMENT "Checking the module layering of src/"
    VERBATIM)
  add_custom_target(velmor_module_layers ALL DEPENDS ${stamp})
endfunction()
