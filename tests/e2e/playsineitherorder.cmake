# Plays the accountant's month and the administrator's day one after the
# other in both orders, month, day, day, month, each in its own program's
# play executable, on the same server: each runs once after the other, so
# that neither leans on a server state the other left behind. Every run is
# played; the script fails if any of them failed, or played no test (a
# filter that no longer names a play passes in silence otherwise).
#   cmake -DWAGEBOOK_PLAYS=<executable> -DMONTH=<filter>
#         -DGATEHOUSE_PLAYS=<executable> -DDAY=<filter> -P playsineitherorder.cmake

# The policies of today's CMake: a quoted "MONTH" is a string, not the
# variable of that name.
cmake_minimum_required(VERSION 3.20)

foreach(needed WAGEBOOK_PLAYS MONTH GATEHOUSE_PLAYS DAY)
  if(NOT DEFINED ${needed} OR "${${needed}}" STREQUAL "")
    message(FATAL_ERROR "playsineitherorder: ${needed} is not given")
  endif()
endforeach()

set(failed)
set(run 0)
foreach(play IN ITEMS MONTH DAY DAY MONTH)
  math(EXPR run "${run} + 1")
  if(play STREQUAL "MONTH")
    set(executable "${WAGEBOOK_PLAYS}")
  else()
    set(executable "${GATEHOUSE_PLAYS}")
  endif()
  message("---- run ${run} of 4: ${executable} --gtest_filter=${${play}}")
  execute_process(COMMAND "${executable}" "--gtest_filter=${${play}}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE
    ERROR_VARIABLE output ECHO_ERROR_VARIABLE)
  if(NOT result EQUAL 0)
    list(APPEND failed "run ${run} (${${play}}) ended with ${result}")
  elseif(NOT output MATCHES "\\[  PASSED  \\] [1-9][0-9]* tests?\\.")
    list(APPEND failed "run ${run} (${${play}}) played no test")
  endif()
endforeach()

if(failed)
  list(JOIN failed "; " failed)
  message(FATAL_ERROR "The plays in either order failed: ${failed}")
endif()
message("---- all four runs passed")
