# Builds each mismatched row of row_mismatch.cpp and passes only when every one fails to compile
# with its own message. Run with -DBUILD_DIR=... -DCASES="1=message;2=message;..."
foreach(entry ${CASES})
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} number)
  math(EXPR text_start "${split} + 1")
  string(SUBSTRING "${entry}" ${text_start} -1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target row_mismatch_${number}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "case ${number}: the mismatched row compiled")
  endif()
  string(FIND "${output}" "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "case ${number}: failed without \"${expected}\":\n${output}")
  endif()
  message(STATUS "case ${number}: refused with \"${expected}\"")
endforeach()
