# Writes the dynamic list of the symbols kivoc exports: `main` and every
# global, non-weak definition with C linkage in the core archive.
#
#   cmake -DNM=nm -DARCHIVE=libkivo_core.a -DOUTPUT=kivoc.dynlist -P kivoc_exports.cmake
#
# The host functions are the core's only extern "C" definitions, so C linkage
# is what marks them; a new one is exported with no list to keep up to date.
# C++ names (mangled, "_Z...") and weak definitions (template and inline
# instances, "DW.ref.*" personality pointers) stay internal.
foreach(var NM ARCHIVE OUTPUT)
  if(NOT ${var})
    message(FATAL_ERROR "kivoc_exports.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${NM} -P -g --defined-only ${ARCHIVE}
  OUTPUT_VARIABLE table
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}: ${errors}")
endif()

# POSIX format: "name type value size", one symbol a line. Code, data, bss
# and read-only data only.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_]* [TDBRGS] " lines "\n${table}")
set(names main)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\n([A-Za-z0-9_]+) .*" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()
list(FILTER names EXCLUDE REGEX "^_Z")
list(REMOVE_DUPLICATES names)
list(SORT names)

if(names STREQUAL "main")
  message(FATAL_ERROR "no C-linkage definitions found in ${ARCHIVE}")
endif()
list(JOIN names ";\n  " body)
set(content "{\n  ${body};\n};\n")
file(WRITE ${OUTPUT} "${content}")
