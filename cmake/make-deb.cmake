# Builds the kestrova-cli Debian package from the native build (cmake -P):
# the stripped program, a man page made from its --help by help2man, the
# licence, the changelog, the postinst that lets the group kestrova run it,
# the md5sums of every file, and the library dependencies as dpkg-shlibdeps
# finds them in the program (so that the package says which libc and
# libstdc++ it needs, and refuses to install where they are older).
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
     ${STAGING}/usr/share/doc/kestrova-cli ${STAGING}/usr/share/bash-completion/completions
     ${STAGING}/lib/systemd/system ${STAGING}/etc/default)
file(COPY ${BINARY} DESTINATION ${STAGING}/usr/bin FILE_PERMISSIONS ${exec_permissions})
set(program ${STAGING}/usr/bin/kestrova-cli)
run(${STRIP} --strip-unneeded --remove-section=.comment ${program})

run(${HELP2MAN} --no-info --no-discard-stderr --section=1 --version-string=${VERSION} --help-option=--help-all
    "--name=find network cameras and change their settings over raw Ethernet"
    --include=${SOURCE_DIR}/cmake/deb/kestrova-cli.h2m --output=${STAGING}/kestrova-cli.1 ${program})
# The full help lists the commands under "Commands:" and then each command's
# own help as a block "NAME [OPTIONS]:"; help2man makes them sub-sections of
# OPTIONS. The commands get a section of their own, each a sub-section.
file(READ ${STAGING}/kestrova-cli.1 page)
string(REPLACE ".SS \"Commands:\"" ".SH COMMANDS" page "${page}")
string(REGEX REPLACE "\n\\.SS \"([^\"\n]*):\"" "\n.SS \"\\1\"" page "${page}")
file(WRITE ${STAGING}/kestrova-cli.1 "${page}")
run(gzip -9n ${STAGING}/kestrova-cli.1)
# Who may run the program and how to join the group, where Debian users look.
file(COPY ${SOURCE_DIR}/cmake/deb/README.Debian DESTINATION ${STAGING}/usr/share/doc/kestrova-cli
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
run(gzip -9n ${STAGING}/usr/share/doc/kestrova-cli/README.Debian)
# Bash completion: commands, options, adapters, formats.
file(COPY ${SOURCE_DIR}/cli/completion/kestrova-cli DESTINATION ${STAGING}/usr/share/bash-completion/completions
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME ${STAGING}/kestrova-cli.1.gz ${STAGING}/usr/share/man/man1/kestrova-cli.1.gz)
# The watcher as a service, one instance per interface, and its options (a
# conffile: an administrator's edits survive upgrades).
file(COPY ${SOURCE_DIR}/cmake/deb/kestrova-watch@.service DESTINATION ${STAGING}/lib/systemd/system
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
configure_file(${SOURCE_DIR}/cmake/deb/kestrova-watch.default ${STAGING}/etc/default/kestrova-watch COPYONLY)
file(WRITE ${STAGING}/DEBIAN/conffiles "/etc/default/kestrova-watch\n")
# The copyright file in Debian's machine-readable form, the licence's text
# (after its copyright line) as the body of its License field.
file(READ ${SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" start)
if(start LESS 0)
    message(FATAL_ERROR "LICENSE: no permission text found")
endif()
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${licence}")
configure_file(${SOURCE_DIR}/cmake/deb/copyright.in ${STAGING}/usr/share/doc/kestrova-cli/copyright @ONLY)
configure_file(${SOURCE_DIR}/cmake/deb/changelog.in ${STAGING}/changelog @ONLY)
run(gzip -9n ${STAGING}/changelog)
file(RENAME ${STAGING}/changelog.gz ${STAGING}/usr/share/doc/kestrova-cli/changelog.gz)

# dpkg-shlibdeps reads debian/control of a source tree: a minimal one names
# the package, in a folder of its own beside the staging root.
set(shlibs_dir ${STAGING}-shlibs)
file(REMOVE_RECURSE ${shlibs_dir})
file(WRITE ${shlibs_dir}/debian/control "Source: kestrova\n\nPackage: kestrova-cli\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O -e${program} WORKING_DIRECTORY ${shlibs_dir}
                OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
file(REMOVE_RECURSE ${shlibs_dir})
if(NOT result EQUAL 0 OR NOT shlibs MATCHES "^shlibs:Depends=(.+)$")
    message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${program} (${result}): ${shlibs}")
endif()
set(SHLIBS_DEPENDS ${CMAKE_MATCH_1})

file(GLOB_RECURSE payload LIST_DIRECTORIES false ${STAGING}/usr/* ${STAGING}/lib/* ${STAGING}/etc/*)
set(bytes 0)
foreach(path ${payload})
    file(SIZE ${path} size)
    math(EXPR bytes "${bytes} + ${size}")
endforeach()
math(EXPR INSTALLED_SIZE "(${bytes} + 1023) / 1024")
configure_file(${SOURCE_DIR}/cmake/deb/control.in ${STAGING}/DEBIAN/control @ONLY)
# md5sums: what debsums and dpkg --verify check the installed files against.
list(SORT payload)
set(sums "")
foreach(path ${payload})
    file(MD5 ${path} sum)
    file(RELATIVE_PATH relative ${STAGING} ${path})
    string(APPEND sums "${sum}  ${relative}\n")
endforeach()
file(WRITE ${STAGING}/DEBIAN/md5sums "${sums}")
file(COPY ${SOURCE_DIR}/cmake/deb/postinst DESTINATION ${STAGING}/DEBIAN FILE_PERMISSIONS ${exec_permissions})
run(dpkg-deb --build --root-owner-group ${STAGING} ${OUTPUT})
