# Install layout and the Debian package.
#
# <prefix>/lib/netvane/   the program folder: netvane, netvane-cli, data files, DOC/
# <prefix>/bin/           links to the two programs (the program folder is where they run from)
# <prefix>/share/         desktop entry, icon, AppStream metainfo, manual page, bash and zsh completion
set(NETVANE_APP_ID org.orvell.Netvane)
set(NETVANE_PROGRAM_DIR lib/netvane)

install(TARGETS netvane netvane-cli RUNTIME DESTINATION ${NETVANE_PROGRAM_DIR})
if(TARGET netvane-modems)
  install(TARGETS netvane-modems LIBRARY DESTINATION ${NETVANE_PROGRAM_DIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${NETVANE_PROGRAM_DIR}
        PATTERN CMakeLists.txt EXCLUDE PATTERN setup.ini EXCLUDE)

set(links ${PROJECT_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links})
foreach(program netvane netvane-cli)
  file(CREATE_LINK ../${NETVANE_PROGRAM_DIR}/${program} ${links}/${program} SYMBOLIC)
  install(FILES ${links}/${program} DESTINATION bin)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${NETVANE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/netvane.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${NETVANE_APP_ID}.svg)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${NETVANE_APP_ID}.metainfo.xml
               ${PROJECT_BINARY_DIR}/${NETVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${NETVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The manual page, written from netvane-cli --help and the README's netvane-cli section.
find_program(NETVANE_PYTHON3 python3 REQUIRED)
set(manpage ${PROJECT_BINARY_DIR}/netvane-cli.1.gz)
add_custom_command(OUTPUT ${manpage}
                   COMMAND ${NETVANE_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/gen-manpage.py --cli $<TARGET_FILE:netvane-cli>
                           --readme ${PROJECT_SOURCE_DIR}/README.md -o ${manpage}
                   DEPENDS netvane-cli ${PROJECT_SOURCE_DIR}/scripts/gen-manpage.py ${PROJECT_SOURCE_DIR}/README.md
                   COMMENT "Writing the netvane-cli manual page" VERBATIM)
add_custom_target(netvane-cli-manpage ALL DEPENDS ${manpage})
install(FILES ${manpage} DESTINATION share/man/man1)
# Shell completion: tools, options and settings keys, read from the installed program.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/netvane-cli.bash DESTINATION share/bash-completion/completions
        RENAME netvane-cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/_netvane-cli DESTINATION share/zsh/vendor-completions)

# cpack -G DEB in the build folder
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME netvane)
set(CPACK_PACKAGE_VENDOR Orvell)
set(CPACK_PACKAGE_CONTACT "Netvane maintainers <netvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network-diagnostics workbench")
set(CPACK_PACKAGE_DESCRIPTION "Scanners, single-target clients and monitors in one window, and netvane-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsmbclient, libcurl, libidn2 and libcanberra are loaded at run time, so shlibdeps does not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, libsmbclient, libcurl4, libidn2-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
