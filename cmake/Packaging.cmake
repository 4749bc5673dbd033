# Installation and the Debian package (cpack -G DEB, or scripts/package.sh). The program
# and the tool go to /opt/velmora/bin, so that start-up finds the installation root
# /opt/velmora from the program folder; the maintainer scripts make the group velmora and
# the folders under that root that start-up writes to.
set(VELMORA_PACKAGE_PREFIX /opt/velmora)
set(package_dir ${PROJECT_SOURCE_DIR}/packaging)
set(package_build ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS velmora-print velmora RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/config/ads.ini DESTINATION /etc/velmora)
install(FILES ${package_dir}/velmora-print.desktop DESTINATION /usr/share/applications)
install(FILES ${package_dir}/velmora-print.svg DESTINATION /usr/share/icons/hicolor/scalable/apps)
# The headless inbox watch as a systemd user service (README: hands-free use).
install(FILES ${package_dir}/velmora-watch.service DESTINATION /usr/lib/systemd/user)
file(MAKE_DIRECTORY ${package_build})
foreach(program velmora velmora-print)
    file(CREATE_LINK ${VELMORA_PACKAGE_PREFIX}/bin/${program} ${package_build}/${program} SYMBOLIC)
    install(FILES ${package_build}/${program} DESTINATION /usr/bin)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora support <support@velmora.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "E-mail print manager for transcribed medical reports")
set(CPACK_PACKAGING_INSTALL_PREFIX ${VELMORA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; what the program loads or uses without linking it
# is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "adduser, qt6-qpa-plugins, ca-certificates, fonts-dejavu-core, fonts-liberation2, fonts-crosextra-carlito, fonts-crosextra-caladea")
# The report editor checks spelling with these dictionaries and says so when they are missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups, hunspell-en-us, hunspell-en-med")
configure_file(${package_dir}/postinst.in ${package_build}/postinst @ONLY)
configure_file(${package_dir}/postrm.in ${package_build}/postrm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${package_build}/postinst ${package_build}/postrm ${package_dir}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_WARN_ON_ABSOLUTE_INSTALL_DESTINATION OFF)
include(CPack)

if(VELMORA_BUILD_TESTS)
    # The package's files and control fields, without installing it.
    add_test(NAME package_contents
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_package.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(package_contents PROPERTIES TIMEOUT 300)
endif()
