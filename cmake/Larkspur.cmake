include(GoogleTest)

# lks_add_test(NAME name SOURCES ... [LIBS ...] [LABELS unit|gui|peer] [ENVIRONMENT ...]
#              [RESOURCE_LOCK name])
# Builds one GoogleTest executable and registers each of its tests with ctest. Tests holding
# the same resource lock never run at the same time (the CUPS scheduler a fixture starts and
# stops).
function(lks_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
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
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ${lock} ENVIRONMENT "${env}")
endfunction()

# lks_add_bench(NAME name SOURCES ... [LIBS ...])
function(lks_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY LKS_BENCHES ${B_NAME})
endfunction()

# lks_add_library(name [QT] [LIBS ...])
# One static library from every .cpp of the calling folder (not its sub-folders).
function(lks_add_library name)
  cmake_parse_arguments(L "QT" "" "LIBS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources AND NOT L_SOURCES)
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  if(L_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
  endif()
endfunction()

# lks_add_test_folder(name LIBS ... [PEER_LOCK name])
# In a tests/<folder>: *_test.cpp become <name>_tests (label unit), *_guitest.cpp
# <name>_guitests (label gui, offscreen Qt), *_peertest.cpp <name>_peertests (label peer,
# holding PEER_LOCK when given).
function(lks_add_test_folder name)
  cmake_parse_arguments(F "" "PEER_LOCK" "LIBS" ${ARGN})
  foreach(kind IN ITEMS test guitest peertest)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_${kind}.cpp)
    if(NOT sources)
      continue()
    endif()
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
    if(kind STREQUAL "test")
      set(label unit)
    elseif(kind STREQUAL "guitest")
      set(label gui)
    else()
      set(label peer)
    endif()
    set(lock)
    if(kind STREQUAL "peertest" AND F_PEER_LOCK)
      set(lock RESOURCE_LOCK ${F_PEER_LOCK})
    endif()
    lks_add_test(NAME ${name}_${kind}s SOURCES ${sources} ${helpers} LIBS ${F_LIBS} LABELS ${label}
                 ${lock})
    if(kind STREQUAL "guitest")
      set_target_properties(${name}_${kind}s PROPERTIES AUTOMOC ON)
    endif()
  endforeach()
endfunction()

# lks_add_fuzz_target(NAME name SOURCE file LIBS ... [RUNS n] [CORPUS folder])
# RUNS: the mutations ctest runs (20000 when not given; at most 10 seconds of them).
# CORPUS: the seed folder beside the calling CMakeLists.txt (corpus when not given).
# A fuzz target: built with libFuzzer, AddressSanitizer and UBSan under clang, and with
# tests/fuzz/fuzz_driver.cpp (replay and random mutations) under any other compiler. Either
# way ctest replays the seed corpus in the calling folder's corpus/ and runs a few seconds of
# mutations (label fuzz); `make fuzz` runs them longer. With -DLARKSPUR_FUZZ=ON (clang) the
# libraries are instrumented for coverage too.
function(lks_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;SOURCE;RUNS;CORPUS" "LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS corpus)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${F_NAME} ${F_SOURCE})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    if(LARKSPUR_FUZZ)
      foreach(lib IN LISTS F_LIBS)
        target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
      endforeach()
    endif()
  else()
    add_executable(${F_NAME} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_driver.cpp)
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY LKS_FUZZ_TARGETS ${F_NAME})
  # libFuzzer adds what it finds to the first folder named: a scratch folder in the build.
  set(found ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_found)
  file(MAKE_DIRECTORY ${found})
  add_test(NAME fuzz.${F_NAME}
    COMMAND ${F_NAME} -seed=1 -runs=${F_RUNS} -max_total_time=10
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}- ${found}
            ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 120)
  set_property(TARGET ${F_NAME} PROPERTY LKS_FUZZ_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
endfunction()
