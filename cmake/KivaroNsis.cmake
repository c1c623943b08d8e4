# The Windows installer. Its shortcuts start Kivaro in the user's own
# %APPDATA%\Kivaro, so that Kivaro.db, which lives in the working folder,
# is written where the user may write and never under Program Files.
#
# NSIS takes a shortcut's working folder from the output path at the time
# the shortcut is made. The installer runs elevated and for all users, so
# the shell folders are switched to the installing user for the working
# folder and the shortcuts, and back afterwards for the registry entries
# and the uninstaller link that the CPack template writes next.
set(CPACK_NSIS_PACKAGE_NAME "Kivaro")
set(CPACK_NSIS_DISPLAY_NAME "Kivaro ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/kivaro-icon.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/kivaro-icon.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME [[bin\kivaro.exe]])
set(CPACK_NSIS_URL_INFO_ABOUT "${KIVARO_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${KIVARO_PACKAGE_MAINTAINER}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Cross-built on Debian, the installer is a 64-bit program like Kivaro: Wine
# without its 32-bit half, which tries it, runs no other.
if(CMAKE_CROSSCOMPILING)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
endif()

set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  SetShellVarContext current
  CreateDirectory "$APPDATA\Kivaro"
  CreateDirectory "$SMPROGRAMS\$STARTMENU_FOLDER"
  SetOutPath "$APPDATA\Kivaro"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Kivaro.lnk" "$INSTDIR\bin\kivaro.exe" "" "$INSTDIR\bin\kivaro.exe" 0
  CreateShortCut "$DESKTOP\Kivaro.lnk" "$INSTDIR\bin\kivaro.exe" "" "$INSTDIR\bin\kivaro.exe" 0
  SetOutPath "$INSTDIR"
  StrCmp $SV_ALLUSERS "AllUsers" 0 +2
    SetShellVarContext all
]])
# The user's data folder stays: it holds the user's login.
set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  SetShellVarContext current
  Delete "$SMPROGRAMS\$MUI_TEMP\Kivaro.lnk"
  Delete "$DESKTOP\Kivaro.lnk"
  RMDir "$SMPROGRAMS\$MUI_TEMP"
  SetShellVarContext all
]])
