# The tests bound to wall-clock or CPU time: each holds the code to a figure of how long
# it takes (CPU time of the window thread, a wall-clock bound, a ratio of two times)
# that holds for the normal build. They carry the CTest label "timing", which the
# sanitizer run (scripts/test-sanitize.sh) skips: there the instrumented code runs
# several times slower, and these tests would fail for that alone. The benchmarks'
# tests (bench.*) carry the label from bench/CMakeLists.txt.
#
# CTest reads this file after it has read the tests each test program lists
# (tests/CMakeLists.txt adds it to TEST_INCLUDE_FILES). Each block names the program,
# then its tests; a name that a built program no longer has stops CTest, so that the
# list does not go stale when a test is renamed.

function(corvane_timing_tests program)
  # A program that is not built (yet) lists no tests.
  if(NOT DEFINED ${program}_TESTS)
    return()
  endif()
  foreach(test ${ARGN})
    list(FIND ${program}_TESTS "${test}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "tests/timing-tests.cmake names ${test}, which ${program} does not have")
    endif()
    set_tests_properties("${test}" PROPERTIES LABELS timing)
  endforeach()
endfunction()
