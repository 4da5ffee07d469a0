# Targets whose compile commands differ only in their sources and include
# folders share one precompiled header: the first of them declared (the one
# lowest in the build) builds it, the others use it. Each header is some
# 100 MB: built, or written from the compiler cache, once instead of for
# every target.
# Call after every target is declared.

# The compile settings a target's header depends on: its own and those its
# libraries hand down (Qt's definitions), as written, unevaluated.
function(lw_compile_settings target out)
  set(settings)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    # A library not known here (a package found in a folder below, whose
    # targets only that folder sees): its settings are not known either, so
    # only targets that link it too can share.
    if(NOT TARGET ${item})
      list(APPEND settings "LINK=${item}")
      continue()
    endif()
    set(props INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES
        INTERFACE_POSITION_INDEPENDENT_CODE INTERFACE_LINK_LIBRARIES)
    if(item STREQUAL target)
      list(APPEND props COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES POSITION_INDEPENDENT_CODE
           PRECOMPILE_HEADERS LINK_LIBRARIES)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(value ${item} ${prop})
      if(NOT value)
        continue()
      endif()
      if(prop MATCHES "LINK_LIBRARIES$")
        list(APPEND queue ${value})
      else()
        list(APPEND settings "${prop}=${value}")
      endif()
    endforeach()
  endwhile()
  list(SORT settings)
  list(REMOVE_DUPLICATES settings)
  string(SHA1 key "${settings}")
  set(${out} ${key} PARENT_SCOPE)
endfunction()

function(lw_share_precompiled_headers)
  lw_collect_targets(${CMAKE_CURRENT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(headers ${target} PRECOMPILE_HEADERS)
    if(NOT headers)
      continue()
    endif()
    lw_compile_settings(${target} key)
    if(DEFINED owner_${key})
      set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS)
      target_precompile_headers(${target} REUSE_FROM ${owner_${key}})
    else()
      set(owner_${key} ${target})
    endif()
  endforeach()
endfunction()
