# Writes a C++ source that holds the text of one script file, so the script stays a real .js
# file in the tree. Run with -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<function name>.
file(READ ${INPUT} content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// Generated at build time from ${name}; do not edit.\n"
"#include \"shell/gtk/page_scripts.hpp\"\n\n"
"namespace velmor::shell::gtk {\n\n"
"namespace {\n"
"constexpr char text[] = {${bytes}0x00};\n"
"}  // namespace\n\n"
"std::string_view ${SYMBOL}() { return {text, sizeof(text) - 1}; }\n\n"
"}  // namespace velmor::shell::gtk\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
