# The Debian package: `cpack` in the build directory makes
# pendrok_<version>_<architecture>.deb. It installs into /usr: the window
# program and pendrok-cli in bin, beside them the two launcher jars they run
# (cmake/JavaTools.cmake), the desktop entry and the application icon.
#
# The program directory /usr/bin cannot be written by its users, so an
# installed Pendrok keeps its keystore in the user's data directory.
#
# Dependencies: the shared libraries the programs link (Qt 6, ICU, the C++
# run-time) are found by dpkg-shlibdeps; the rest are what the programs run
# with: Qt's platform plugins, a Java runtime, apktool (with the
# Android framework resources it depends on), apksigner, and a font that
# covers Simplified Chinese, without which the window does not start.
if(WIN32)
  return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/pendrok.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/pendrok.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendrok)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Pendrok developers <pendrok@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-brands and re-targets the game's Android client")
set(CPACK_PACKAGE_DESCRIPTION
  "Pendrok unpacks the game's Android client with apktool, shows and changes its\n\
settings (name, package, update servers, addresses, version, SDK domain,\n\
icon, background, login video), repacks it and signs it with apksigner.\n\
pendrok-cli runs the same steps without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, default-jre-headless | java11-runtime-headless, apktool, apksigner, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
