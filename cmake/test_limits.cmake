# What the suite's tests may take of the machine and of time, for ctest and for a ctest run by
# hand in the build folder alike.
#
# A test that starts the web engine (a host with the engine's web and network processes, on a
# virtual display) takes a burst of several processors while its windows start, and the front
# end gives a window 5 s to become ready: beside another build, more of them at once than the
# machine can start in time fail with "Webview creation timed out". They take one slot each of
# the resource "engine" (cmake/engine_tests.cmake names them); PELLORY_ENGINE_TESTS_AT_ONCE
# slots exist, so that many run at once whatever ctest's -j, beside any other tests.
#
# Each test ends after PELLORY_TEST_TIMEOUT seconds (a guard for a test that hangs: every wait in
# a test has a limit of its own, which fails it first). A checking build runs each test several
# times slower, and its black-box tests (a host and its test program, both sanitized) count as
# two processors each toward ctest's -j.

set(PELLORY_ENGINE_TESTS_AT_ONCE 1 CACHE STRING "How many tests that start the web engine run at once")
if(NOT PELLORY_ENGINE_TESTS_AT_ONCE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PELLORY_ENGINE_TESTS_AT_ONCE must be a positive whole number, not '${PELLORY_ENGINE_TESTS_AT_ONCE}'")
endif()
# CTEST_RESOURCE_SPEC_FILE (set before include(CTest)) names this file to ctest.
file(CONFIGURE OUTPUT ${CTEST_RESOURCE_SPEC_FILE} CONTENT [[{
  "version": {"major": 1, "minor": 0},
  "local": [{"engine": [{"id": "0", "slots": @PELLORY_ENGINE_TESTS_AT_ONCE@}]}]
}
]] @ONLY)

if(PELLORY_SANITIZE STREQUAL "")
  set(pellory_time_scale 1)
  set(PELLORY_E2E_TEST_PROCESSORS 1)
else()
  set(pellory_time_scale 5)
  set(PELLORY_E2E_TEST_PROCESSORS 2)
endif()
math(EXPR PELLORY_TEST_TIMEOUT "120 * ${pellory_time_scale}")

# Properties of every discovered test. PELLORY_TEST_RUNNER tells a test that ctest runs it, so
# that one which starts the web engine without an engine slot fails (e2e/support/virtual_display).
set(PELLORY_TEST_PROPERTIES TIMEOUT ${PELLORY_TEST_TIMEOUT} ENVIRONMENT PELLORY_TEST_RUNNER=ctest)
