# libFuzzer build (clang): the dispatcher's matching and argument readers, instrumented, without the
# command bodies. Bodies are replaced by stubs generated from the handler declarations, so this
# build stays small whatever the bodies grow into.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZORV_FUZZ needs clang (CC=clang CXX=clang++)")
endif()

file(READ ${CMAKE_SOURCE_DIR}/src/commands/command_handlers.hpp handler_decls)
string(REGEX MATCHALL "Answer cmd_[a-z0-9_]+\\(Invocation&\\)" decls "${handler_decls}")
set(stubs "#include \"commands/command_handlers.hpp\"\nnamespace zorv {\n")
foreach(decl ${decls})
  string(REGEX REPLACE "Answer (cmd_[a-z0-9_]+)\\(Invocation&\\)" "\\1" name "${decl}")
  string(APPEND stubs "Answer ${name}(Invocation& inv) { return fail(FailureKind::unsupported, inv.command, \"stub\"); }\n")
endforeach()
string(APPEND stubs "}  // namespace zorv\n")
file(WRITE ${CMAKE_BINARY_DIR}/fuzz_handler_stubs.cpp "${stubs}")

add_executable(dispatcher_fuzz
  ${CMAKE_SOURCE_DIR}/fuzz/dispatcher_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/src/commands/args.cpp
  ${CMAKE_SOURCE_DIR}/src/commands/command_table.cpp
  ${CMAKE_SOURCE_DIR}/src/core/text.cpp
  ${CMAKE_BINARY_DIR}/fuzz_handler_stubs.cpp)
target_include_directories(dispatcher_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(dispatcher_fuzz PRIVATE nlohmann_json::nlohmann_json)
target_compile_options(dispatcher_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(dispatcher_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
