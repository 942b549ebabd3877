include(GoogleTest)

# lks_add_test(NAME name SOURCES ... [LIBS ...] [LABELS unit|gui|peer] [ENVIRONMENT ...])
# Builds one GoogleTest executable and registers each of its tests with ctest.
function(lks_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE
    LKS_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LKS_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env ${T_ENVIRONMENT})
  if("gui" IN_LIST T_LABELS)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# lks_add_bench(NAME name SOURCES ... [LIBS ...])
function(lks_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY LKS_BENCHES ${B_NAME})
endfunction()
