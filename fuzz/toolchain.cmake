# The compiler of the fuzz build: clang 16 with libFuzzer, AddressSanitizer and UBSan on every
# object, so that the program's code is instrumented for coverage, not only the fuzz targets.
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)

set(fuzz_flags "-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined")
string(APPEND fuzz_flags " -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${fuzz_flags}")
# libstdc++ 12 offers <expected> only to compilers that announce concepts at level 202002L.
# Clang 16 implements what that level adds (conditionally trivial special members) but still
# announces 201907L, so the fuzz build states the level itself; the library is the same one the
# program is built with.
set(CMAKE_CXX_FLAGS_INIT "${fuzz_flags} -D__cpp_concepts=202002L -Wno-macro-redefined")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fsanitize=address,undefined")
