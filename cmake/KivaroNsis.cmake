# The Windows installer, from the project's own NSIS template
# (packaging/windows/NSIS.template.in): per user or for all users, a choice
# of the desktop shortcut, "Kivaro starten" on the finish page.
set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging/windows")
set(CPACK_NSIS_PACKAGE_NAME "Kivaro")
set(CPACK_NSIS_DISPLAY_NAME "Kivaro ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/kivaro-icon.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/kivaro-icon.ico")
set(CPACK_NSIS_URL_INFO_ABOUT "${KIVARO_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${KIVARO_PACKAGE_MAINTAINER}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# For the installer's version resource, which wants four numbers.
string(REPLACE "," "." CPACK_KIVARO_VERSION_QUAD "${KIVARO_VERSION_COMMAS}")
set(CPACK_KIVARO_COPYRIGHT "${KIVARO_COPYRIGHT}")
# Cross-built on Debian, the installer is a 64-bit program like Kivaro: Wine
# without its 32-bit half, which tries it, runs no other.
if(CMAKE_CROSSCOMPILING)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
endif()

# Signing with osslsigncode when a certificate is given (KivaroSign.cmake):
# kivaro.exe after CPack has stripped it, the uninstaller and the installer
# as makensis writes them.
set(CPACK_KIVARO_SIGN_SCRIPT "${PROJECT_SOURCE_DIR}/cmake/KivaroSign.cmake")
set(CPACK_KIVARO_CMAKE_COMMAND "${CMAKE_COMMAND}")
set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_KIVARO_SIGN_SCRIPT}")
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/KivaroCPackOptions.cmake")
