# Whether the tests and the benchmarks take part in the build. VELMOR_BUILD_TESTS and
# VELMOR_BUILD_BENCH are each ON (their libraries are required: a machine without one stops the
# configure, as `make test` asks), OFF, or AUTO (built when their libraries are found, so that
# `make build` works with the program's packages alone). Only the libraries that the program does
# not use are checked here; each part's folders still look up everything they link.

# The libraries only the tests and the benchmarks link, each missing one as "what (Debian
# packages)" into TESTS_OUT and BENCH_OUT; a part that is OFF is not looked at.
function(_velmor_missing_test_libraries tests_out bench_out)
  set(tests)
  set(bench)
  if(NOT VELMOR_BUILD_TESTS STREQUAL "OFF")
    find_package(GTest QUIET)
    if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gmock)
      list(APPEND tests "GoogleTest and GoogleMock (libgtest-dev, libgmock-dev)")
    endif()
    pkg_check_modules(VELMOR_TESTS_GCR QUIET gcr-base-3)
    if(NOT VELMOR_TESTS_GCR_FOUND)
      list(APPEND tests "gcr-base-3 (libgcr-3-dev)")
    endif()
  endif()
  if(NOT VELMOR_BUILD_BENCH STREQUAL "OFF")
    find_package(benchmark QUIET)
    if(NOT TARGET benchmark::benchmark)
      list(APPEND bench "Google Benchmark (libbenchmark-dev)")
    endif()
  endif()
  # The fake HTTPS service, which the tests and the benchmarks both use.
  if(NOT (VELMOR_BUILD_TESTS STREQUAL "OFF" AND VELMOR_BUILD_BENCH STREQUAL "OFF"))
    pkg_check_modules(VELMOR_TESTS_HTTPLIB QUIET cpp-httplib)
    if(NOT VELMOR_TESTS_HTTPLIB_FOUND)
      list(APPEND tests "cpp-httplib (libcpp-httplib-dev)")
      list(APPEND bench "cpp-httplib (libcpp-httplib-dev)")
    endif()
  endif()
  set(${tests_out} ${tests} PARENT_SCOPE)
  set(${bench_out} ${bench} PARENT_SCOPE)
endfunction()

# Sets VELMOR_BUILD_TESTS and VELMOR_BUILD_BENCH to ON or OFF in the caller's scope (shadowing the
# cache entries, which keep AUTO, so that a later configure looks again). One message names the
# parts that AUTO leaves out and what they lack; a part that is ON without its libraries stops the
# configure.
function(velmor_choose_test_parts)
  foreach(option VELMOR_BUILD_TESTS VELMOR_BUILD_BENCH)
    if(NOT ${option} MATCHES "^(ON|OFF|AUTO)$")
      message(FATAL_ERROR "${option} is '${${option}}': it takes ON, OFF or AUTO")
    endif()
  endforeach()
  _velmor_missing_test_libraries(tests_missing bench_missing)

  set(left_out)
  set(lacking)
  foreach(part "tests;VELMOR_BUILD_TESTS;tests_missing" "benchmarks;VELMOR_BUILD_BENCH;bench_missing")
    list(GET part 0 name)
    list(GET part 1 option)
    list(GET part 2 missing_var)
    set(missing ${${missing_var}})
    if(${option} STREQUAL "OFF")
      set(chosen OFF)
    elseif(NOT missing)
      set(chosen ON)
    elseif(${option} STREQUAL "ON")
      list(JOIN missing ", " missing_text)
      message(FATAL_ERROR "${option} is ON, but the ${name} need what this machine lacks: "
                          "${missing_text}. `make deps` installs what is missing.")
    else()
      set(chosen OFF)
      list(APPEND left_out "the ${name}")
      list(APPEND lacking ${missing})
    endif()
    set(${option} ${chosen} PARENT_SCOPE)
  endforeach()

  if(left_out)
    list(JOIN left_out " and " left_out_text)
    list(REMOVE_DUPLICATES lacking)
    list(JOIN lacking ", " lacking_text)
    message(NOTICE "This build leaves out ${left_out_text}, for want of ${lacking_text}; "
                   "`make deps` installs them.")
  endif()
endfunction()
