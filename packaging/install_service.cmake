# Run by `cmake --install` (and by cpack): writes roadhaul-server.service for the prefix being
# installed to and installs it with the settings file. Needs RH_SERVICE_TEMPLATE,
# RH_SERVICE_DEFAULTS and RH_SERVICE_WORK (a scratch folder in the build tree).
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(unit_dir /lib/systemd/system)
  set(etc_dir /etc)
else()
  set(unit_dir "${prefix}/lib/systemd/system")
  set(etc_dir "${prefix}/etc")
endif()
set(RH_INSTALLED_BINARY "${prefix}/bin/roadhaul")
set(RH_SERVER_DEFAULTS_FILE "${etc_dir}/default/roadhaul-server")
configure_file("${RH_SERVICE_TEMPLATE}" "${RH_SERVICE_WORK}/roadhaul-server.service" @ONLY)
configure_file("${RH_SERVICE_DEFAULTS}" "${RH_SERVICE_WORK}/roadhaul-server" COPYONLY)
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE FILES "${RH_SERVICE_WORK}/roadhaul-server.service")
file(INSTALL DESTINATION "${etc_dir}/default" TYPE FILE FILES "${RH_SERVICE_WORK}/roadhaul-server")
