# The Debian package (cpack -G DEB): the installed files, with dependencies
# worked out by dpkg-shlibdeps from the shared libraries the program links
# (Debian package dpkg-dev).
set(CPACK_PACKAGE_NAME lumeridge-page-editor)
set(CPACK_PACKAGE_VENDOR "Kestrin SoftWare")
set(CPACK_PACKAGE_CONTACT "Kestrin SoftWare <support@kestrin-software.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for pages in the Lumeridge site markup")
set(CPACK_PACKAGE_DESCRIPTION "Lumeridge Page Editor paints the Lumeridge site's caret-delimited page
markup in colour as you type, inserts links, pictures and running lines
through small dialogs, opens and saves Windows-1251 page files, builds
multi-coloured nick codes and shows the site in a browser tab.
The interface is Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://kestrin-software.example/page-editor")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps also finds the browser's helper process, which Qt's
# WebEngine library declares. Qt's translations, the DejaVu fallback fonts
# and a Secret Service for the stored password make the program whole but are
# not needed to run it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core, gnome-keyring")

include(CPack)
