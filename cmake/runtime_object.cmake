# Relinks the runtime's objects into one relocatable object for linked
# programs and checks that none of kivo's own code is left out of it.
#
#   cmake -DLD=ld -DNM=nm -DLIST=objects.txt -DOUTPUT=kivo_runtime_c.o -P runtime_object.cmake
#
# LIST names one object a line. A C++ name of kivo's left undefined would
# make every program that reaches it fail to link, long after the build.
foreach(var LD NM LIST OUTPUT)
  if(NOT ${var})
    message(FATAL_ERROR "runtime_object.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS ${LIST} objects)
set(partial "${OUTPUT}.partial")
execute_process(
  COMMAND ${LD} -r -o ${partial} ${objects}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "${LD} -r failed: ${errors}")
endif()

execute_process(
  COMMAND ${NM} -C -u ${partial}
  OUTPUT_VARIABLE undefined
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "${NM} failed on ${partial}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*kivo::[^\n]*" missing "${undefined}")
if(missing)
  file(REMOVE ${partial})
  list(JOIN missing "\n" shown)
  message(FATAL_ERROR "the runtime object leaves kivo's own code undefined:\n${shown}")
endif()
file(RENAME ${partial} ${OUTPUT})
