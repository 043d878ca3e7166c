# C++ tests: one GoogleTest program per folder of tests/cpp, named after the folder.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB ZORV_TEST_AREAS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/cpp/*)
file(GLOB ZORV_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/cpp/support/*.cpp)
add_library(zorv_test_support STATIC ${ZORV_TEST_SUPPORT})
target_include_directories(zorv_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/cpp)
target_link_libraries(zorv_test_support PUBLIC zorv_testing GTest::gtest GTest::gmock)
target_compile_definitions(zorv_test_support PUBLIC
  ZORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZORV_BINARY_DIR="${CMAKE_BINARY_DIR}")

foreach(area_dir ${ZORV_TEST_AREAS})
  get_filename_component(area ${area_dir} NAME)
  if(NOT IS_DIRECTORY ${area_dir} OR area STREQUAL "support")
    continue()
  endif()
  file(GLOB area_sources CONFIGURE_DEPENDS ${area_dir}/*.cpp)
  if(NOT area_sources)
    continue()
  endif()
  set(target test_${area})
  add_executable(${target} ${area_sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE zorv_test_support GTest::gtest_main)
  # An area built outside the backend library (e.g. zorv_webshell) is linked by its name.
  if(TARGET zorv_${area})
    target_link_libraries(${target} PRIVATE zorv_${area})
  endif()
  # An area holding DISPLAY drives a real web view: it runs, and is listed when ctest starts, on a
  # display of its own.
  set(discovery DISCOVERY_TIMEOUT 30)
  if(EXISTS ${area_dir}/DISPLAY)
    target_link_libraries(${target} PRIVATE zorv_webshell)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/e2e/with-display.sh)
    set(discovery DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
  endif()
  # Tests that bind the engine ports (8190, 8191), and those that call every command (some reach those
  # ports), share one lock, so no call lands on another test's stand-in engine.
  set(props "")
  if(EXISTS ${area_dir}/SERIAL)
    set(props RESOURCE_LOCK engine_ports)
  endif()
  gtest_discover_tests(${target} ${discovery} PROPERTIES ${props} TIMEOUT 300)
endforeach()
