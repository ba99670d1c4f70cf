# The Debian package (CPack's DEB generator), made by scripts/package: the
# install tree under /usr, stripped, with the library dependencies
# dpkg-shlibdeps finds and the GL libraries the program loads at run time
# (libepoxy opens libEGL and libGL itself, so no link names them). Before the
# tree is packed, deb_tree.cmake turns it into a Debian game's (see there).
# The Maintainer field names whoever builds the package: scripts/package
# passes CPACK_DEBIAN_PACKAGE_MAINTAINER to cpack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "racing game on an installed copy of the classic Kelvrun game")
set(CPACK_PACKAGE_DESCRIPTION
    "Kelvrun is a racing game that plays the content of an installed copy of
the classic Kelvrun game: its tracks, cars, sounds, movies and menus. It
carries none of that content itself; it reads the classic game's files and
runs the races with its own simulation, renderer, menus and sound, in the
classic look or a remaster look.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1")
# The lap file dialog runs zenity.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb_tree.cmake)
set(CPACK_KELV_SOURCE_TIME "${KELV_SOURCE_TIME}")
include(CPack)
