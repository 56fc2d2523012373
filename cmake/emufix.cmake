# The fixes preloaded into 32-bit Wine under user-mode emulation (trap
# numbers of faults, the ethtool request)
# (tools/emufix/emufix.c), built for i386 with Debian's cross compiler and
# for the host, so that one LD_PRELOAD naming $LIB serves the 32-bit loader
# and any 64-bit helper it starts. Sets KESTROVA_WINE_PRELOAD (empty when no
# i386 compiler is installed: scripts/setup-i686.sh installs it).
set(KESTROVA_WINE_PRELOAD "")
find_program(KESTROVA_I386_CC i686-linux-gnu-gcc)
find_program(KESTROVA_HOST_CC NAMES cc gcc NO_CMAKE_FIND_ROOT_PATH)
if(NOT KESTROVA_I386_CC OR NOT KESTROVA_HOST_CC)
    message(STATUS "No i686-linux-gnu-gcc: the i686 tests run under Wine without the emulation fixes")
    return()
endif()
set(emufix_source ${CMAKE_SOURCE_DIR}/tools/emufix/emufix.c)
set(emufix_outputs)
foreach(pair "${KESTROVA_I386_CC}=i386-linux-gnu" "${KESTROVA_HOST_CC}=x86_64-linux-gnu")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 compiler)
    list(GET pair 1 libdir)
    set(output ${CMAKE_BINARY_DIR}/emufix/lib/${libdir}/libkestrova-emufix.so)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/emufix/lib/${libdir}
        COMMAND ${compiler} -O2 -Wall -Wextra -Werror -shared -fPIC -o ${output} ${emufix_source}
        DEPENDS ${emufix_source}
        COMMENT "Building the emulation fixes for ${libdir}"
        VERBATIM)
    list(APPEND emufix_outputs ${output})
endforeach()
add_custom_target(emufix ALL DEPENDS ${emufix_outputs})
# $LIB is expanded by the dynamic linker of each process, not by a shell.
set(KESTROVA_WINE_PRELOAD "${CMAKE_BINARY_DIR}/emufix/$LIB/libkestrova-emufix.so")
