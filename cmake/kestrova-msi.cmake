# The Windows Installer package beside the zip:
# package/Kestrova-<version>-<arch>.msi, made by wixl (cmake/msi/Kestrova.wxs)
# from the zip's own files (stripped, and signed when a certificate is given)
# by cmake/msi/build-msi.sh, and then signed itself. Included by
# app/CMakeLists.txt once the zip's rule exists; the tests are in
# tests/package/.
find_program(KESTROVA_WIXL wixl)
find_program(KESTROVA_MSIBUILD msibuild)
find_program(KESTROVA_MSIINFO msiinfo)
if(NOT KESTROVA_WIXL OR NOT KESTROVA_MSIBUILD OR NOT KESTROVA_MSIINFO)
    message(WARNING "wixl or msitools missing (scripts/setup.sh installs them): no MSI package")
    return()
endif()

set(KESTROVA_MSI ${CMAKE_BINARY_DIR}/package/${KESTROVA_PACKAGE_NAME}.msi)
add_custom_command(
    OUTPUT ${KESTROVA_MSI}
    COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/msi/build-msi.sh ${KESTROVA_PACKAGE_DIR} ${KESTROVA_PACKAGE_ARCH}
            ${PROJECT_VERSION} ${KESTROVA_MSI} ${CMAKE_SOURCE_DIR}/app/res/Kestrova.ico
    COMMAND ${KESTROVA_SIGN_COMMAND} ${KESTROVA_MSI}
    # The zip's rule makes the folder; naming its output here would run that
    # rule in this target as well, so the zip's inputs stand in for it.
    DEPENDS ${KESTROVA_PACKAGE_BINARIES} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/cmake/msi/Kestrova.wxs
            ${CMAKE_SOURCE_DIR}/cmake/msi/build-msi.sh ${CMAKE_SOURCE_DIR}/cmake/msi/finish-msi.sh
            ${CMAKE_SOURCE_DIR}/app/res/Kestrova.ico ${CMAKE_SOURCE_DIR}/scripts/sign-release.sh
    COMMENT "Packaging ${KESTROVA_PACKAGE_NAME}.msi"
    VERBATIM)
add_custom_target(package_msi ALL DEPENDS ${KESTROVA_MSI})
add_dependencies(package_msi package_zip)
