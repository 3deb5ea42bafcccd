# Checks one layer's include root against the layout table of the README: the
# layer sees its own folder and exactly the folders its row allows (with what
# those allow in turn), and no other folder of lib/ nor a root header that its
# row does not name.
#
#   cmake -DREADME=<README.md> -DLIB_DIR=<lib/> -DLAYER=<folder> -DINCLUDE_ROOT=<dir>
#         -DCOMPILER=<c++> -DPROBE_DIR=<dir> -P check-table.cmake

# A script run with -P gets no policies of its own: the project's (empty table cells
# kept when a row is split, IN_LIST).
cmake_policy(VERSION 3.25)

file(STRINGS ${README} rows REGEX "^\\| `lib/")
set(folders "")
foreach(row IN LISTS rows)
  # A ";" inside a cell would split it as a list: it is read as a ",".
  string(REPLACE ";" "," row "${row}")
  string(REPLACE "|" ";" cells "${row}")
  list(GET cells 1 folderCell)
  list(GET cells 3 allowCell)
  string(REGEX REPLACE "^ *`lib/([a-z-]*)/?.*` *$" "\\1" folder "${folderCell}")
  if(folder STREQUAL "")
    set(folder "root")
  endif()
  string(STRIP "${allowCell}" allowCell)
  set(allow_${folder} "")
  if(allowCell STREQUAL "all")
    set(allow_${folder} "*")
  elseif(allowCell MATCHES "^all of the above")
    set(allow_${folder} ${folders})
  endif()
  string(REGEX MATCHALL "[a-z]+" words "${allowCell}")
  foreach(word IN LISTS words)
    if(word IN_LIST folders)
      list(APPEND allow_${folder} ${word})
    endif()
  endforeach()
  string(REGEX MATCHALL "`[a-z-]+\\.h`" headers "${allowCell}")
  string(REPLACE "`" "" headers "${headers}")
  set(rootHeaders_${folder} ${headers})
  list(APPEND folders ${folder})
endforeach()

list(LENGTH folders count)
if(count LESS 9 OR NOT LAYER IN_LIST folders)
  message(FATAL_ERROR "The README's layout table could not be read (rows: ${folders}; layer ${LAYER})")
endif()

# What the layer may see: its row's folders and, in turn, theirs.
set(visible ${LAYER})
set(todo ${allow_${LAYER}})
while(todo)
  list(POP_FRONT todo next)
  if(next STREQUAL "*" OR next STREQUAL "root")
    message(FATAL_ERROR "Layer ${LAYER} may see everything: nothing to check")
  endif()
  if(NOT next IN_LIST visible)
    list(APPEND visible ${next})
    list(APPEND todo ${allow_${next}})
  endif()
endwhile()

# One header of each folder, and each header of the root, is either visible or not.
set(probe "")
list(REMOVE_ITEM folders root)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE ${LIB_DIR} ${LIB_DIR}/${folder}/*.h)
  list(SORT found)
  list(GET found 0 header)
  if(folder IN_LIST visible)
    string(APPEND probe "#if !__has_include(\"${header}\")\n#error ${LAYER} may include ${folder} but does not see ${header}\n#endif\n")
  else()
    string(APPEND probe "#if __has_include(\"${header}\")\n#error ${LAYER} may not include ${folder} but sees ${header}\n#endif\n")
  endif()
endforeach()
file(GLOB rootFound RELATIVE ${LIB_DIR} ${LIB_DIR}/*.h)
foreach(header IN LISTS rootFound)
  if(header IN_LIST rootHeaders_${LAYER})
    string(APPEND probe "#if !__has_include(\"${header}\")\n#error ${LAYER} may include the root's ${header} but does not see it\n#endif\n")
  else()
    string(APPEND probe "#if __has_include(\"${header}\")\n#error ${LAYER} may not include the root's ${header} but sees it\n#endif\n")
  endif()
endforeach()

set(probeFile ${PROBE_DIR}/layer-table-${LAYER}.cpp)
file(WRITE ${probeFile} "${probe}")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE_ROOT} ${probeFile}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The include root of ${LAYER} differs from the README's layout table:\n${errors}")
endif()
message(STATUS "${LAYER} sees ${visible}")
