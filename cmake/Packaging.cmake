# What the application installs besides its binary, and the Debian package built from it with
# `cmake --build <dir> --target package` (CPack's DEB generator).
include(GNUInstallDirs)

set(VEMKO_APP_ID com.corvanesoftware.Vemko)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VEMKO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VEMKO_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VEMKO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual page goes compressed, as Debian's are; -n keeps the package the same from build to build.
find_program(VEMKO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vemko.1.gz
                   COMMAND ${VEMKO_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/docs/vemko.1 > ${CMAKE_BINARY_DIR}/vemko.1.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/vemko.1)
add_custom_target(vemko_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/vemko.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/vemko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The translations need no files of their own: they are compiled into the binary (see src/support).

set(VEMKO_PACKAGE_MAINTAINER "Corvane Software <packages@corvanesoftware.com>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemko)
set(CPACK_PACKAGE_VENDOR "Corvane Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personalised e-mail to each member of a group over your own SMTP server")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vemko_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEMKO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vemko sends one personalised message to each recipient over the user's own
SMTP server, one message and one connection at a time. Recipients come from
a vCard address book, a person or a whole group at a time; the message is
rich text with tags such as {toName}, attachments and a web page. Addresses
already mailed are skipped when a group is queued again, so a stopped run
resumes without mailing anyone twice.")
# The shared libraries come from dpkg-shlibdeps; these are loaded at run time or read as data.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, shared-mime-info, media-types, ca-certificates")
# The password lives in the desktop's Secret Service or KWallet.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | libkf5wallet-bin | keepassxc, adwaita-icon-theme, qt6-translations-l10n")

include(CPack)
