# The shell's page scripts are plain .js files; the build turns each into a string constant of
# one generated source file (shell::script_texts, named after the file: opener-links.js becomes
# opener_links), so the binary carries them.

function(pellory_page_scripts target dir)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.js)
  set(out ${CMAKE_BINARY_DIR}/generated/script_texts.cpp)
  string(REPLACE ";" "|" joined "${scripts}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DSCRIPTS=${joined}" -P ${CMAKE_SOURCE_DIR}/cmake/embed_scripts.cmake
    DEPENDS ${scripts} ${CMAKE_SOURCE_DIR}/cmake/embed_scripts.cmake
    COMMENT "Embedding the page scripts"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
