# What `cmake --install` puts under the prefix: the programs, the settings (in /etc for the
# prefix /usr), the built site when the browser build made one, the systemd unit and the
# service's user. The installed settings name the site relative to their own folder, so an
# installed tree works wherever it is unpacked.
include(GNUInstallDirs)

install(TARGETS pursuit-server pursuit-headless pursuit-bots pursuit-load pursuit-import-sqlite
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(PURSUIT_SITE_DIR ${PROJECT_SOURCE_DIR}/build-web/site CACHE PATH
    "The browser build's site (scripts/build-web) that the installation serves")
set(settings_dir ${CMAKE_INSTALL_FULL_SYSCONFDIR}/pursuit)
set(site_dir ${CMAKE_INSTALL_FULL_DATADIR}/pursuit/site)
# A service answers phones on the standard ports; ACME challenges need port 80.
file(READ ${PROJECT_SOURCE_DIR}/config/server.json settings)
string(REGEX REPLACE "\"listen\": \"[^\"]*\"" "\"listen\": \"0.0.0.0:443\"" settings "${settings}")
string(REGEX REPLACE "\"listenHttp\": \"[^\"]*\"" "\"listenHttp\": \"0.0.0.0:80\"" settings
       "${settings}")
string(REGEX REPLACE "\"listenMetrics\": \"[^\"]*\"" "\"listenMetrics\": \"127.0.0.1:9464\""
       settings "${settings}")
if(EXISTS ${PURSUIT_SITE_DIR}/index.html)
  install(DIRECTORY ${PURSUIT_SITE_DIR}/ DESTINATION ${site_dir})
  file(RELATIVE_PATH site_from_settings ${settings_dir} ${site_dir})
  string(REGEX REPLACE "\"staticDir\": \"[^\"]*\"" "\"staticDir\": \"${site_from_settings}\""
         settings "${settings}")
else()
  message(STATUS "No site in ${PURSUIT_SITE_DIR}: the installation serves no page")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/installed/server.json "${settings}")
install(FILES ${CMAKE_BINARY_DIR}/installed/server.json ${PROJECT_SOURCE_DIR}/config/client.json
        DESTINATION ${settings_dir})

configure_file(${PROJECT_SOURCE_DIR}/contrib/pursuit-server.service.in
               ${CMAKE_BINARY_DIR}/installed/pursuit-server.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/installed/pursuit-server.service
        DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/sysusers.d/pursuit.conf DESTINATION lib/sysusers.d)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/pursuit-deploy-hook
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pursuit)
