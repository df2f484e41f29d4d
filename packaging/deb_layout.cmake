# Run by cpack on the files it is about to pack into the .deb. The program
# moves to /usr/games, where Debian puts games (a home-folder install keeps
# bin/; the window module stays in lib/oddball, ../lib/oddball from either
# folder), and the package gets what only a Debian package has: its changelog
# and its lint overrides.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/oddball ${usr}/games/oddball)
file(GLOB left ${usr}/bin/*)
if(left)
  message(FATAL_ERROR "bin/ holds more than the program: ${left}")
endif()
file(REMOVE_RECURSE ${usr}/bin)

set(doc ${usr}/share/doc/oddball)
file(COPY_FILE ${CPACK_ODDBALL_PACKAGING_DIR}/changelog ${doc}/changelog)
execute_process(COMMAND ${CPACK_ODDBALL_GZIP} -9nf ${doc}/changelog RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on the changelog: ${failed}")
endif()
file(MAKE_DIRECTORY ${usr}/share/lintian/overrides)
file(COPY_FILE ${CPACK_ODDBALL_PACKAGING_DIR}/lintian-overrides ${usr}/share/lintian/overrides/oddball)
