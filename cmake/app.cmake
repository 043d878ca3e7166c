# The program zorv-ai: the window shell (src/webshell), the start-up (src/app), and the interface
# built into dist/ embedded at build time. The embedded table is generated from whatever dist/ holds.
pkg_check_modules(WEBSHELL REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0 libbrotlidec)
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

file(GLOB ZORV_WEBSHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/webshell/*.cpp)
add_library(zorv_webshell STATIC ${ZORV_WEBSHELL_SOURCES})
target_link_libraries(zorv_webshell PUBLIC zorv_backend PkgConfig::WEBSHELL)

add_executable(zorv-embed-resources ${CMAKE_SOURCE_DIR}/src/webshell/tools/embed_resources.cpp)
target_link_libraries(zorv-embed-resources PRIVATE PkgConfig::BROTLIENC)

file(GLOB_RECURSE ZORV_DIST_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dist/*)
set(ZORV_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_resources.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
# Fails with "dist/ has no index.html: build the interface first" when the interface is not built.
add_custom_command(
  OUTPUT ${ZORV_EMBEDDED_SOURCE}
  COMMAND zorv-embed-resources ${ZORV_EMBEDDED_SOURCE} ${CMAKE_SOURCE_DIR}/dist
          app.config.json=${CMAKE_SOURCE_DIR}/app.config.json icons/32x32.png=${CMAKE_SOURCE_DIR}/icons/32x32.png
  DEPENDS zorv-embed-resources ${ZORV_DIST_FILES} ${CMAKE_SOURCE_DIR}/app.config.json ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Embedding the interface from dist/"
  VERBATIM)

file(GLOB ZORV_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/*.cpp)
add_executable(zorv-ai ${ZORV_APP_SOURCES} ${ZORV_EMBEDDED_SOURCE})
target_link_libraries(zorv-ai PRIVATE zorv_webshell)
