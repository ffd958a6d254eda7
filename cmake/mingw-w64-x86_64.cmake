# Cross build for 64-bit Windows with Debian's mingw-w64, posix thread model (std::thread and
# std::mutex need it). Used for the program, its tests and the dependencies that
# scripts/windows-deps builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVOK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVOK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVOK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVOK_MINGW_TRIPLET}-windres)
set(CMAKE_MC_COMPILER ${TARVOK_MINGW_TRIPLET}-windmc CACHE FILEPATH "message compiler")

# Libraries and headers come from the mingw-w64 sysroot and the dependency prefix only;
# programs (moc, rcc and the like) from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TARVOK_MINGW_TRIPLET})
if(DEFINED ENV{TARVOK_WINDOWS_PREFIX})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TARVOK_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
