# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, against
# the SDK that scripts/windows-sdk builds (Qt, libcurl, pugixml, OpenSSL,
# cpp-httplib). KIVARO_WINDOWS_SDK names that SDK's folder; Qt's build tools
# come from the host's Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread variant: the default win32 one has no std::thread.
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
# CMake does not derive the binutils' prefix from the suffixed compiler names.
foreach(tool IN ITEMS ar ranlib nm objcopy objdump strip dlltool)
    string(TOUPPER "${tool}" variable)
    set(CMAKE_${variable} ${triple}-${tool} CACHE FILEPATH "")
endforeach()

if(NOT KIVARO_WINDOWS_SDK AND DEFINED ENV{KIVARO_WINDOWS_SDK})
    set(KIVARO_WINDOWS_SDK "$ENV{KIVARO_WINDOWS_SDK}")
endif()
if(NOT KIVARO_WINDOWS_SDK)
    message(FATAL_ERROR "Set KIVARO_WINDOWS_SDK to the folder scripts/windows-sdk built")
endif()
# try_compile projects read this file again and need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIVARO_WINDOWS_SDK)
set(ENV{KIVARO_WINDOWS_SDK} "${KIVARO_WINDOWS_SDK}")

set(CMAKE_FIND_ROOT_PATH "${KIVARO_WINDOWS_SDK}" /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config finds only the SDK's libraries, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${KIVARO_WINDOWS_SDK}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
