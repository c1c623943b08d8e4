# Read by cpack each time it runs, so that signing follows the environment of
# that run: makensis then signs the uninstaller and the installer with
# KivaroSign.cmake as it writes them.
if(CPACK_GENERATOR STREQUAL "NSIS" AND DEFINED ENV{KIVARO_SIGN_CERT})
    set(sign_command
        "\"${CPACK_KIVARO_CMAKE_COMMAND}\" \"-DKIVARO_SIGN_FILE=%1\" -P \"${CPACK_KIVARO_SIGN_SCRIPT}\"")
    set(CPACK_KIVARO_NSIS_SIGNING "!uninstfinalize '${sign_command}' = 0\n!finalize '${sign_command}' = 0")
endif()
