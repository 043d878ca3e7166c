# Libraries the backend links; each area appends its own.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zorv_backend PUBLIC PkgConfig::CURL)
