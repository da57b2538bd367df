# Run by `cmake --install` (and by cpack) after install_layout.cmake: writes roadhaul-server.service
# for the prefix being installed to and installs it with its settings file. Needs
# RH_SERVICE_TEMPLATE, RH_SERVICE_DEFAULTS and RH_SERVICE_WORK (a scratch folder in the build tree).
set(RH_INSTALLED_BINARY "${CMAKE_INSTALL_PREFIX}/${RH_BINDIR}/roadhaul")
set(RH_SERVER_DEFAULTS_FILE "${RH_ETCDIR}/default/roadhaul-server")
configure_file("${RH_SERVICE_TEMPLATE}" "${RH_SERVICE_WORK}/roadhaul-server.service" @ONLY)
configure_file("${RH_SERVICE_DEFAULTS}" "${RH_SERVICE_WORK}/roadhaul-server" COPYONLY)
file(INSTALL DESTINATION "${RH_UNITDIR}" TYPE FILE FILES "${RH_SERVICE_WORK}/roadhaul-server.service")
file(INSTALL DESTINATION "${RH_ETCDIR}/default" TYPE FILE FILES "${RH_SERVICE_WORK}/roadhaul-server")
