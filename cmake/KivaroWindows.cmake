# Windows only: the version resource, icon and manifest of kivaro.exe, and the
# deployment of everything kivaro.exe needs beside it in the install tree.

# FILEVERSION wants four numbers; the missing parts of VERSION are zero.
set(version_parts "${PROJECT_VERSION_MAJOR}" "${PROJECT_VERSION_MINOR}")
foreach(part IN ITEMS PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        list(APPEND version_parts 0)
    else()
        list(APPEND version_parts "${PROJECT_VERSION_${part}}")
    endif()
endforeach()
list(JOIN version_parts "," KIVARO_VERSION_COMMAS)
list(JOIN version_parts "." KIVARO_VERSION_DOTS)
set(KIVARO_COPYRIGHT "Copyright (c) 2026 The Kivaro developers, MIT-Lizenz")
set(KIVARO_ICON_FILE "${PROJECT_SOURCE_DIR}/resources/kivaro-icon.ico")
set(KIVARO_MANIFEST_FILE "${PROJECT_BINARY_DIR}/packaging/kivaro.manifest")
configure_file(packaging/windows/kivaro.manifest.in "${KIVARO_MANIFEST_FILE}" @ONLY)
# MSVC's linker embeds a manifest of its own and merges a listed one into it;
# for MinGW the .rc file carries it.
if(MSVC)
    target_sources(kivaro PRIVATE "${KIVARO_MANIFEST_FILE}")
    set(KIVARO_MANIFEST_RESOURCE "")
else()
    set(KIVARO_MANIFEST_RESOURCE "1 24 \"${KIVARO_MANIFEST_FILE}\"")
endif()
configure_file(packaging/windows/kivaro.rc.in "${PROJECT_BINARY_DIR}/packaging/kivaro.rc" @ONLY)
# windres sees no change of the manifest by itself.
set_property(SOURCE "${PROJECT_BINARY_DIR}/packaging/kivaro.rc" APPEND PROPERTY
    OBJECT_DEPENDS "${KIVARO_MANIFEST_FILE}")
target_sources(kivaro PRIVATE "${PROJECT_BINARY_DIR}/packaging/kivaro.rc")

# DLLs of the libraries found as imported targets (libcurl, pugixml, OpenSSL); the
# vcpkg toolchain's X_VCPKG_APPLOCAL_DEPS_INSTALL adds the DLLs those need.
install(FILES $<TARGET_RUNTIME_DLLS:kivaro> DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The LGPL under which Qt's DLLs are passed on, and the GPL it builds on.
install(FILES
    packaging/windows/licenses/LGPL-3.0.txt
    packaging/windows/licenses/GPL-3.0.txt
    DESTINATION licenses)

# Licence files of the vcpkg libraries, for the notices.
if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    foreach(port IN ITEMS curl pugixml openssl zlib)
        set(copyright "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/share/${port}/copyright")
        if(EXISTS "${copyright}")
            install(FILES "${copyright}" DESTINATION licenses RENAME "${port}.txt")
        endif()
    endforeach()
endif()

if(MINGW AND CMAKE_CROSSCOMPILING)
    include(cmake/KivaroMingwDeploy.cmake)
    return()
endif()

# Qt's libraries, its plugins (platform, SQLite driver, image formats,
# styles), its catalogues merged into qt_de.qm and the like, and the
# compiler runtime, laid out by windeployqt.
if(Qt6_VERSION VERSION_LESS 6.5)
    message(FATAL_ERROR "The Windows packages need Qt 6.5 or newer for its deploy script")
endif()
qt_generate_deploy_app_script(
    TARGET kivaro
    OUTPUT_SCRIPT kivaro_deploy_script
    NO_UNSUPPORTED_PLATFORM_ERROR)
install(SCRIPT "${kivaro_deploy_script}")
