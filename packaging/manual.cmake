# Writes the manual page PAGE.gz from PROGRAM's --help and INCLUDE (run on
# every change of the program). The page's date is that of SOURCE_DIR's last
# commit, looked up now rather than at configure time, so that a rebuild of
# the same sources makes the same package; the build's day outside a git
# checkout. The headings of --help after its options (the window's keys)
# become sections of their own, not subsections of OPTIONS.
set(env)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(epoch MATCHES "^[0-9]+$")
    set(env SOURCE_DATE_EPOCH=${epoch})
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${HELP2MAN} --section=6 --no-info --version-string=${VERSION}
                        --include=${INCLUDE} --output=${PAGE} ${PROGRAM}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man failed: ${failed}")
endif()
file(READ ${PAGE} text)
string(REGEX MATCHALL "\n\\.SS \"[^\"\n]*:\"\n" headings "${text}")
foreach(heading ${headings})
  string(REGEX REPLACE "\n\\.SS \"([^\"\n]*):\"\n" "\\1" title "${heading}")
  string(TOUPPER "${title}" title)
  string(REPLACE "${heading}" "\n.SH \"${title}\"\n" text "${text}")
endforeach()
file(WRITE ${PAGE} "${text}")
execute_process(COMMAND ${GZIP} -9nf ${PAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed: ${failed}")
endif()
