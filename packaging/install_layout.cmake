# Run by `cmake --install` (and by cpack) before the files are installed: where they go under the
# prefix being installed to. Any prefix P gets P/bin, P/etc and P/lib/systemd/system; the system
# prefix /usr (the Debian package) follows Debian instead: /usr/games, /etc and /lib/systemd/system.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(RH_BINDIR games)
  set(RH_ETCDIR /etc)
  set(RH_UNITDIR /lib/systemd/system)
else()
  set(RH_BINDIR bin)
  set(RH_ETCDIR "${CMAKE_INSTALL_PREFIX}/etc")
  set(RH_UNITDIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()
