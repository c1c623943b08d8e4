# Install rules: `cmake --install` lays out Kivaro in the GNU directories
# (Linux) or in one folder (Windows); the packages are made from that tree.
include(GNUInstallDirs)

install(TARGETS kivaro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

if(WIN32)
    set(KIVARO_INSTALL_DOCDIR ".")
    install(FILES LICENSE README.md DESTINATION "${KIVARO_INSTALL_DOCDIR}")
else()
    # The package is called kivaro, whatever the project's name. The licence
    # goes into Debian's copyright file below. Its README is the users' one:
    # setting Kivaro up and where its files are, not how it is built.
    set(KIVARO_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kivaro")
    # The users' texts are German as the program is; the English ones stay beside them.
    install(FILES packaging/linux/README.md packaging/linux/LIESMICH.md
        DESTINATION "${KIVARO_INSTALL_DOCDIR}")
endif()
install(FILES THIRD-PARTY-NOTICES.md DESTINATION "${KIVARO_INSTALL_DOCDIR}")

if(UNIX AND NOT APPLE)
    # Debian's hardening: the dynamic links are resolved at start and their
    # table is made read-only.
    target_link_options(kivaro PRIVATE "LINKER:-z,relro,-z,now")

    # The date of the release VERSION names, as in packaging/debian/changelog.
    set(KIVARO_RELEASE_DATE "2026-12-18")
    set(KIVARO_SCREENSHOT_URL "${KIVARO_HOMEPAGE_URL}screenshots/main-window.png")
    set(packaging_out "${PROJECT_BINARY_DIR}/packaging")

    configure_file(packaging/linux/kivaro.desktop.in
        "${packaging_out}/${KIVARO_APP_ID}.desktop" @ONLY)
    install(FILES "${packaging_out}/${KIVARO_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")

    configure_file(packaging/linux/kivaro.metainfo.xml.in
        "${packaging_out}/${KIVARO_APP_ID}.metainfo.xml" @ONLY)
    install(FILES "${packaging_out}/${KIVARO_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

    foreach(size IN ITEMS 16 32 48 64 128 256)
        install(FILES "resources/icons/kivaro-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${KIVARO_APP_ID}.png")
    endforeach()
    install(FILES resources/kivaro-icon.svg
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps"
        RENAME "${KIVARO_APP_ID}.svg")

    # Debian wants the copyright file under this name and the changelog
    # and the manual page compressed for good (-9), without a time stamp (-n).
    file(READ LICENSE KIVARO_LICENSE_TEXT)
    configure_file(packaging/debian/copyright.in "${packaging_out}/copyright" @ONLY)
    install(FILES "${packaging_out}/copyright" DESTINATION "${KIVARO_INSTALL_DOCDIR}")

    file(STRINGS packaging/debian/changelog changelog_head LIMIT_COUNT 1)
    if(NOT changelog_head MATCHES "^kivaro \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR
            "packaging/debian/changelog has no entry for version ${PROJECT_VERSION} at its top")
    endif()

    find_program(KIVARO_GZIP gzip REQUIRED)
    foreach(document IN ITEMS debian/changelog linux/kivaro.1 linux/kivaro.de.1)
        get_filename_component(name "${document}" NAME)
        add_custom_command(OUTPUT "${packaging_out}/${name}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy
                "${PROJECT_SOURCE_DIR}/packaging/${document}" "${packaging_out}/${name}"
            COMMAND "${KIVARO_GZIP}" -9nf "${packaging_out}/${name}"
            DEPENDS "${PROJECT_SOURCE_DIR}/packaging/${document}"
            VERBATIM)
        list(APPEND compressed_documents "${packaging_out}/${name}.gz")
    endforeach()
    add_custom_target(kivaro_documents ALL DEPENDS ${compressed_documents})
    install(FILES "${packaging_out}/changelog.gz" DESTINATION "${KIVARO_INSTALL_DOCDIR}")
    install(FILES "${packaging_out}/kivaro.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    install(FILES "${packaging_out}/kivaro.de.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/de/man1"
        RENAME kivaro.1.gz)
endif()
