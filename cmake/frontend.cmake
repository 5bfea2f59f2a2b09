# The embedded front end: its build output (node frontend/build.mjs <folder>) becomes the asset
# table that the context library compiles in. A change of any front-end file rebuilds it.

add_executable(asset_table_generator ${CMAKE_SOURCE_DIR}/tools/asset_table_generator.cpp
                                     ${CMAKE_SOURCE_DIR}/src/context/siphash.cpp)
target_include_directories(asset_table_generator PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(asset_table_generator PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto)
pellory_warnings(asset_table_generator)

# The front end's npm packages (esbuild, TypeScript), installed from the committed lock file when
# they are missing or the lock file changed; the stamp is the one scripts/setup keeps.
find_program(NPM_EXECUTABLE npm)
set(frontend_modules_stamp ${CMAKE_SOURCE_DIR}/frontend/node_modules/.installed-lock.json)
if(NOT NPM_EXECUTABLE AND NOT EXISTS ${frontend_modules_stamp})
  message(FATAL_ERROR "The front end's npm packages are missing and npm was not found. Install "
                      "node and npm (scripts/setup installs everything), then configure again.")
endif()
if(NPM_EXECUTABLE)
  add_custom_command(
    OUTPUT ${frontend_modules_stamp}
    COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund --loglevel=error
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/frontend/package-lock.json ${frontend_modules_stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/frontend/package-lock.json
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend
    COMMENT "Installing the front end's npm packages (npm ci in frontend/)"
    VERBATIM)
endif()
add_custom_target(frontend_modules DEPENDS ${frontend_modules_stamp})

file(GLOB_RECURSE frontend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/*)
list(FILTER frontend_sources EXCLUDE REGEX "/frontend/node_modules/")

set(PELLORY_FRONTEND_DIST ${CMAKE_BINARY_DIR}/frontend-dist)
set(embedded_assets_source ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${embedded_assets_source}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PELLORY_FRONTEND_DIST}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/frontend/build.mjs ${PELLORY_FRONTEND_DIST}
  COMMAND asset_table_generator ${PELLORY_FRONTEND_DIST} ${embedded_assets_source}
  DEPENDS ${frontend_sources} asset_table_generator frontend_modules ${frontend_modules_stamp}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend
  COMMENT "Building the front end and its asset table"
  VERBATIM)
# The table is a library of its own with nothing in it but `context::embedded_asset_store()`, so a
# program that defines that function itself (the tests' build below) leaves it out at link time.
add_library(embedded_assets STATIC ${embedded_assets_source})
target_link_libraries(embedded_assets PUBLIC shell)
target_link_libraries(context PUBLIC embedded_assets)

# The tests' build of the front end: the same pages with the acceptance app (frontend/acceptance).
# Only pellory-host-acceptance embeds it; the shipped binary never does.
set(PELLORY_ACCEPTANCE_DIST ${CMAKE_BINARY_DIR}/frontend-acceptance-dist)
set(PELLORY_ACCEPTANCE_ASSETS ${CMAKE_BINARY_DIR}/generated/acceptance_assets.cpp)
add_custom_command(
  OUTPUT ${PELLORY_ACCEPTANCE_ASSETS}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PELLORY_ACCEPTANCE_DIST}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/frontend/build.mjs ${PELLORY_ACCEPTANCE_DIST} --acceptance
  COMMAND asset_table_generator ${PELLORY_ACCEPTANCE_DIST} ${PELLORY_ACCEPTANCE_ASSETS}
  DEPENDS ${frontend_sources} asset_table_generator frontend_modules ${frontend_modules_stamp}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/frontend
  COMMENT "Building the front end with the acceptance app and its asset table"
  VERBATIM)
