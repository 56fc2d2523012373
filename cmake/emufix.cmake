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
# Beside them, the mend for the capture header of Debian 12's 32-bit Wine
# (tools/emufix/pcapheader.c), built the same way and preloaded where frames
# are received: in the virtual machine (scripts/i686-wire-guest.sh) and by the
# capture_header test, not by wine-run.sh.
set(emufix_outputs)
foreach(library emufix pcapheader)
    set(source ${CMAKE_SOURCE_DIR}/tools/emufix/${library}.c)
    foreach(pair "${KESTROVA_I386_CC}=i386-linux-gnu" "${KESTROVA_HOST_CC}=x86_64-linux-gnu")
        string(REPLACE "=" ";" pair "${pair}")
        list(GET pair 0 compiler)
        list(GET pair 1 libdir)
        set(output ${CMAKE_BINARY_DIR}/emufix/lib/${libdir}/libkestrova-${library}.so)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/emufix/lib/${libdir}
            COMMAND ${compiler} -O2 -Wall -Wextra -Werror -shared -fPIC -o ${output} ${source}
            DEPENDS ${source}
            COMMENT "Building libkestrova-${library} for ${libdir}"
            VERBATIM)
        list(APPEND emufix_outputs ${output})
    endforeach()
endforeach()
add_custom_target(emufix ALL DEPENDS ${emufix_outputs})
# $LIB is expanded by the dynamic linker of each process, not by a shell.
set(KESTROVA_WINE_PRELOAD "${CMAKE_BINARY_DIR}/emufix/$LIB/libkestrova-emufix.so")
