# The Debian package of the native command-line program:
# package/kestrova-cli_<version>_<arch>.deb, built with everything else and
# checked by the test cli_deb.
# The packaged program is built with Debian's hardening flags.
include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
kestrova_harden(kestrova-cli kcli kclilink kcliconsole kprotocol)

find_program(HELP2MAN help2man)
find_program(DPKG dpkg)
if(NOT HELP2MAN OR NOT DPKG)
    message(WARNING "help2man or dpkg missing (scripts/setup.sh installs them): no kestrova-cli package")
    return()
endif()
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE KESTROVA_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(KESTROVA_DEB ${CMAKE_BINARY_DIR}/package/kestrova-cli_${PROJECT_VERSION}_${KESTROVA_DEB_ARCH}.deb)
add_custom_command(
    OUTPUT ${KESTROVA_DEB}
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:kestrova-cli> -DSTAGING=${CMAKE_BINARY_DIR}/package/deb-root
            -DOUTPUT=${KESTROVA_DEB} -DVERSION=${PROJECT_VERSION} -DARCH=${KESTROVA_DEB_ARCH}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTRIP=${CMAKE_STRIP} -DHELP2MAN=${HELP2MAN}
            -P ${CMAKE_SOURCE_DIR}/cmake/make-deb.cmake
    DEPENDS kestrova-cli ${CMAKE_SOURCE_DIR}/cmake/make-deb.cmake ${CMAKE_SOURCE_DIR}/cmake/deb/control.in
            ${CMAKE_SOURCE_DIR}/cmake/deb/postinst ${CMAKE_SOURCE_DIR}/cmake/deb/copyright.in ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/cmake/deb/changelog.in ${CMAKE_SOURCE_DIR}/cmake/deb/kestrova-cli.h2m
            ${CMAKE_SOURCE_DIR}/cli/completion/kestrova-cli ${CMAKE_SOURCE_DIR}/cmake/deb/README.Debian
            ${CMAKE_SOURCE_DIR}/cmake/deb/kestrova-watch@.service ${CMAKE_SOURCE_DIR}/cmake/deb/kestrova-watch.default
    COMMENT "Packaging kestrova-cli_${PROJECT_VERSION}_${KESTROVA_DEB_ARCH}.deb"
    VERBATIM)
add_custom_target(package_deb ALL DEPENDS ${KESTROVA_DEB})

if(BUILD_TESTING AND TARGET camsim)
    add_test(NAME cli_deb COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/deb-check.sh ${KESTROVA_DEB} ${PROJECT_VERSION}
                                  $<TARGET_FILE:camsim> ${CMAKE_SOURCE_DIR}/scripts/segment.sh)
    set_tests_properties(cli_deb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
