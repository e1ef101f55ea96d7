include(GoogleTest)

# Every subsystem folder builds into one library from all of its sources, except tests/ and ui/.
# Sources are globbed so that a new file needs no edit here.
function(calvora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/(tests|ui)/")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# One test executable per subsystem folder, from <dir>/tests/*.cpp, with the shared test main.
# REGISTER names the registration function of the stored classes the tests read.
function(calvora_tests dir)
  cmake_parse_arguments(ARG "" "REGISTER" "LINKS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/tests/*.cpp")
  if(NOT found)
    return()
  endif()
  string(REPLACE "/" "_" exe "${dir}_tests")
  calvora_test_program(${exe} SOURCES ${found} LINKS ${ARG_LINKS} REGISTER ${ARG_REGISTER})
endfunction()

# A test program from the given sources and the shared test main.
function(calvora_test_program exe)
  cmake_parse_arguments(ARG "" "REGISTER" "SOURCES;LINKS" ${ARGN})
  add_executable(${exe} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp")
  if(ARG_REGISTER)
    target_compile_definitions(${exe} PRIVATE CALVORA_REGISTER_CLASSES=${ARG_REGISTER})
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_LINKS} calvora_testsupport GTest::gmock)
  target_compile_definitions(${exe} PRIVATE CALVORA_TESTDATA="${PROJECT_SOURCE_DIR}/testdata")
  # Each test a budget of two threads (the test main hands it to OpenMP unless OMP_NUM_THREADS is
  # set), so that a parallel ctest does not ask for nproc² of them; a test that needs another count
  # sets its own.
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT CALVORA_TEST_THREADS=2)
endfunction()
