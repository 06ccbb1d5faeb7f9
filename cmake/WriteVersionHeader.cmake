# Run at every build (cmake -P): writes QelVersion.h with the project's
# version and, when the sources are a git checkout of their own, the commit
# they were built from. The file is rewritten only when its text changes, so
# that a build without a new commit recompiles nothing.
#   -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
set(commit "")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  # Sources unpacked inside some other checkout are not that checkout's commit.
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} diff --quiet HEAD -- RESULT_VARIABLE changed ERROR_QUIET)
    if(commit AND changed)
      string(APPEND commit "+changes")
    endif()
  endif()
endif()
set(text "// Written by cmake/WriteVersionHeader.cmake at build time.\n#pragma once\n\n")
string(APPEND text "#define QEL_VERSION \"${VERSION}\"\n")
string(APPEND text "// The git commit of the sources, \"+changes\" when they differ from it; empty outside git.\n")
string(APPEND text "#define QEL_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
