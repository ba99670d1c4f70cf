# Run by CPack on the staged tree before it is packed; makes it the tree of a
# Debian game:
# - the program in /usr/games, where Debian keeps games, not /usr/bin;
# - the manual page gzipped (man reads it either way);
# - the package's change log, share/doc/kelvrun/changelog.gz, one entry for
#   this version by the package's maintainer, dated with the source.
# gzip -n stores no name or time, so the same tree packs to the same bytes.
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr)
foreach(f bin/kelvrun share/man/man6/kelvrun.6)
  if(NOT EXISTS ${usr}/${f})
    message(FATAL_ERROR "no ${f} in ${usr}")
  endif()
endforeach()
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "CPACK_DEBIAN_PACKAGE_MAINTAINER is not set (scripts/package sets it)")
endif()

file(MAKE_DIRECTORY ${usr}/games)
file(RENAME ${usr}/bin/kelvrun ${usr}/games/kelvrun)
file(GLOB left ${usr}/bin/*)
if(NOT left)
  file(REMOVE_RECURSE ${usr}/bin)
endif()

set(log ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/changelog)
file(WRITE ${log} "kelvrun (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Kelvrun ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_KELV_SOURCE_TIME}
")
execute_process(COMMAND gzip -9nf ${usr}/share/man/man6/kelvrun.6 RESULT_VARIABLE man_result)
execute_process(COMMAND gzip -9nc ${log} OUTPUT_FILE ${usr}/share/doc/kelvrun/changelog.gz
                RESULT_VARIABLE log_result)
file(REMOVE ${log})
if(NOT man_result EQUAL 0 OR NOT log_result EQUAL 0)
  message(FATAL_ERROR "gzip failed in ${usr}")
endif()
