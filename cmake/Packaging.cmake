# The Debian package `tessaly`: Zephrin installed as a desktop program. `cmake --build --preset
# release --target package` writes build/release/tessaly_<version>_amd64.deb. Everything that
# names the version is configured from the project version.

find_program(TESSALY_RSVG_CONVERT rsvg-convert)
find_program(TESSALY_GZIP gzip)
if(NOT TESSALY_RSVG_CONVERT OR NOT TESSALY_GZIP)
    message(STATUS "Packaging: rsvg-convert (librsvg2-bin) or gzip missing; no package target")
    return()
endif()

set(pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(pkg_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_out})

# The release date of the files that carry one (SOURCE_DATE_EPOCH pins it for a reproducible build).
string(TIMESTAMP TESSALY_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TESSALY_RELEASE_RFC2822 "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${pkg_src}/org.tessaly.Zephrin.metainfo.xml.in ${pkg_out}/org.tessaly.Zephrin.metainfo.xml @ONLY)
configure_file(${pkg_src}/zephrin.1.in ${pkg_out}/zephrin.1 @ONLY)
configure_file(${pkg_src}/zephrin-backtest.1.in ${pkg_out}/zephrin-backtest.1 @ONLY)
configure_file(${pkg_src}/changelog.in ${pkg_out}/changelog @ONLY)

# The icon's bitmaps are rendered from the one drawing; the manual page and the changelog are
# compressed the way Debian wants them (-n: no name or time stamp inside).
set(icon_svg ${pkg_src}/org.tessaly.Zephrin.svg)
set(generated)
foreach(size 48 256)
    set(png ${pkg_out}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${TESSALY_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
    list(APPEND generated ${png})
endforeach()
foreach(name zephrin.1 zephrin-backtest.1 changelog)
    add_custom_command(OUTPUT ${pkg_out}/${name}.gz
        COMMAND ${TESSALY_GZIP} -9 -n -c ${pkg_out}/${name} > ${pkg_out}/${name}.gz
        DEPENDS ${pkg_out}/${name})
    list(APPEND generated ${pkg_out}/${name}.gz)
endforeach()
add_custom_target(tessaly_package_files ALL DEPENDS ${generated})

include(GNUInstallDirs)
set(share ${CMAKE_INSTALL_DATAROOTDIR})
install(TARGETS zephrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Building tessaly_package_files builds everything the package holds, programs included, so a
# package made from a tree that built only that target lacks nothing.
add_dependencies(tessaly_package_files zephrin)
# The backtest's command line: the draw store and the replay of the user's rules.
if(TARGET zephrin-backtest)
    install(TARGETS zephrin-backtest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    add_dependencies(tessaly_package_files zephrin-backtest)
    install(FILES ${pkg_out}/zephrin-backtest.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${pkg_src}/org.tessaly.Zephrin.desktop DESTINATION ${share}/applications)
install(FILES ${pkg_out}/org.tessaly.Zephrin.metainfo.xml DESTINATION ${share}/metainfo)
install(FILES ${icon_svg} DESTINATION ${share}/icons/hicolor/scalable/apps)
foreach(size 48 256)
    install(FILES ${pkg_out}/icon-${size}.png DESTINATION ${share}/icons/hicolor/${size}x${size}/apps
            RENAME org.tessaly.Zephrin.png)
endforeach()
install(FILES ${pkg_out}/zephrin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg_src}/copyright ${pkg_out}/changelog.gz DESTINATION ${share}/doc/tessaly)
# The system-wide settings; dpkg keeps an administrator's edits across upgrades (a conffile).
install(FILES ${pkg_src}/zephrin.ini DESTINATION /etc/zephrin)
file(WRITE ${pkg_out}/conffiles "/etc/zephrin/zephrin.ini\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Tessaly developers <dev@tessaly.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lottery draw follower and betting assistant (Zephrin)")
# The long description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zephrin fetches each draw of the five-digit lotteries from a draw-results
web service, keeps a history and hot and cold statistics, draws the digits
to bet, follows a stake sequence and enters the bet into the betting page in
the user's browser by synthetic clicks and key strokes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-utils: links (the draw service's page, the plan site) open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei, gnome-keyring | kwalletmanager, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg_out}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
