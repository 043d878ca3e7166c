# Libraries the backend links; each area appends its own.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zorv_backend PUBLIC PkgConfig::CURL)
# GIO for the file manager over D-Bus, GTK for the native file chooser.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_link_libraries(zorv_backend PUBLIC PkgConfig::GTK3)
# GIO's Unix descriptor passing, for the logind sleep inhibitor.
pkg_check_modules(GIO_UNIX REQUIRED IMPORTED_TARGET gio-unix-2.0)
target_link_libraries(zorv_backend PUBLIC PkgConfig::GIO_UNIX)
# Our powercfg for Linux ships beside the program.
configure_file(${CMAKE_SOURCE_DIR}/src/platform/linux/powercfg ${CMAKE_BINARY_DIR}/powercfg COPYONLY)
# Setup: SHA-256 of downloads (OpenSSL) and archive unpacking (libarchive).
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
target_link_libraries(zorv_backend PUBLIC PkgConfig::LIBCRYPTO PkgConfig::LIBARCHIVE)
# The account token in the desktop's Secret Service; its headers reach only this one file.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
add_library(zorv_keyring STATIC ${CMAKE_SOURCE_DIR}/src/keyring/account_secret.cpp)
target_include_directories(zorv_keyring PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zorv_keyring PRIVATE PkgConfig::LIBSECRET)
target_link_libraries(zorv_backend PUBLIC zorv_keyring)
# Unicode in names: one spelling of accented letters, and where a character ends.
pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(zorv_backend PUBLIC PkgConfig::ICU_UC)
