# The page bridge's module for the web engine's web processes (src/shell/web_process): the
# engine loads it from a folder beside the executable, which the host names to the engine. It
# runs inside the engine's own processes, which carry no sanitizer or fuzzer runtime, so it is
# built without the checking build's options.
function(pellory_web_process_module layer dir)
  pkg_check_modules(WEBKIT_WEB_PROCESS REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(pellory_page_bridge MODULE ${sources})
  set_target_properties(pellory_page_bridge PROPERTIES
    PREFIX ""
    COMPILE_OPTIONS ""
    LINK_OPTIONS ""
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pellory-web-process)
  target_include_directories(pellory_page_bridge PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(pellory_page_bridge PRIVATE PkgConfig::WEBKIT_WEB_PROCESS)
  pellory_warnings(pellory_page_bridge)
  # Whatever runs pages needs the module beside it.
  add_dependencies(${layer} pellory_page_bridge)
endfunction()
