# Kestrova.exe and its release package.

include(${CMAKE_SOURCE_DIR}/cmake/default-name-server.cmake)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(KESTROVA_MANIFEST_ARCH x86)
    set(KESTROVA_PACKAGE_ARCH win32)
else()
    set(KESTROVA_MANIFEST_ARCH amd64)
    set(KESTROVA_PACKAGE_ARCH win64)
endif()
configure_file(res/kestrova.manifest.in ${CMAKE_BINARY_DIR}/generated/kestrova.manifest @ONLY)
configure_file(res/kestrova_version.h.in ${CMAKE_BINARY_DIR}/generated/kestrova_version.h @ONLY)

# The program's own pieces, shared by the executable and the in-process tests.
add_library(kfinder STATIC
    ipscanview.cpp
    mainfrm.cpp
    aboutdlg.cpp
)
target_include_directories(kfinder PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(kfinder PUBLIC
    KESTROVA_DNS_1=${KESTROVA_DNS_1} KESTROVA_DNS_2=${KESTROVA_DNS_2}
    KESTROVA_DNS_3=${KESTROVA_DNS_3} KESTROVA_DNS_4=${KESTROVA_DNS_4})
target_link_libraries(kfinder PUBLIC kscanner kmaskedit kwkit ktrace comctl32 ole32 oleaut32 uuid shell32)

# The resources go into a small object library so that test programs can carry
# the very same dialogs.
add_library(kresources OBJECT Kestrova.rc)
target_include_directories(kresources PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
set_source_files_properties(Kestrova.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/res/Kestrova.ico;${CMAKE_BINARY_DIR}/generated/kestrova.manifest")

add_executable(Kestrova WIN32 Kestrova.cpp $<TARGET_OBJECTS:kresources>)
target_link_libraries(Kestrova PRIVATE kfinder)
set_target_properties(Kestrova PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# The program cannot start without its driver library: building it, by any
# target, leaves a current W32N55.dll beside it.
kestrova_add_w32n55(Kestrova)

# Release package: Kestrova-<version>-<arch>.zip with the program, the
# command-line program, the driver library, the README and the licence; every
# executable and DLL in it is
# stripped, and its debug information goes to <name>.debug (linked from the
# binary with .gnu_debuglink) in Kestrova-<version>-<arch>-debug.zip beside
# it, under the same folder name, so unzipping both in one place puts each
# .debug file beside its binary where debuggers look for it.
# Targets appended to KESTROVA_PACKAGE_BINARIES are packaged the same way.
list(APPEND KESTROVA_PACKAGE_BINARIES Kestrova kestrova-cli W32N55)
set(KESTROVA_PACKAGE_NAME Kestrova-${PROJECT_VERSION}-${KESTROVA_PACKAGE_ARCH})
set(KESTROVA_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package/${KESTROVA_PACKAGE_NAME})
set(KESTROVA_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/package/${KESTROVA_PACKAGE_NAME}.zip)
set(KESTROVA_DEBUG_ROOT ${CMAKE_BINARY_DIR}/package/debug)
set(KESTROVA_DEBUG_DIR ${KESTROVA_DEBUG_ROOT}/${KESTROVA_PACKAGE_NAME})
set(KESTROVA_DEBUG_ZIP ${CMAKE_BINARY_DIR}/package/${KESTROVA_PACKAGE_NAME}-debug.zip)
if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy of the cross binutils not found: the release package strips its binaries")
endif()
set(KESTROVA_STRIP_COMMANDS)
foreach(binary ${KESTROVA_PACKAGE_BINARIES})
    set(name $<TARGET_FILE_NAME:${binary}>)
    list(APPEND KESTROVA_STRIP_COMMANDS
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${binary}> ${KESTROVA_PACKAGE_DIR}
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${KESTROVA_PACKAGE_DIR}/${name} ${KESTROVA_DEBUG_DIR}/${name}.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-all ${KESTROVA_PACKAGE_DIR}/${name}
        # The link holds the file's name and checksum; objcopy reads it from
        # the current folder.
        COMMAND ${CMAKE_COMMAND} -E chdir ${KESTROVA_DEBUG_DIR}
                ${CMAKE_OBJCOPY} --add-gnu-debuglink=${name}.debug ${KESTROVA_PACKAGE_DIR}/${name})
endforeach()
add_custom_command(
    OUTPUT ${KESTROVA_PACKAGE_ZIP} ${KESTROVA_DEBUG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KESTROVA_PACKAGE_DIR} ${KESTROVA_PACKAGE_ZIP} ${KESTROVA_DEBUG_ROOT}
            ${KESTROVA_DEBUG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTROVA_PACKAGE_DIR} ${KESTROVA_DEBUG_DIR}
    ${KESTROVA_STRIP_COMMANDS}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE ${KESTROVA_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/package
            ${CMAKE_COMMAND} -E tar cf ${KESTROVA_PACKAGE_NAME}.zip --format=zip ${KESTROVA_PACKAGE_NAME}
    COMMAND ${CMAKE_COMMAND} -E chdir ${KESTROVA_DEBUG_ROOT}
            ${CMAKE_COMMAND} -E tar cf ${KESTROVA_DEBUG_ZIP} --format=zip ${KESTROVA_PACKAGE_NAME}
    DEPENDS ${KESTROVA_PACKAGE_BINARIES} ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    COMMENT "Packaging ${KESTROVA_PACKAGE_NAME}.zip (stripped) and ${KESTROVA_PACKAGE_NAME}-debug.zip"
    VERBATIM)
add_custom_target(package_zip ALL DEPENDS ${KESTROVA_PACKAGE_ZIP} ${KESTROVA_DEBUG_ZIP})
