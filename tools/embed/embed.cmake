# Build rules that run velmor_embed: the program's embedded interface files, and fixture folders
# embedded the same way for tests that must run without the interface build.

# _velmor_embed_rule(OUTPUT file FOLDER folder [LENIENT] [DEPENDS file...])
# A custom command writing OUTPUT from FOLDER and the window icon. Its depfile names every file
# and folder read, so any change below FOLDER regenerates OUTPUT.
function(_velmor_embed_rule)
  cmake_parse_arguments(E "LENIENT" "OUTPUT;FOLDER" "DEPENDS" ${ARGN})
  set(icon ${PROJECT_SOURCE_DIR}/icons/32x32.png)
  set(mode)
  if(E_LENIENT)
    set(mode --lenient)
  endif()
  add_custom_command(
    OUTPUT ${E_OUTPUT}
    COMMAND velmor_embed --input ${E_FOLDER} --icon ${icon} --output ${E_OUTPUT}
            --depfile ${E_OUTPUT}.d ${mode}
    DEPENDS velmor_embed ${icon} ${E_DEPENDS}
    DEPFILE ${E_OUTPUT}.d
    COMMENT "Embedding ${E_FOLDER}"
    VERBATIM)
endfunction()

# velmor_embed_fixture(target folder)
# A static library defining embedded_files() and default_window_icon_rgba() from whatever
# `folder` holds (no check of the interface's file set).
function(velmor_embed_fixture target folder)
  get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp)
  _velmor_embed_rule(OUTPUT ${output} FOLDER ${folder} LENIENT)
  add_library(${target} STATIC ${output})
  target_link_libraries(${target} PUBLIC velmor_shell)
endfunction()

# Orders the embed step after the interface build, whose target is defined in a folder that is
# processed after this one.
function(_velmor_embed_after_interface)
  if(TARGET velmor_ui)
    add_dependencies(velmor_embedded_files velmor_ui)
  endif()
endfunction()
