# Run by CPack after the files are installed into its staging folder, before the .deb is
# made: the manual pages gzip-compressed as Debian wants them, and the package's changelog
# beside its copyright file. gzip -n leaves out the time stamp, so that the package is the
# same from the same files.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]")
foreach(page ${pages})
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot compress ${page}")
    endif()
endforeach()

file(GLOB docs LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/vantrel-configurator")
if(NOT docs)
    message(FATAL_ERROR "no share/doc/vantrel-configurator in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(doc ${docs})
    configure_file("${CPACK_VANTREL_CHANGELOG}" "${doc}/changelog.Debian" @ONLY)
    execute_process(COMMAND gzip -9nf "${doc}/changelog.Debian" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot compress the changelog")
    endif()
endforeach()
