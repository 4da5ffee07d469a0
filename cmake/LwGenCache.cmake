# moc runs through cmake/gencache.py, which keeps its outputs in a cache of
# their own: the compiler cache serves a fresh clone's objects, but not what
# the code generators write before them, and moc for every header of the
# suite was the longest part of a fresh clone's build from a warm cache.
# Call after every target is declared: it sets the moc of each AUTOMOC target
# below this folder.

# The system's Python: a version manager's shim before it in PATH costs a
# fifth of a second a call. It starts isolated and without site packages.
find_program(LW_SYSTEM_PYTHON3 NAMES python3 PATHS /usr/bin /bin NO_DEFAULT_PATH)

function(lw_cache_moc_outputs)
  if(NOT LW_SYSTEM_PYTHON3)
    return()
  endif()
  get_target_property(moc Qt6::moc LOCATION)
  set(launcher ${CMAKE_BINARY_DIR}/lw-moc)
  set(script "#!/bin/sh\nexec '${LW_SYSTEM_PYTHON3}' -I -S '${CMAKE_SOURCE_DIR}/cmake/gencache.py' \
'${moc}' '${CMAKE_SOURCE_DIR}' '${CMAKE_BINARY_DIR}' \"$@\"\n")
  set(written)
  if(EXISTS ${launcher})
    file(READ ${launcher} written)
  endif()
  if(NOT written STREQUAL script)
    file(WRITE ${launcher}.tmp "${script}")
    file(CHMOD ${launcher}.tmp PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    file(RENAME ${launcher}.tmp ${launcher})
  endif()
  lw_collect_targets(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${launcher})
    endif()
  endforeach()
endfunction()
