# The tests bound to CPU or wall-clock time: each holds the code to a figure of how fast it runs (CPU
# time of the window thread while a reply at its cap comes in, a budget that shows a
# reader runs in linear time, a ratio to a plain parse) that holds for the normal build. They carry the CTest label "timing", which the
# sanitizer run (scripts/test-sanitize.sh) skips: there the instrumented code runs
# several times slower, and these tests would fail for that alone. The benchmarks'
# tests (bench.*) carry the label from bench/CMakeLists.txt.
#
# CTest reads this file after it has read the tests each test program lists
# (tests/CMakeLists.txt adds it to TEST_INCLUDE_FILES). Each block names the program,
# then its tests; a name that a built program no longer has stops CTest, so that the
# list does not go stale when a test is renamed.
#
# Not listed: tests whose bound is a cap far above what the work costs, there to show
# that hostile input or a silent peer is cut short (a picture refused within 1 s of CPU,
# a deadline plus seconds of wall-clock time); they pass under the sanitizers too, and
# the code they walk is the code the sanitizers are there for.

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

corvane_timing_tests(hostile-tests
  hostile.LargeReplies.AReplyAtTheListCapArrivesWithoutHoldingUpTheWindow
  hostile.LargeReplies.APatientRecordAtItsCapIsReadOffTheWindowThread
  hostile.LargeReplies.ASearchReplyAtTheListCapIsTakenInAndReadWithoutHoldingUpTheWindow
  hostile.ManyKeysInOneObject.AListReplyAtItsCapHoldsUpTheWindowBriefly
  hostile.ManyKeysInOneObject.AListThatFailsEarlyIsCheckedToItsEndWithoutKeepingItsRecords
  hostile.ManyKeysInOneObject.EveryReaderStaysWithinThreeTimesAPlainParse
  hostile.ReaderShapes.AListDefaultOverALargeValueMapGivesTheQueryInLinearTime
  hostile.ReaderShapes.ManyMappingDefaultsGiveTheQueryInLinearTime
  hostile.ReaderShapes.PatientRecordWithManyProvidersReadsInLinearTime
  hostile.ReaderShapes.ScheduleWithManyDepartmentsReadsInLinearTime
  hostile.ReaderShapes.SearchOptionsWithManyFieldMappingsReadInLinearTime)

corvane_timing_tests(screens-detail-tests
  screens/detail.DetailFixture.HostileBiographyShapesOpenTheSheetQuickly)

# The start-up's wait for the brand assets: the first page within its bound, a steady
# host's assets within theirs, a host's pace against the transfer time-out.
corvane_timing_tests(host-tests
  host.StartupTest.UnreachableContentEndpointDoesNotHoldUpTheStart
  host.StartupTest.SilentContentHostDoesNotHoldUpTheFirstPage
  host.StartupTest.SteadyButSlowContentHostDeliversEveryAssetAfterTheFirstPage
  host.StartupTest.RefusingContentHostGetsOneErrorLinePerAsset
  host.HostExit.TheAppEndsWithinFiveSecondsOfItsWindowClosing)

corvane_timing_tests(services-tests
  services.TwoBrandAssetSyncTest.AFailedAssetIsReportedAndTheSyncGoesOn
  services.TwoBrandAssetSyncTest.ASteadyHostIsNeverCutOff)
