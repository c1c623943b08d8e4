# Packages made by CPack from the install tree: a Debian package on Linux,
# a ZIP and an NSIS installer on Windows.
set(KIVARO_PACKAGE_MAINTAINER "Kivaro developers <info@kivaro-app.de>"
    CACHE STRING "Maintainer named in the packages")

# Values reach CPack exactly as written here (backslashes of NSIS paths too).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME "kivaro")
set(CPACK_PACKAGE_VENDOR "Kivaro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KIVARO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KIVARO_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch and read the smart-home devices of a home router")
set(CPACK_PACKAGE_DESCRIPTION
    "Kivaro logs into the local web interface of a home router with DECT
smart-home devices and builds its menus from the router's devices and
templates. It switches sockets and lamps, reads temperatures, battery
levels and alarm states, sets a thermostat's target or a lamp's
brightness with a slider and applies templates. Its texts are German.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kivaro")
set(CPACK_STRIP_FILES ON)

# Debian package.
set(CPACK_DEBIAN_PACKAGE_NAME "kivaro")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIVARO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins or read as files at run time, so dpkg-shlibdeps cannot
# see them: the SQLite driver of the settings database, and Qt's German
# texts for the buttons of message boxes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

if(WIN32)
    set(CPACK_GENERATOR "ZIP;NSIS")
    include(cmake/KivaroNsis.cmake)
else()
    set(CPACK_GENERATOR "DEB")
endif()

include(CPack)
