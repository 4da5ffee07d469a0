# One helper per kind of target, so that every component is declared alike.
# Sources are gathered from folders: a file added to a folder joins its target
# at the next build.

set(LW_WARNINGS -Wall -Wextra)
# The check step (scripts/check) and so CI build with warnings as errors: a
# new warning fails there instead of joining the hundreds nobody reads.
option(LW_WERROR "Treat compiler warnings as errors" OFF)
if(LW_WERROR)
  list(APPEND LW_WARNINGS -Werror)
endif()

# The tests' own sources are compiled at -O1 in an optimized build:
# GoogleTest's macros and the fixtures' inline code then take the compiler
# some 40 % less time than at -O2 (a batch of the calculation's tests 11.5 s
# against 19.4 s on one core), while what the tests run at speed, the
# libraries, is compiled as the programs are.
set(LW_TEST_OPTIONS $<$<CONFIG:RelWithDebInfo,Release>:-O1>)

# Headers that nearly every translation unit includes; precompiled once per target.
set(LW_PCH_CORE <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QByteArray>
    <QDate> <QDateTime> <memory> <vector> <functional> <stdexcept>)
set(LW_PCH_GUI ${LW_PCH_CORE} <QWidget> <QDialog> <QLabel> <QPushButton> <QLayout>)

# Unity build: the sources of a target are compiled in batches, a batch one
# translation unit that includes its sources. The Qt, GoogleTest and project
# headers that every source of a folder includes, and the inline code and
# templates they bring, are then parsed and compiled once a batch instead of
# once a source: a cold build takes some 0.5-0.6 of the compiler's time of a
# build source by source (batches of sixteen saved 5 % more), while a change
# of one source recompiles its batch, four to six times the time of the one
# source. The batch files name their sources relative to the source folder
# (on every target's include path), so that they, like the sources, are the
# same in every clone and the compiler cache serves one clone's build to
# another. A source compiled on its own is named in LW_UNITY_APART (regex).
option(LW_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(LW_UNITY_BATCH 8 CACHE STRING "Sources in one translation unit of a unity build")
if(LW_UNITY_BUILD)
  # The compiler takes a source included by its batch for a header, and warns
  # of a class of the source that holds a type of its anonymous namespace.
  list(APPEND LW_WARNINGS -Wno-subobject-linkage)
endif()

# lw_unity_sources(NAME sources_var): replaces the .cpp files of the list by
# the batch files of target NAME; the sources stay listed, as headers.
function(lw_unity_sources name sources_var)
  if(NOT LW_UNITY_BUILD)
    return()
  endif()
  set(batched ${${sources_var}})
  list(FILTER batched INCLUDE REGEX "\\.cpp$")
  foreach(pattern IN LISTS LW_UNITY_APART)
    list(FILTER batched EXCLUDE REGEX "${pattern}")
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(units)
  set(content)
  set(in_batch 0)
  set(index 0)
  list(GET batched -1 last)
  foreach(src IN LISTS batched)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL LW_UNITY_BATCH OR src STREQUAL last)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      list(APPEND units ${unit})
      set(content)
      set(in_batch 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${sources_var} ${${sources_var}} ${units} PARENT_SCOPE)
endfunction()

function(lw_collect_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE" ${ARGN})
  set(result)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER result EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# lw_moc_if_declared(TARGET source...): moc runs for a target only when one
# of its sources declares objects for it. A target without any would still
# get a moc step and a source that includes nothing, compiled with its
# precompiled header: 56 of the 114 targets had none, and their steps took
# some 50 s of a cold build on 2 cores.
function(lw_moc_if_declared target)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.(h|cpp)$")
      file(STRINGS ${src} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*moc" LIMIT_COUNT 1)
      if(found)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# lw_add_library(NAME DIRS dir... [EXCLUDE regex...] [LINKS target...] [GUI])
function(lw_add_library name)
  cmake_parse_arguments(ARG "GUI" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  lw_collect_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  set(declared ${sources})
  lw_unity_sources(${name} sources)
  add_library(${name} STATIC ${sources})
  lw_moc_if_declared(${name} ${declared})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LW_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  if(ARG_GUI)
    target_precompile_headers(${name} PRIVATE ${LW_PCH_GUI})
  else()
    target_precompile_headers(${name} PRIVATE ${LW_PCH_CORE})
  endif()
endfunction()

# lw_add_program(NAME DIRS dir... LINKS target... [CONSOLE])
function(lw_add_program name)
  cmake_parse_arguments(ARG "CONSOLE" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
  lw_collect_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  set(declared ${sources})
  lw_unity_sources(${name} sources)
  add_executable(${name} ${sources})
  lw_moc_if_declared(${name} ${declared})
  target_compile_options(${name} PRIVATE ${LW_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  if(ARG_CONSOLE)
    target_precompile_headers(${name} PRIVATE ${LW_PCH_CORE})
  else()
    target_precompile_headers(${name} PRIVATE ${LW_PCH_GUI})
  endif()
endfunction()

# lw_test_folder(FOLDER LINKS target... [DEPENDS target...])
# What the tests of FOLDER (below the source folder, without its subfolders)
# test: their objects stand on those libraries alone, and the folder's own
# executable (see lw_add_test_executable) links nothing else, so a test that
# reaches a library it does not name fails to link there. DEPENDS names
# programs its tests run. Call before the executable that holds the folder.
function(lw_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LINKS;DEPENDS" ${ARGN})
  set_property(GLOBAL PROPERTY LW_TEST_FOLDER_LINKS_${folder} ${ARG_LINKS})
  set_property(GLOBAL PROPERTY LW_TEST_FOLDER_DEPENDS_${folder} ${ARG_DEPENDS})
endfunction()

# lw_add_test_executable(NAME DIRS dir... LINKS target... [DATABASE] [GUI]
#                        [TIMEOUT seconds] [COST weight] [GROUP tests]
#                        [APART suite...] [RESTORES suite...] [LABELS label...]
#                        [PROGRAM target])
# The tests of each folder are a target of their own, <folder>_objects (the
# folder's path with "_" for "/", e.g. tests_libmain_db_objects), compiled
# against what lw_test_folder names for the folder (else LINKS), and an
# executable of the folder's tests alone, <folder> (tests/folders/, built
# only when named): `cmake --build build --target tests_libmain_db` builds
# that folder's tests and the libraries they test, and nothing else. NAME
# links the objects of all its folders.
# Every GoogleTest suite of the executable becomes one CTest entry that runs
# the suite's tests in one process (cmake/LwTestEntries.cmake); suites of
# fewer than GROUP tests (default 20; 1: none) share one. DATABASE
# tests need the throwaway server that the test run starts (the fixture
# "pgserver"). TIMEOUT (default 120 s, five times the slowest test on a
# machine loaded several times over) is the limit of one test, in seconds of
# a quiet machine (on a busier one a second by the clock counts less,
# tests/support/main/timelimit.h): the process names a test that runs longer
# and ends, so that a hang fails fast instead of holding one of the run's
# slots. COST (default 1, 2 for GUI) weighs a test
# against those of other executables, so that CTest starts the long entries
# first. APART lists suites whose every test needs a process of its own.
# RESTORES lists suites whose entries never run together (they make or count
# a restore's working copies on the shared server, see LwTestEntries.cmake).
# LABELS are labels of the entries besides the executable's name. PROGRAM
# (an object library, tests/support/main/programofmain.h) makes the
# executable and each folder's own run one program as its main installs it.
function(lw_add_test_executable name)
  cmake_parse_arguments(ARG "DATABASE;GUI" "TIMEOUT;COST;GROUP;PROGRAM" "DIRS;EXCLUDE;LINKS;APART;RESTORES;LABELS" ${ARGN})
  if(NOT ARG_GROUP)
    set(ARG_GROUP 20)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(NOT ARG_COST)
    if(ARG_GUI)
      set(ARG_COST 2)
    else()
      set(ARG_COST 1)
    endif()
  endif()
  if(ARG_GUI)
    set(main lw_testmain_gui)
    set(pch ${LW_PCH_GUI})
  else()
    set(main lw_testmain)
    set(pch ${LW_PCH_CORE})
  endif()
  if(ARG_PROGRAM)
    list(APPEND main ${ARG_PROGRAM})
  endif()
  # The executables have no sources of their own: nothing for moc.
  add_executable(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${main})

  lw_collect_sources(sources DIRS ${ARG_DIRS} EXCLUDE ${ARG_EXCLUDE})
  set(folders)
  foreach(src IN LISTS sources)
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    list(APPEND folders ${folder})
    list(APPEND "sources_${folder}" ${src})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    set(cpp ${sources_${folder}})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
      # Headers alone (the fixtures of the folders below): the folders that
      # include them compile them.
      continue()
    endif()
    set(folder_sources ${sources_${folder}})
    string(REPLACE "/" "_" target ${folder})
    get_property(links GLOBAL PROPERTY LW_TEST_FOLDER_LINKS_${folder})
    if(NOT links)
      set(links ${ARG_LINKS})
    endif()
    lw_unity_sources(${target}_objects folder_sources)
    add_library(${target}_objects OBJECT ${folder_sources})
    lw_moc_if_declared(${target}_objects ${sources_${folder}})
    target_compile_options(${target}_objects PRIVATE ${LW_WARNINGS} ${LW_TEST_OPTIONS})
    target_link_libraries(${target}_objects PUBLIC ${links} lw_testsupport GTest::gtest GTest::gmock)
    # The printers by the include path, not by the clone's absolute path: that
    # would be written into the precompiled header's source, and no other
    # clone would take the header, or any object built on it, from the cache.
    target_precompile_headers(${target}_objects PRIVATE ${pch} <gtest/gtest.h> <tests/support/qtprinters.h>)
    target_link_libraries(${name} PRIVATE ${target}_objects)

    add_executable(${target} EXCLUDE_FROM_ALL)
    target_link_libraries(${target} PRIVATE ${target}_objects ${main})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/folders)
    add_dependencies(lw_test_folders ${target})
    get_property(depends GLOBAL PROPERTY LW_TEST_FOLDER_DEPENDS_${folder})
    if(depends)
      add_dependencies(${target} ${depends})
      add_dependencies(${name} ${depends})
    endif()
  endforeach()

  set(props)
  if(ARG_DATABASE)
    list(APPEND props FIXTURES_REQUIRED pgserver)
  endif()
  # The entries are listed when CTest starts, from the executable as built.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_entries_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(LW_TEST_ENTRIES_CALLER [==[${include_file}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/LwTestEntries.cmake]==])
lw_register_test_entries([==[$<TARGET_FILE:${name}>]==] [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_entries.cmake]==]
  WORKDIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] TIME_LIMIT ${ARG_TIMEOUT} COST_PER_TEST ${ARG_COST} MAX_TESTS 40
  GROUP ${ARG_GROUP} APART ${ARG_APART} RESTORES ${ARG_RESTORES} LABELS ${ARG_LABELS} PROPERTIES ${props})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Every target declared in folder dir and below it, in the order declared.
function(lw_collect_targets dir out)
  get_property(result DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    lw_collect_targets(${subdir} below)
    list(APPEND result ${below})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
