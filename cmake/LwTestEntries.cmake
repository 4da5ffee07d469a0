# Registers the tests of one test executable with CTest when CTest starts:
# one CTest entry per GoogleTest suite, run in one process with
# --gtest_filter=<suite>.*, so that `ctest -R <suite>` still picks a suite and
# a run starts a few hundred processes instead of one per test. Suites of a
# few tests share an entry, named after all of them ("A+B+C"): a test
# process costs some 30–50 ms of processor of its own (loading some 80
# libraries, starting the application and its fonts, ending), more than the
# tests of most small suites. Read by the CTest file of the build folder
# (see lw_add_test_executable); the list of entries is made again whenever
# the executable is newer than it.
#
# lw_register_test_entries(<executable> <list-file>
#   WORKDIR folder           where the tests run
#   TIME_LIMIT seconds       the limit of each test (the process's own watch)
#   COST_PER_TEST weight     how long a test of this executable takes, roughly
#                            (a whole number): CTest starts the costly
#                            entries first
#   MAX_TESTS n              a suite of more tests is split into entries of
#                            at most n, named <suite>#1, <suite>#2 …, so that
#                            no entry holds a slot alone at the end of a run
#   GROUP n                  suites of fewer than n tests share entries of
#                            at most n tests, in the order listed (1: none)
#   APART suite...           suites whose tests each run in a process of their
#                            own, as <suite>.<test>
#   LABELS label...          labels of every entry besides the executable's name
#   RESTORES suite...        suites that make, plant or count a restore's
#                            working copies (lw_restore_<pid>), which every
#                            restore on the shared server sweeps when their
#                            session has gone: their entries hold one lock,
#                            so that none sees or sweeps another's copies
#   PROPERTIES prop value... more properties of every entry)

set(LW_TEST_ENTRIES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(lw_register_test_entries exe list_file)
  cmake_parse_arguments(ARG "" "WORKDIR;TIME_LIMIT;COST_PER_TEST;MAX_TESTS;GROUP" "APART;LABELS;RESTORES;PROPERTIES"
    ${ARGN})
  if(NOT ARG_GROUP)
    set(ARG_GROUP 1)
  endif()
  get_filename_component(exe_name "${exe}" NAME)
  if(NOT EXISTS "${exe}")
    # Not built: one entry that fails and says so.
    add_test("${exe_name}_NOT_BUILT" "${exe}")
    return()
  endif()
  if(NOT EXISTS "${list_file}" OR "${exe}" IS_NEWER_THAN "${list_file}"
     OR "${LW_TEST_ENTRIES_SCRIPT}" IS_NEWER_THAN "${list_file}"
     OR "${LW_TEST_ENTRIES_CALLER}" IS_NEWER_THAN "${list_file}")
    execute_process(COMMAND "${exe}" --gtest_list_tests
      WORKING_DIRECTORY "${ARG_WORKDIR}"
      TIMEOUT 120
      RESULT_VARIABLE result
      OUTPUT_VARIABLE listing
      ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
      # Not kept: the next run lists again. The entry fails as the listing did.
      file(REMOVE "${list_file}")
      message(WARNING "${exe_name} did not list its tests (${result}): ${errors}")
      add_test("${exe_name}_NOT_LISTED" "${exe}" --gtest_list_tests)
      return()
    endif()
    # "Suite.  # TypeParam = …" and "  test  # GetParam() = …": the comments
    # may hold any text; the names are identifiers, digits and slashes.
    string(REGEX REPLACE "[ ]*#[^\n]*" "" listing "${listing}")
    string(REPLACE ";" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites)
    set(suite)
    foreach(line IN LISTS lines)
      if(line MATCHES "^  ([^ ]+)$")
        set(test "${CMAKE_MATCH_1}")
        if(suite AND NOT test MATCHES "^DISABLED_")
          list(APPEND "tests_${suite}" "${test}")
        endif()
      elseif(line MATCHES "^([^ ]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "(^|/)DISABLED_")
          set(suite)
        else()
          list(APPEND suites "${suite}")
        endif()
      endif()
    endforeach()

    # The labels ride in one element of the list, joined by a mark that the
    # entry's text turns into the list CTest reads.
    set(labels "${exe_name}")
    foreach(label IN LISTS ARG_LABELS)
      string(APPEND labels "<lw-label>${label}")
    endforeach()
    set(props WORKING_DIRECTORY "${ARG_WORKDIR}" ENVIRONMENT "LW_TEST_TIME_LIMIT=${ARG_TIME_LIMIT}"
      LABELS "${labels}" ${ARG_PROPERTIES})
    # A test of its own process that starts private servers: ten times the
    # weight of another.
    math(EXPR apart_cost "${ARG_COST_PER_TEST} * 10")
    set(script)
    # The entry of small suites being filled: its suites and tests.
    set(group_suites)
    set(group_count 0)
    foreach(suite IN LISTS suites)
      set(tests ${tests_${suite}})
      list(LENGTH tests count)
      if(count EQUAL 0)
        continue()
      endif()
      list(FIND ARG_APART "${suite}" apart)
      if(apart EQUAL -1 AND count LESS ARG_GROUP)
        # A name past the length of the longest suite names would widen
        # every line of CTest's report.
        set(name ${group_suites} ${suite})
        list(JOIN name "+" name)
        math(EXPR together "${group_count} + ${count}")
        string(LENGTH "${name}" length)
        if(group_suites AND (together GREATER ARG_GROUP OR length GREATER 120))
          _lw_group_entry(script "${exe}" "${group_suites}" ${group_count} ${ARG_COST_PER_TEST} ${ARG_TIME_LIMIT}
            ${props})
          set(group_suites)
          set(group_count 0)
        endif()
        list(APPEND group_suites "${suite}")
        math(EXPR group_count "${group_count} + ${count}")
      elseif(NOT apart EQUAL -1)
        foreach(test IN LISTS tests)
          _lw_test_entry(script "${suite}.${test}" "${exe}" "${suite}.${test}" 1 ${apart_cost}
            ${ARG_TIME_LIMIT} ${props})
        endforeach()
      elseif(count GREATER ARG_MAX_TESTS)
        math(EXPR parts "(${count} + ${ARG_MAX_TESTS} - 1) / ${ARG_MAX_TESTS}")
        # Parts of even size, so that none is left with a handful.
        math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
        set(part 1)
        set(filter)
        set(in_part 0)
        foreach(test IN LISTS tests)
          list(APPEND filter "${suite}.${test}")
          math(EXPR in_part "${in_part} + 1")
          if(in_part EQUAL size)
            list(JOIN filter ":" joined)
            _lw_test_entry(script "${suite}#${part}" "${exe}" "${joined}" ${in_part} ${ARG_COST_PER_TEST}
              ${ARG_TIME_LIMIT} ${props})
            math(EXPR part "${part} + 1")
            set(filter)
            set(in_part 0)
          endif()
        endforeach()
        if(filter)
          list(JOIN filter ":" joined)
          _lw_test_entry(script "${suite}#${part}" "${exe}" "${joined}" ${in_part} ${ARG_COST_PER_TEST}
            ${ARG_TIME_LIMIT} ${props})
        endif()
      else()
        _lw_test_entry(script "${suite}" "${exe}" "${suite}.*" ${count} ${ARG_COST_PER_TEST}
          ${ARG_TIME_LIMIT} ${props})
      endif()
    endforeach()
    if(group_suites)
      _lw_group_entry(script "${exe}" "${group_suites}" ${group_count} ${ARG_COST_PER_TEST} ${ARG_TIME_LIMIT} ${props})
    endif()
    file(WRITE "${list_file}" "${script}")
  endif()
  include("${list_file}")
endfunction()

# One entry of <count> tests. Its CTest time-out only backs up the process's
# own limit per test (a hang before the first or after the last test): the
# limit of one test, a minute more, and six seconds for every test, on a
# quiet machine. The process's own limit stretches with the machine's load
# (tests/support/main/timelimit.h), CTest's cannot: it is four times that, so
# that an entry of many short tests on a machine of three jobs a core (the
# suite beside other builds) still ends by its own clock.
function(_lw_test_entry out name exe filter count cost_per_test time_limit)
  math(EXPR timeout "4 * (${time_limit} + 60 + 6 * ${count})")
  math(EXPR cost "${count} * ${cost_per_test}")
  get_filename_component(exe_name "${exe}" NAME)
  set(props ${ARGN} TIMEOUT ${timeout} COST ${cost})
  # An entry named "A+B#2" or "A.test" holds the suites A and B.
  string(REGEX REPLACE "[#.][^+]*" "" suites "${name}")
  string(REPLACE "+" ";" suites "${suites}")
  foreach(suite IN LISTS suites)
    list(FIND ARG_RESTORES "${suite}" restoring)
    if(NOT restoring EQUAL -1)
      list(APPEND props RESOURCE_LOCK lw_restore_copies)
      break()
    endif()
  endforeach()
  set(text "_lw_entry_name(name [==[${name}]==] [==[${exe_name}]==])\n")
  string(APPEND text "add_test(\"\${name}\" [==[${exe}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND text "set_tests_properties(\"\${name}\" PROPERTIES")
  foreach(p IN LISTS props)
    string(REPLACE "<lw-label>" ";" p "${p}")
    string(APPEND text " [==[${p}]==]")
  endforeach()
  string(APPEND text ")\n")
  set(${out} "${${out}}${text}" PARENT_SCOPE)
endfunction()

# One entry for the small suites <suites> of <count> tests together, named
# after all of them: `ctest -R <suite>` picks it.
function(_lw_group_entry out exe suites count cost_per_test time_limit)
  list(JOIN suites "+" name)
  list(TRANSFORM suites APPEND ".*")
  list(JOIN suites ":" filter)
  set(entry)
  _lw_test_entry(entry "${name}" "${exe}" "${filter}" ${count} ${cost_per_test} ${time_limit} ${ARGN})
  set(${out} "${${out}}${entry}" PARENT_SCOPE)
endfunction()

# The name of an entry: a suite of the same name in another executable,
# registered before, keeps the plain name, this one is <executable>:<suite>.
function(_lw_entry_name out name exe_name)
  get_property(taken GLOBAL PROPERTY LW_TEST_ENTRY_NAMES)
  list(FIND taken "${name}" found)
  if(NOT found EQUAL -1)
    set(name "${exe_name}:${name}")
  endif()
  set_property(GLOBAL APPEND PROPERTY LW_TEST_ENTRY_NAMES "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
