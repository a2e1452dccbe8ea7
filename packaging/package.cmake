# The Debian package, built by scripts/package.sh from a release build
# configured for /usr. Qt's libraries come from dpkg-shlibdeps; what the
# program loads at run time without linking it is listed by name.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spooltab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "spooltab")
set(CPACK_PACKAGE_CONTACT "spooltab <spooltab@spooltab.it>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tabella di conversione dei caratteri dai file di spool")
set(CPACK_PACKAGE_DESCRIPTION
    "Costruisce la tabella di conversione dei caratteri (CvTable) dai file di spool delle stampanti:\n"
    "mostra l'intestazione e il testo di ogni spool, una pagina alla volta, e aggiunge alla tabella\n"
    "il carattere scelto.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SPOOLTAB_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window system's plugin (xcb), the fonts the grid and the window ask
# for (Courier New and Arial resolve to Liberation; Symbola draws the
# control pictures) and Qt's own texts in Italian.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-symbola, qt6-translations-l10n")
include(CPack)
