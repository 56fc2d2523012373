# Builds the kestrova-cli Debian package from the native build (cmake -P):
# the stripped program, a man page made from its --help by help2man, the
# licence, and the postinst that lets the group kestrova run it.
#   -DBINARY= -DSTAGING= -DOUTPUT= -DVERSION= -DARCH= -DSOURCE_DIR= -DSTRIP= -DHELP2MAN=
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "failed (${result}): ${ARGN}")
    endif()
endfunction()

set(exec_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING}/DEBIAN ${STAGING}/usr/bin ${STAGING}/usr/share/man/man1
     ${STAGING}/usr/share/doc/kestrova-cli)
file(COPY ${BINARY} DESTINATION ${STAGING}/usr/bin FILE_PERMISSIONS ${exec_permissions})
set(program ${STAGING}/usr/bin/kestrova-cli)
run(${STRIP} --strip-unneeded --remove-section=.comment ${program})

run(${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${VERSION} --help-option=--help-all
    "--name=find network cameras and change their settings over raw Ethernet"
    --output=${STAGING}/kestrova-cli.1 ${program})
run(gzip -9n ${STAGING}/kestrova-cli.1)
file(RENAME ${STAGING}/kestrova-cli.1.gz ${STAGING}/usr/share/man/man1/kestrova-cli.1.gz)
configure_file(${SOURCE_DIR}/LICENSE ${STAGING}/usr/share/doc/kestrova-cli/copyright COPYONLY)

file(GLOB_RECURSE payload LIST_DIRECTORIES false ${STAGING}/usr/*)
set(bytes 0)
foreach(path ${payload})
    file(SIZE ${path} size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR INSTALLED_SIZE "(${bytes} + 1023) / 1024")
configure_file(${SOURCE_DIR}/cmake/deb/control.in ${STAGING}/DEBIAN/control @ONLY)
file(COPY ${SOURCE_DIR}/cmake/deb/postinst DESTINATION ${STAGING}/DEBIAN FILE_PERMISSIONS ${exec_permissions})
run(dpkg-deb --build --root-owner-group ${STAGING} ${OUTPUT})
