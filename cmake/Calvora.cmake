include(GoogleTest)

# Every subsystem folder builds into one library from all of its sources, except tests/, forms/
# and qt/, which build into libraries of their own.
# Sources are globbed so that a new file needs no edit here.
function(calvora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/(tests|forms|qt)/")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# The form logic of a subsystem: a library from a forms/ folder (without its tests/ and qt/), kept
# apart from the engine's libraries so that the forms stand on them and never the other way.
# Nothing is built while the folder holds no source.
#   calvora_forms_library(<name> DIR <folder> LINKS <libraries>)
function(calvora_forms_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${ARG_DIR}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/(tests|qt)/")
  if(NOT found)
    return()
  endif()
  add_library(${name} STATIC ${found})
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

# A test program from the given sources and the shared test main (MAIN names another).
function(calvora_test_program exe)
  cmake_parse_arguments(ARG "" "REGISTER;MAIN" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN "${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp")
  endif()
  add_executable(${exe} ${ARG_SOURCES} "${ARG_MAIN}")
  if(ARG_REGISTER)
    target_compile_definitions(${exe} PRIVATE CALVORA_REGISTER_CLASSES=${ARG_REGISTER})
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_LINKS} calvora_testsupport GTest::gmock)
  # The code under test is the libraries' and keeps their optimisation; the test sources themselves
  # are mostly assertion macros, which compile markedly faster at -O1.
  target_compile_options(${exe} PRIVATE $<$<CONFIG:Release>:-O1>)
  # Under the sanitizers the checks belong in the code under test, which the libraries carry; the
  # test sources' own assertion macros, instrumented, took two to five times as long to compile
  # and check nothing of the program. Address checking stays switched on with its instrumentation
  # off, so that headers that choose their allocator by __SANITIZE_ADDRESS__ (the span pool) make
  # the same choice in a test as in the library; the programs still link both runtimes.
  if(CALVORA_SANITIZE)
    target_compile_options(${exe} PRIVATE -fno-sanitize=undefined --param=asan-instrument-reads=0
                                          --param=asan-instrument-writes=0 --param=asan-stack=0 --param=asan-globals=0)
  endif()
  # The test data folder's path goes only to the sources that name it: a checkout's path on every
  # command line would make each clone's objects differ, so that ccache could share none of them.
  # Sources are read when CMake runs: an existing test that starts naming it needs a fresh cmake run.
  foreach(source IN LISTS ARG_SOURCES)
    file(STRINGS "${source}" uses REGEX "CALVORA_TESTDATA" LIMIT_COUNT 1)
    if(uses)
      set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_DEFINITIONS
                                                       CALVORA_TESTDATA="${PROJECT_SOURCE_DIR}/testdata")
    endif()
  endforeach()
  # Each test a budget of two threads (the test main hands it to OpenMP unless OMP_NUM_THREADS is
  # set), so that a parallel ctest does not ask for nproc² of them; a test that needs another count
  # sets its own.
  # Each case is its own ctest test (label "case"), for `ctest -R <case>` while working. The whole
  # suite runs the program in shards instead (label "shard", what scripts/test.sh runs): a process
  # per case spent most of a sanitized run loading and relocating the program, not testing.
  gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT CALVORA_TEST_THREADS=2 LABELS case)
  # About one shard for every two test sources, so that the shards of the larger programs spread
  # over the processors.
  list(LENGTH ARG_SOURCES count)
  math(EXPR shards "(${count} + 1) / 2")
  if(shards GREATER 12)
    set(shards 12)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${exe}.shard${index} COMMAND ${exe})
    set_tests_properties(
      ${exe}.shard${index}
      PROPERTIES ENVIRONMENT "CALVORA_TEST_THREADS=2;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
                 LABELS shard)
  endforeach()
endfunction()

# One benchmark executable per area: bench_<area> from bench/bench_<area>.cpp and
# bench/bench_<area>_*.cpp, with Google Benchmark's main. Nothing is built when no source is there.
#   calvora_bench(<area> LINKS <libraries and peers>)
function(calvora_bench area)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/bench_${area}.cpp"
       "${PROJECT_SOURCE_DIR}/bench/bench_${area}_*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(bench_${area} ${sources})
  target_link_libraries(bench_${area} PRIVATE ${ARG_LINKS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# The widgets of a subsystem: a library from a qt/ folder (without its tests/), with Qt's meta-object
# compiler, above the plain code it shows. Nothing is built while the folder holds no source.
#   calvora_qt_library(<name> DIR <folder> LINKS <libraries>)
function(calvora_qt_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${ARG_DIR}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/tests/")
  if(NOT found)
    return()
  endif()
  add_library(${name} STATIC ${found})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} Qt6::Widgets)
endfunction()

# The widget tests of a qt/ folder: <dir>/tests/*.cpp against the offscreen platform (no display),
# with the widget tests' own main (one QApplication, testsupport/qt/QtTestMain.cpp).
#   calvora_qt_tests(<dir> LINKS <libraries> [REGISTER <function>])
function(calvora_qt_tests dir)
  cmake_parse_arguments(ARG "" "REGISTER" "LINKS" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/tests/*.cpp")
  if(NOT found OR NOT TARGET calvora_testsupport_qt)
    return()
  endif()
  string(REPLACE "/" "_" exe "${dir}_tests")
  calvora_test_program(${exe} SOURCES ${found} LINKS ${ARG_LINKS} calvora_testsupport_qt REGISTER ${ARG_REGISTER}
                       MAIN "${PROJECT_SOURCE_DIR}/testsupport/qt/QtTestMain.cpp")
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
endfunction()
