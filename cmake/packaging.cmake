# The Debian package (cpack -G DEB) of what cmake/install.cmake installs, for the prefix the
# build was configured with (-DCMAKE_INSTALL_PREFIX=/usr for a package of the distribution's
# layout): the settings are conffiles, kept over an upgrade; the service's user is made at
# install; the unit is installed but neither enabled nor started.
set(CPACK_PACKAGE_NAME pursuit-server)
set(CPACK_PACKAGE_VENDOR "Pursuit")
set(CPACK_PACKAGE_CONTACT "Pursuit operators <pursuit@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pursuit game server, bots and headless players")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# systemd-sysusers makes the user; /bin/kill reloads the service.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "systemd, procps")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "certbot")

set(sysusers_file ${CMAKE_INSTALL_PREFIX}/lib/sysusers.d/pursuit.conf)
set(debian ${CMAKE_BINARY_DIR}/debian)
file(WRITE ${debian}/conffiles
     "${CMAKE_INSTALL_FULL_SYSCONFDIR}/pursuit/server.json\n"
     "${CMAKE_INSTALL_FULL_SYSCONFDIR}/pursuit/client.json\n")
configure_file(${PROJECT_SOURCE_DIR}/contrib/debian/postinst.in ${debian}/postinst @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/contrib/debian/prerm.in ${debian}/prerm @ONLY)
file(CHMOD ${debian}/postinst ${debian}/prerm PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian}/conffiles ${debian}/postinst ${debian}/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
