# Debian's hardening flags for the program the .deb ships and the libraries
# it is linked from: fortified string and memory functions, the strong stack
# protector, a read-only relocation table resolved at start (relro, bindnow).
# They come from dpkg-buildflags at configure time (as a Debian package build
# would take them), with the same flags written out where it is missing. The
# optimisation and debug flags stay the build type's, and the fuzzing tree
# (sanitizers, which fortification gets in the way of) takes none.
#   kestrova_harden(target...)
set(KESTROVA_HARDEN_COMPILE "")
set(KESTROVA_HARDEN_LINK "")
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                ${DPKG_BUILDFLAGS} --get ${kind}
                        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        foreach(flag ${flags})
            # The build type decides optimisation and debug information; the
            # prefix map names the folder dpkg-buildflags ran in.
            if(flag MATCHES "^-O|^-g|^-ffile-prefix-map=|^-fdebug-prefix-map=")
                continue()
            endif()
            if(kind STREQUAL "LDFLAGS")
                list(APPEND KESTROVA_HARDEN_LINK ${flag})
            else()
                list(APPEND KESTROVA_HARDEN_COMPILE ${flag})
            endif()
        endforeach()
    endforeach()
else()
    set(KESTROVA_HARDEN_COMPILE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
    set(KESTROVA_HARDEN_LINK -Wl,-z,relro -Wl,-z,now)
endif()
list(REMOVE_DUPLICATES KESTROVA_HARDEN_COMPILE)

function(kestrova_harden)
    if(KESTROVA_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        return()
    endif()
    foreach(target ${ARGN})
        foreach(flag ${KESTROVA_HARDEN_COMPILE})
            # Fortification needs an optimising build; a Debug build would
            # only warn about it.
            if(flag MATCHES "^-D_FORTIFY_SOURCE")
                target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
            else()
                target_compile_options(${target} PRIVATE ${flag})
            endif()
        endforeach()
        target_link_options(${target} PRIVATE ${KESTROVA_HARDEN_LINK})
    endforeach()
endfunction()
