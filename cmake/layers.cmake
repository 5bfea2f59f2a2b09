# One library target per layer: every .cpp below the layer's folder belongs to it, so a new
# file needs no edit here. A layer without sources yet is an interface target.

# PELLORY_WERROR (scripts/test and the checking builds turn it on) keeps the tree free of them.
function(pellory_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(PELLORY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled headers: the standard library and JSON headers that almost every file reads (with
# GoogleTest for the test programs, asio for the layers that speak it) are parsed once per target
# instead of once per file, which is most of what a small file costs to compile. With clang only:
# gcc 12 forgets that a precompiled header was a system header and reports its own false
# positives in the standard library's inlined code.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(PELLORY_PCH "Precompile the headers most files include" ${pch_default})
set(PELLORY_PCH_HEADERS
    <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <set>
    <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector> <nlohmann/json.hpp>)
function(pellory_pch target)
  if(PELLORY_PCH)
    target_precompile_headers(${target} PRIVATE ${PELLORY_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

function(pellory_layer name dir)
  cmake_parse_arguments(L "" "" "PUBLIC;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/src/main\\.cpp$")
  # A web_process folder holds a module of the web engine's processes, built on its own.
  list(FILTER sources EXCLUDE REGEX "/web_process/[^/]*\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC})
    pellory_warnings(${name})
    pellory_pch(${name} ${L_PCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
endfunction()

# One test program per layer, from every .cpp below tests/<layer folder>/.
function(pellory_layer_tests layer dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${layer})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${layer} GTest::gtest GTest::gmock pellory_test_main)
  target_compile_definitions(${target} PRIVATE PELLORY_HOST_BINARY="$<TARGET_FILE:pellory-host>"
                                               PELLORY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  pellory_warnings(${target})
  pellory_pch(${target} <gtest/gtest.h> ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${PELLORY_TEST_PROPERTIES})
endfunction()

# Black-box tests: they start the built binary as its parent and its clients would.
function(pellory_e2e_tests dir)
  # The parent, page, desktop and client stand-ins: shared with the benchmarks, which play the
  # same roles against the built binary.
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/support/*.cpp)
  add_library(e2e_support STATIC ${support_sources})
  target_include_directories(e2e_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(e2e_support PUBLIC support OpenSSL::SSL OpenSSL::Crypto PkgConfig::GNUTLS)
  target_compile_definitions(e2e_support PRIVATE PELLORY_HOST_BINARY="$<TARGET_FILE:pellory-host>")
  pellory_warnings(e2e_support)
  pellory_pch(e2e_support)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/support/[^/]*\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(test_e2e ${sources})
  target_link_libraries(test_e2e PRIVATE e2e_support GTest::gtest GTest::gmock pellory_test_main)
  target_compile_definitions(test_e2e PRIVATE PELLORY_HOST_BINARY="$<TARGET_FILE:pellory-host>"
                                             PELLORY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(test_e2e pellory-host)
  pellory_warnings(test_e2e)
  pellory_pch(test_e2e <gtest/gtest.h>)
  gtest_discover_tests(test_e2e DISCOVERY_TIMEOUT 60 PROPERTIES ${PELLORY_TEST_PROPERTIES}
                                                                PROCESSORS ${PELLORY_E2E_TEST_PROCESSORS})
endfunction()
