# The -posix compilers give std::mutex for the record lists; everything is
# linked statically so the executables need no compiler runtime DLLs.
set(CMAKE_C_COMPILER   ${KESTROVA_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTROVA_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER  ${KESTROVA_TRIPLE}-windres)
set(CMAKE_DLLTOOL      ${KESTROVA_TRIPLE}-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/${KESTROVA_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
