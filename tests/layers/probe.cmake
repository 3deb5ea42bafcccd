# Compiles one file that includes HEADER with a layer's include root and fails
# when that compiles: the layer must not see the header.
string(MAKE_C_IDENTIFIER "${INCLUDE_ROOT}/${HEADER}" probe_name)
set(PROBE_FILE ${CMAKE_CURRENT_BINARY_DIR}/layer-probe-${probe_name}.cpp)
file(WRITE ${PROBE_FILE} "#include \"${HEADER}\"\n")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_ROOT} ${PROBE_FILE}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "${HEADER} is visible from ${INCLUDE_ROOT}: a layer rule is broken")
endif()
string(FIND "${errors}" "${HEADER}: No such file" missing)
if(missing EQUAL -1)
  message(FATAL_ERROR "Probe failed for another reason than the missing header:\n${errors}")
endif()
