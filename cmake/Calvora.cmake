include(GoogleTest)

# Every subsystem folder builds into one library from all of its sources, except tests/, forms/,
# qt/ and nest/, which build into libraries of their own.
# Sources are globbed so that a new file needs no edit here.
function(calvora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/(tests|forms|qt|nest)/")
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_property(GLOBAL APPEND PROPERTY CALVORA_BATCHED_LIBRARIES ${name})
endfunction()

# The form logic of a subsystem: a library from a forms/ folder (without its tests/ and qt/), kept
# apart from the engine's libraries so that the forms stand on them and never the other way.
# Nothing is built while the folder holds no source.
#   calvora_forms_library(<name> DIR <folder> LINKS <libraries>)
function(calvora_forms_library name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  calvora_folder_library(${name} "${ARG_DIR}" "/(tests|qt)/" ${ARG_LINKS})
endfunction()

# A library of a folder's sources but those the exclusion matches; nothing while none is left.
function(calvora_folder_library name dir exclude)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  list(FILTER found EXCLUDE REGEX "${exclude}")
  if(NOT found)
    return()
  endif()
  add_library(${name} STATIC ${found})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY CALVORA_BATCHED_LIBRARIES ${name})
endfunction()

# The subsystem libraries compiled in unity batches too (CALVORA_UNITY_LIBRARIES), by the same rules
# as the test programs: most of a library source's compile time is also its headers. Called once at
# the end of the top-level list, when every source property is set. A source stays alone when it has
# a compile definition, option or flag of its own, is C, or carries Qt meta-object code (moc reads the
# sources a target lists, and finds a class's header from its source, so a Qt library also lists its
# headers for moc once its sources are batched).
function(calvora_unity_libraries)
  if(NOT CALVORA_UNITY OR NOT CALVORA_UNITY_LIBRARIES)
    return()
  endif()
  get_property(libraries GLOBAL PROPERTY CALVORA_BATCHED_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(sources ${library} SOURCES)
    get_target_property(directory ${library} SOURCE_DIR)
    set(candidates "")
    set(alone "")
    foreach(source IN LISTS sources)
      set(own "")
      foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${source}" DIRECTORY "${directory}" ${property})
        if(value)
          set(own "${value}")
        endif()
      endforeach()
      set(meta "")
      if(source MATCHES "\\.cpp$")
        file(STRINGS "${source}" meta REGEX "Q_OBJECT|Q_GADGET|\\.moc\"" LIMIT_COUNT 1)
      endif()
      if(own OR meta OR NOT source MATCHES "\\.cpp$")
        list(APPEND alone "${source}")
      else()
        list(APPEND candidates "${source}")
      endif()
    endforeach()
    list(LENGTH candidates count)
    if(count LESS 2)
      continue()
    endif()
    calvora_unity_batches(${library} compiled ${candidates})
    if(compiled STREQUAL candidates)
      continue()
    endif()
    set(headers "")
    get_target_property(moc ${library} AUTOMOC)
    if(moc)
      foreach(source IN LISTS candidates)
        string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
        if(EXISTS "${header}")
          list(APPEND headers "${header}")
        endif()
      endforeach()
    endif()
    set_property(TARGET ${library} PROPERTY SOURCES ${compiled} ${alone} ${headers})
    add_dependencies(${library} ${library}_unity_check)
    target_compile_options(${library} PRIVATE -Wno-subobject-linkage)
  endforeach()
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

# Test sources compiled in batches of up to CALVORA_UNITY_SIZE: one translation unit includes a
# batch's sources in turn, so that front-end work on the same headers is done once a batch, not once
# a source (most of a test source's compile time). cmake/unity_groups.py batches consecutive sources
# only where neither declares, brings in through its headers or uses a directive for a name the
# other mentions, and includes no outside header the other lacks, so that no helper, overload or
# macro of one changes what the other calls. Batches keep the sources' order, and so the order in
# which the program registers and runs its tests (gtest's shards are cut from it). A check at build
# time reads the sources again before the program compiles, and fails, naming the sources and
# names, when an edit since cmake ran makes two of one batch clash. Sets <out> to the sources to
# compile: a batch's file, or a source that stands alone.
#   calvora_unity_batches(<target> <out> <source> ...)
function(calvora_unity_batches target out)
  set(list "${CMAKE_CURRENT_BINARY_DIR}/${target}.unity")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py" group --root
                          "${PROJECT_SOURCE_DIR}" --size ${CALVORA_UNITY_SIZE} --cache "${PROJECT_BINARY_DIR}/unity/readings" ${ARGN}
                  WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE batches RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/unity_groups.py could not batch the sources of ${target}")
  endif()
  file(WRITE "${list}" "${batches}")
  string(REPLACE "\n" ";" lines "${batches}")
  set(indices "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9]+) (.+)$")
      list(APPEND batch_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      list(APPEND indices ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES indices)
  set(compiled "")
  foreach(index IN LISTS indices)
    list(LENGTH batch_${index} count)
    if(count EQUAL 1)
      list(APPEND compiled ${batch_${index}})
      continue()
    endif()
    # Sources by their path in the tree, which the project's include folder finds, so that the
    # batch's file is the same in every clone and ccache shares its object like a source's.
    set(content "// Generated by CMake from cmake/Calvora.cmake: a unity batch of ${target}.\n")
    set(data OFF)
    foreach(source IN LISTS batch_${index})
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
      string(APPEND content "#include \"${relative}\"\n")
      file(STRINGS "${source}" uses REGEX "CALVORA_TESTDATA" LIMIT_COUNT 1)
      if(uses)
        set(data ON)
      endif()
    endforeach()
    set(file "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp")
    # The test data folder goes to a batch one of whose sources names it (see below); the others
    # of that batch are the same without.
    if(data)
      set_property(SOURCE "${file}" APPEND PROPERTY COMPILE_DEFINITIONS
                                                     CALVORA_TESTDATA="${PROJECT_SOURCE_DIR}/testdata")
    endif()
    # Written only when it changes, so that a fresh cmake run recompiles nothing.
    if(EXISTS "${file}")
      file(READ "${file}" old)
    else()
      set(old "")
    endif()
    if(NOT old STREQUAL content)
      file(WRITE "${file}" "${content}")
    endif()
    list(APPEND compiled "${file}")
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.unity.checked")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py" check --root "${PROJECT_SOURCE_DIR}"
            --depfile "${stamp}.d" --stamp "${stamp}" "${list}"
    DEPENDS "${list}" "${PROJECT_SOURCE_DIR}/cmake/unity_groups.py" ${ARGN}
    DEPFILE "${stamp}.d"
    COMMENT "Checking the unity batches of ${target}" VERBATIM)
  add_custom_target(${target}_unity_check DEPENDS "${stamp}")
endfunction()

# A test program from the given sources and the shared test main (MAIN names another). ALONE
# compiles each source on its own even in a unity build; ALONE_SOURCES names the sources that must.
function(calvora_test_program exe)
  cmake_parse_arguments(ARG "ALONE" "REGISTER;MAIN" "SOURCES;LINKS;ALONE_SOURCES" ${ARGN})
  if(NOT ARG_MAIN)
    set(ARG_MAIN "${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp")
  endif()
  set(compiled ${ARG_SOURCES})
  set(unity OFF)
  if(CALVORA_UNITY AND NOT ARG_ALONE)
    set(unity ON)
  endif()
  if(unity)
    set(batched ${ARG_SOURCES})
    if(ARG_ALONE_SOURCES)
      list(REMOVE_ITEM batched ${ARG_ALONE_SOURCES})
    endif()
    calvora_unity_batches(${exe} compiled ${batched})
    list(APPEND compiled ${ARG_ALONE_SOURCES})
  endif()
  add_executable(${exe} ${compiled} "${ARG_MAIN}")
  if(unity)
    add_dependencies(${exe} ${exe}_unity_check)
    target_include_directories(${exe} PRIVATE "${PROJECT_SOURCE_DIR}")
    # GCC warns of a type whose base or member is in an anonymous namespace only outside the main
    # file, which a batched source no longer is (every fixture there is such a type); the check
    # above refuses an anonymous namespace in a header instead, where the warning means a fault.
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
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
  # A batch's file has it already where its sources name it.
  foreach(source IN LISTS compiled)
    file(STRINGS "${source}" uses REGEX "CALVORA_TESTDATA" LIMIT_COUNT 1)
    if(uses AND NOT source MATCHES "/unity/${exe}_[0-9]+\\.cpp$")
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
# bench/bench_<area>_*.cpp (and the same names in bench/qt/, for benchmarks of widgets), with Google
# Benchmark's main. Nothing is built when no source is there.
#   calvora_bench(<area> LINKS <libraries and peers>)
function(calvora_bench area)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/bench_${area}.cpp"
       "${PROJECT_SOURCE_DIR}/bench/bench_${area}_*.cpp" "${PROJECT_SOURCE_DIR}/bench/qt/bench_${area}.cpp"
       "${PROJECT_SOURCE_DIR}/bench/qt/bench_${area}_*.cpp")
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
  calvora_folder_library(${name} "${ARG_DIR}" "/tests/" ${ARG_LINKS} Qt6::Widgets)
  if(TARGET ${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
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
  # A source with meta-object code stands alone: moc reads the sources a target lists, and a batch's
  # file would hide its classes and its `#include "<source>.moc"`.
  set(meta "")
  foreach(source IN LISTS found)
    file(STRINGS "${source}" uses REGEX "Q_OBJECT|Q_GADGET|\\.moc\"" LIMIT_COUNT 1)
    if(uses)
      list(APPEND meta "${source}")
    endif()
  endforeach()
  calvora_test_program(${exe} SOURCES ${found} ALONE_SOURCES ${meta} LINKS ${ARG_LINKS} calvora_testsupport_qt REGISTER ${ARG_REGISTER}
                       MAIN "${PROJECT_SOURCE_DIR}/testsupport/qt/QtTestMain.cpp")
  set_target_properties(${exe} PROPERTIES AUTOMOC ON)
endfunction()
