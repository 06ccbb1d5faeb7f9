# qel_soname(VAR NAME HINT...): the SONAME of the build machine's libNAME
# (its path is kept in QEL_LIB_<NAME>_FILE),
# the library its headers belong to, for a program that loads it on first
# use (dlopen) rather than linking it.
function(qel_soname var name)
  find_library(QEL_LIB_${name}_FILE ${name} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND objdump -p ${QEL_LIB_${name}_FILE} OUTPUT_VARIABLE headers)
  if(NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "cannot read the SONAME of ${QEL_LIB_${name}_FILE}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
