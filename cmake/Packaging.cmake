# Debian packages through CPack (`cpack -G DEB` in the build folder):
#   scallop-server: the server, its HTTP files, a systemd unit, a system user made in postinst and
#                   its configuration (/etc/scallop-server/scallop-server.conf, a conffile);
#   scallop-toss:   the desktop runner with its assets, a desktop entry and an icon.
set(st_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(st_package_version 1.0.0)

# Documentation every Debian package carries, and the programs' manual pages.
set(st_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9 -n -c ${st_packaging}/changelog OUTPUT_FILE ${st_changelog})
foreach(page server/scallop-server.1 game/scallop-toss.6)
  get_filename_component(page_name ${page} NAME)
  execute_process(COMMAND gzip -9 -n -c ${st_packaging}/${page}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/${page_name}.gz)
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/scallop-server/scallop-server.conf\n")

if(TARGET scallop-server)
  install(TARGETS scallop-server RUNTIME DESTINATION bin COMPONENT server)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/server/ DESTINATION share/scallop-server/files
          COMPONENT server)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/scallop-server.1.gz DESTINATION share/man/man1
          COMPONENT server)
  install(FILES ${st_packaging}/server/scallop-server.conf DESTINATION /etc/scallop-server
          COMPONENT server)
  install(FILES ${st_packaging}/server/scallop-server.service DESTINATION /lib/systemd/system
          COMPONENT server)
  install(FILES ${st_packaging}/copyright ${st_changelog} DESTINATION share/doc/scallop-server
          COMPONENT server)
endif()

if(TARGET scallop-toss)
  # Debian keeps games in /usr/games; the runner finds its assets from there (../share).
  install(TARGETS scallop-toss RUNTIME DESTINATION games COMPONENT game)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/scallop-toss/assets
          COMPONENT game PATTERN README.md EXCLUDE)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/scallop-toss.6.gz DESTINATION share/man/man6
          COMPONENT game)
  install(FILES ${st_packaging}/game/scallop-toss.desktop DESTINATION share/applications
          COMPONENT game)
  install(FILES ${st_packaging}/game/scallop-toss.png
          DESTINATION share/icons/hicolor/128x128/apps COMPONENT game)
  install(FILES ${st_packaging}/copyright ${st_changelog} DESTINATION share/doc/scallop-toss
          COMPONENT game)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scallop-toss)
set(CPACK_PACKAGE_VERSION ${st_package_version})
set(CPACK_PACKAGE_VENDOR "Scallop Toss developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Scallop Toss developers <maintainers@example.com>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME scallop-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${st_packaging}/server/postinst ${st_packaging}/server/prerm ${st_packaging}/server/postrm
    ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "reference game server of Scallop Toss\n\
The server players of Scallop Toss connect to: the framed TCP game protocol\n\
(accounts, avatars, scores, rankings, supports) and plain HTTP for the ad\n\
settings and app lists, with its state in SQLite. Runs as the systemd service\n\
scallop-server under a system user of its own.")

set(CPACK_DEBIAN_GAME_PACKAGE_NAME scallop-toss)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "casual game: flick scallops at sea otters\n\
On a sea background the player pulls back a scallop and flicks it towards sea\n\
otters swimming in the distance; items change the throw, rounds earn\n\
experience, levels and badges, and an online ranking compares scores. This is\n\
the desktop edition, with a game server started on loopback.")

include(CPack)
