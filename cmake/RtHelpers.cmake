# rt_add_library(NAME SOURCES a.cpp ... [DEPS lib ...])
#   One static library per folder; its headers sit beside its sources and are
#   included as "Folder/Header.h" from the tree root.
function(rt_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# rt_add_executable(NAME SOURCES a.cpp ... [DEPS lib ...]): one program of the tree.
function(rt_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# rt_add_test(NAME SOURCES a.cpp ... [DEPS lib ...] [GUI [SCREEN WxHxD]])
#   One GoogleTest executable, its cases discovered by CTest. Tests run in the
#   folder's tests/ directory so fixtures are found as data/...
#   GUI: every run (discovery included) goes through scripts/with-xvfb.sh, so
#   each test process gets an X server of its own and the sanitizer options
#   for drawing with Mesa. SCREEN: that server's screen instead of 640x480x24.
function(rt_add_test name)
  if(NOT RT_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GUI" "SCREEN" "SOURCES;DEPS" ${ARGN})
  set(environment "")
  if(DEFINED ARG_SCREEN)
    if(NOT ARG_GUI)
      message(FATAL_ERROR "rt_add_test(${name}): SCREEN needs GUI")
    endif()
    if(NOT ARG_SCREEN MATCHES "^[0-9]+x[0-9]+x[0-9]+$")
      message(FATAL_ERROR "rt_add_test(${name}): SCREEN ${ARG_SCREEN} is not WIDTHxHEIGHTxDEPTH")
    endif()
    set(environment ENVIRONMENT RT_XVFB_SCREEN=${ARG_SCREEN})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    # gtest_discover_tests puts the emulator in front of every command it runs.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/with-xvfb.sh)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${environment})
endfunction()

# rt_add_bench(NAME SOURCES a.cpp ... [DEPS lib ...]): Google Benchmark, outside CTest.
function(rt_add_bench name)
  if(NOT RT_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# rt_add_fuzzer(NAME SOURCES a.cpp ... [DEPS lib ...])
#   One libFuzzer target (RT_FUZZ builds only). CTest runs it once over its
#   committed regression corpus, corpus/NAME beside the sources.
function(rt_add_fuzzer name)
  if(NOT RT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  add_test(NAME ${name}
    COMMAND ${name} -runs=0 -timeout=5 -rss_limit_mb=2048
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-
            ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
endfunction()
