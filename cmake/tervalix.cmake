# Build helpers shared by every folder: one static library per folder of src/,
# one test program per folder of tests/.

set(TERVALIX_APP_LIBRARIES "" CACHE INTERNAL "")

# Unity builds: every target compiles its .cpp files in batches, one compiler
# run per batch, so that the headers they share are parsed once a batch. This
# pays on a build from scratch (scripts/test.sh turns it on for a new build
# folder); it is off by default, so that an edit recompiles its own file only.
option(TERVALIX_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(CMAKE_UNITY_BUILD ${TERVALIX_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# tervalix_runs(<target> <programs>...)
# <target> starts <programs> when it runs: they are built before <target> is
# linked. A target dependency would do the same but hold back every compile of
# <target> until the programs are linked; this lets them compile side by side.
function(tervalix_runs target)
  foreach(program ${ARGN})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${program}>)
  endforeach()
endfunction()

# Precompiled headers: the standard headers most files include are parsed once
# for every library of ours, GoogleTest once for every test suite, Qt once for
# the platform. A build with -DTERVALIX_PCH=OFF shows a file that uses a
# standard header without including it. They are on in the Debug build only:
# GCC 12 no longer takes a precompiled standard header for a system header,
# and its optimiser then warns about libstdc++'s own code (-Wstringop-overflow
# in string concatenation). A unity build parses the headers once a batch
# already, and loading a precompiled header into each batch costs more than
# it saves: there they are off too.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TERVALIX_UNITY)
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(TERVALIX_PCH "Precompile the standard, GoogleTest and Qt headers" ${pch_default})
set(TERVALIX_PCH_STD_HEADERS
  <algorithm> <array> <cmath> <cstdlib> <filesystem> <fstream> <functional> <map> <span> <sstream>
  <string> <string_view> <vector>)
# The Qt headers most of the platform's files include.
set(TERVALIX_PCH_QT_HEADERS <QApplication> <QFile> <QImage> <QMainWindow> <QPainter> <QString> <QWidget>)

# ccache caches a compile that uses a precompiled header only when told that
# the header's macros and time stamps do not change its result, and that the
# header, made just before, may be newer than the compile's start.
if(TERVALIX_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# The standard headers are precompiled once, by a target of their own, and
# every library reuses them (they are compiled with the same flags).
if(TERVALIX_PCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/std_pch.cpp CONTENT "// Holds the precompiled standard headers.\n")
  add_library(tervalix_std_pch OBJECT ${CMAKE_BINARY_DIR}/std_pch.cpp)
  target_precompile_headers(tervalix_std_pch PRIVATE ${TERVALIX_PCH_STD_HEADERS})
endif()

# tervalix_precompile(<target> <owner> [<header>...])
# Compiles <target> with the precompiled headers of <owner>. Given further
# headers, <target> precompiles those of <owner> and these for itself instead:
# a precompiled header serves only targets built with the same flags, and
# those of Qt (position-independent code) differ.
function(tervalix_precompile target owner)
  if(NOT TERVALIX_PCH)
    return()
  endif()
  if(ARGN)
    get_target_property(headers ${owner} PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${headers} ${ARGN})
  else()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()

# tervalix_library(<name> DEPENDS <libraries>... [PRIVATE <targets>...] [PRECOMPILE <headers>...]
#                  [ALONE <files>...] [DEPENDS_CORE <core libraries>...] [APART <sub-folders>...])
# Builds every .cpp of the calling folder and of its sub-folders (but core/
# and the APART ones, which build targets of their own) into the static
# library tervalix_<name>.
# DEPENDS names every library of ours whose headers the folder includes (they
# are passed on to whoever uses this library); PRIVATE names what only the
# folder's own .cpp files use (outside libraries such as Qt). The library
# reuses the precompiled standard headers, or precompiles them with the
# PRECOMPILE headers too for itself. In a unity build the ALONE files, which
# define names that other files of the folder define too, compile on their own.
#
# A library's include root holds one entry, <name> -> its folder, so that
# "#include "<name>/x.h"" finds it. Users see the roots of the library and of
# its DEPENDS only: an include of a folder that is not among them (an upward
# include, or Qt outside the platform) does not compile.
#
# A folder's core/ sub-folder holds its computation. Its .cpp files build
# tervalix_<name>_core, whose include root holds that sub-folder alone, as
# "<name>/core/x.h", and which sees only the roots of its DEPENDS_CORE (other
# cores): a core file that includes a driver header, the platform, the shell
# or the session's files does not compile. The rest of the folder, the
# driver (an analysis's own in a sub-folder named after it), builds
# tervalix_<name>, which links the core.
function(tervalix_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE;PRECOMPILE;ALONE;DEPENDS_CORE;APART" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${ARG_APART})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  set(core "")
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/core)
    tervalix_core_library(${name} core "${ARG_DEPENDS_CORE}" "${ARG_PRIVATE}")
    list(REMOVE_ITEM sources ${core_sources})
  endif()
  if(sources)
    add_library(tervalix_${name} STATIC ${sources})
    target_include_directories(tervalix_${name} PUBLIC ${root})
    target_link_libraries(tervalix_${name} PUBLIC ${core} ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    tervalix_precompile(tervalix_${name} tervalix_std_pch ${ARG_PRECOMPILE})
    # Each dialog driver names its own dialog's fields and keeps its own
    # state, under the names the other drivers use: drivers compile alone.
    set(alone ${sources})
    list(FILTER alone INCLUDE REGEX "_driver\\.cpp$")
    set_source_files_properties(${alone} ${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  else()
    # A folder whose code is still all in headers.
    add_library(tervalix_${name} INTERFACE)
    target_include_directories(tervalix_${name} INTERFACE ${root})
    target_link_libraries(tervalix_${name} INTERFACE ${core} ${ARG_DEPENDS})
  endif()
  set(TERVALIX_APP_LIBRARIES ${TERVALIX_APP_LIBRARIES} tervalix_${name} CACHE INTERNAL "")
endfunction()

# tervalix_core_library(<name> <target variable> <core libraries> <private targets>)
# Builds tervalix_<name>_core from the folder's core/ sub-folder; sets the
# caller's <target variable> to its name and core_sources to its .cpp files.
function(tervalix_core_library name target_variable depends private)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name}_core)
  file(MAKE_DIRECTORY ${root}/${name})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/core ${root}/${name}/core SYMBOLIC)
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/core/*.cpp)
  set(target tervalix_${name}_core)
  if(core_sources)
    add_library(${target} STATIC ${core_sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${depends} PRIVATE ${private})
    tervalix_precompile(${target} tervalix_std_pch)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${depends})
  endif()
  set(${target_variable} ${target} PARENT_SCOPE)
  set(core_sources ${core_sources} PARENT_SCOPE)
endfunction()

# Every test has a time limit of its own, so that a test that runs for ever
# fails alone; the few tests that need longer are named by the suite. A limit
# bounds a hang and is no speed check: it is several times a test's work on a
# machine busy with other builds. At a load of 60 on 8 cores (six builds and
# benchmarks beside the suite) a test gets a seventh of a core: the sanitizer
# build's pulse programs on their seeded series then take over 300 s, the
# demonstration and its replay over 900 s.
set(TERVALIX_TEST_TIME_LIMIT 300 CACHE STRING "Time limit of one test, in seconds")
set(TERVALIX_LONG_TEST_TIME_LIMIT 1800 CACHE STRING "Time limit of a test its suite names as long, in seconds")

# tervalix_test_suite(<name> [CORE] [FOLDER <folder>] LIBS <targets>... [SOURCES <extra>...]
#                     [LONG_TESTS <test>...] [PRECOMPILE <headers>...] [ALONE <files>...])
# Builds every .cpp of the calling tests/ folder (or of its sub-folder FOLDER)
# into test_<name> with the shared test main, and registers each test case
# with ctest under the common time limit; the tests named in LONG_TESTS
# (Suite.Name) get the longer one. The suite reads the calling folder's files
# (TERVALIX_TEST_DIR) either way. It reuses the test helpers' precompiled
# headers, or precompiles them with the PRECOMPILE headers too for itself. In
# a unity build the ALONE files compile on their own, as in tervalix_library.
#
# A CORE suite tests cores alone: it links its LIBS (cores), the helpers that
# need no GUI kit (tervalix_test_files) and GoogleTest, neither the GUI kit
# nor the program, with the core suites' main. A folder's core/ sub-folder
# holds its tests that include core headers only, built as such a suite.
function(tervalix_test_suite name)
  cmake_parse_arguments(ARG "CORE" "FOLDER" "LIBS;SOURCES;LONG_TESTS;PRECOMPILE;ALONE" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  add_executable(test_${name} ${sources} ${ARG_SOURCES})
  if(ARG_ALONE)
    set_source_files_properties(${ARG_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE
    TERVALIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TERVALIX_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TERVALIX_BIN_DIR="${TERVALIX_BIN_DIR}")
  if(ARG_CORE)
    target_link_libraries(test_${name} PRIVATE tervalix_core_test_main tervalix_test_files tervalix_sanitizer_options
                          ${ARG_LIBS} GTest::gtest)
    tervalix_precompile(test_${name} tervalix_std_pch <gtest/gtest.h> ${ARG_PRECOMPILE})
  else()
    target_link_libraries(test_${name} PRIVATE tervalix_test_support tervalix_sanitizer_options
                          ${ARG_LIBS} GTest::gtest GTest::gmock)
    add_dependencies(test_${name} system_folder)
    tervalix_runs(test_${name} tervalix)
    tervalix_precompile(test_${name} tervalix_test_support ${ARG_PRECOMPILE})
  endif()
  set(common DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set(environment ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(ARG_LONG_TESTS)
    list(JOIN ARG_LONG_TESTS ":" long)
    gtest_discover_tests(test_${name} ${common} TEST_FILTER "-${long}"
      PROPERTIES ${environment} TIMEOUT ${TERVALIX_TEST_TIME_LIMIT})
    # Their cost makes ctest start them first even before it has timed any
    # test, instead of last in a run whose other tests are done.
    gtest_discover_tests(test_${name} ${common} TEST_FILTER "${long}"
      PROPERTIES ${environment} TIMEOUT ${TERVALIX_LONG_TEST_TIME_LIMIT} COST ${TERVALIX_LONG_TEST_TIME_LIMIT})
  else()
    gtest_discover_tests(test_${name} ${common} PROPERTIES ${environment} TIMEOUT ${TERVALIX_TEST_TIME_LIMIT})
  endif()
endfunction()
