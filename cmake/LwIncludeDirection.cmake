# Checks that the framework's sources of one library include no header of a
# folder the library does not link: run by the build for each library, with
# CONFIG naming the file that sets LIBRARY, FOLDERS ("folder/=library" for
# every folder of the framework), BELOW (what LIBRARY may include) and
# SOURCES; touches STAMP when all is well, fails the build otherwise.
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})

set(owners)
set(prefixes)
foreach(entry IN LISTS FOLDERS)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} prefix)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${entry}" ${after} -1 owner)
  list(APPEND prefixes "${prefix}")
  list(APPEND owners "${owner}")
endforeach()
list(LENGTH prefixes count)

set(wrong)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"libmain/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    # The header belongs to the library with the longest folder that holds it.
    set(owner)
    set(longest 0)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        list(GET prefixes ${i} prefix)
        string(LENGTH "${prefix}" length)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0 AND length GREATER longest)
          list(GET owners ${i} owner)
          set(longest ${length})
        endif()
      endforeach()
    endif()
    if(owner AND NOT owner IN_LIST BELOW)
      list(APPEND wrong "  ${source}: ${header} (${owner})")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "${LIBRARY} includes headers of folders that stand above it or beside it; "
    "a lower folder learns of a higher one through hooks the higher one installs:\n${text}")
endif()
file(TOUCH ${STAMP})
