# Read by ctest after the discovered tests (a TEST_INCLUDE_FILES script): the tests that start
# the web engine, by their suite, each take one slot of the resource "engine"
# (cmake/test_limits.cmake). A test that starts the engine but is not named here fails under
# ctest, saying so (e2e/support/virtual_display.cpp).

set(pellory_engine_suites
    Acceptance
    CompanionExample
    CompanionLifetime
    DroppedClient
    Dialogs
    Downloads
    EngineStart
    ForeignPage
    FrontEnd
    MainView
    OwnAddress
    RelayThroughTheEngine
    UncommittedNavigation
    WebEngine
    WebEngineHost)
list(JOIN pellory_engine_suites "|" pellory_engine_suites)
foreach(pellory_test IN LISTS test_e2e_TESTS test_shell_TESTS)
  # A value-parameterised test is named "Instances/Suite.Test/Value".
  if(pellory_test MATCHES "^([A-Za-z0-9_]+/)?(${pellory_engine_suites})\\.")
    set_tests_properties("${pellory_test}" PROPERTIES RESOURCE_GROUPS engine:1)
  endif()
endforeach()
