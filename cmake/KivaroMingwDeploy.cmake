# Windows, cross-built with MinGW-w64 against the SDK of scripts/windows-sdk:
# Qt 6.4 has no windeployqt there, so the install tree gets what kivaro.exe
# loads laid out as windeployqt would: Qt's plugins in their folders, Qt's
# German catalogue, and every DLL that the program and the plugins import,
# followed with objdump, from Qt, the SDK's libraries and the compiler's
# runtime. Windows' own DLLs stay out.

set(kivaro_plugins
    platforms Qt6::QWindowsIntegrationPlugin
    styles Qt6::QWindowsVistaStylePlugin
    sqldrivers Qt6::QSQLiteDriverPlugin
    imageformats Qt6::QGifPlugin
    imageformats Qt6::QICOPlugin
    imageformats Qt6::QJpegPlugin)
set(kivaro_plugin_files "")
while(kivaro_plugins)
    list(POP_FRONT kivaro_plugins folder plugin)
    install(FILES "$<TARGET_FILE:${plugin}>" DESTINATION "${CMAKE_INSTALL_BINDIR}/${folder}")
    list(APPEND kivaro_plugin_files "$<TARGET_FILE:${plugin}>")
endwhile()

# Qt's deployment merges the catalogues of the Qt modules a program uses into
# qt_de.qm; all of Kivaro's modules are in qtbase's catalogue.
install(FILES "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}/qtbase_de.qm"
    DESTINATION "${CMAKE_INSTALL_BINDIR}/translations" RENAME qt_de.qm)

set(kivaro_dll_folders "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${KIVARO_WINDOWS_SDK}/bin")
foreach(runtime IN ITEMS libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(runtime_folder "${runtime_path}" DIRECTORY)
    list(APPEND kivaro_dll_folders "${runtime_folder}")
endforeach()

install(CODE "
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")
    set(kivaro_dll_folders \"${kivaro_dll_folders}\")
    set(kivaro_plugin_files \"${kivaro_plugin_files}\")
    set(kivaro_bin \"${CMAKE_INSTALL_BINDIR}\")
    set(kivaro_strip \"${CMAKE_STRIP}\")
")
install(CODE [[
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES "$<TARGET_FILE:kivaro>"
        MODULES ${kivaro_plugin_files}
        DIRECTORIES ${kivaro_dll_folders}
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        RESOLVED_DEPENDENCIES_VAR kivaro_dlls
        UNRESOLVED_DEPENDENCIES_VAR kivaro_system_dlls)
    message(STATUS "Windows' own DLLs, not deployed: ${kivaro_system_dlls}")
    file(INSTALL ${kivaro_dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}/${kivaro_bin}")
    # Stripped as the packages strip kivaro.exe: the DLLs come with symbols.
    if(CMAKE_INSTALL_DO_STRIP)
        file(GLOB_RECURSE kivaro_deployed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${kivaro_bin}/*.dll")
        foreach(dll IN LISTS kivaro_deployed)
            execute_process(COMMAND "${kivaro_strip}" --strip-unneeded "${dll}"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
]])

# The licences of the SDK's libraries and of the compiler's runtime.
file(GLOB kivaro_sdk_licences "${KIVARO_WINDOWS_SDK}/licenses/*.txt")
install(FILES ${kivaro_sdk_licences} DESTINATION licenses)
