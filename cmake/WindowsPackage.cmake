# The Windows package: `cpack` in the windows tree (scripts/windows-package.sh) writes
# Tessaly-<version>-win64.zip with Zephrin.exe, Orvane.exe, the Windows zephrin.ini and
# README.txt (Chinese and English) in one folder. Orvane is built by the installer preset
# (i686, a tree of its own); TESSALY_ORVANE_EXE names the program the package takes, and
# packaging fails when it is not there.
set(TESSALY_ORVANE_EXE ${PROJECT_SOURCE_DIR}/build/installer/src/installer/Orvane.exe
    CACHE FILEPATH "Orvane.exe (installer preset) for the Windows package")

set(win_pkg_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${win_pkg_out})
# Notepad and every other Windows editor read the texts as UTF-8 with CR LF line ends.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${win_pkg_out}/README.txt @ONLY
               NEWLINE_STYLE CRLF)
# The Windows sample: its comments name the Windows places and the system's trust store.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/zephrin.ini ${win_pkg_out}/zephrin.ini COPYONLY)
file(READ ${win_pkg_out}/zephrin.ini shipped_ini)
string(REPLACE "\r\n" "\n" shipped_ini "${shipped_ini}")
string(REPLACE "\n" "\r\n" shipped_ini "${shipped_ini}")
file(WRITE ${win_pkg_out}/zephrin.ini "${shipped_ini}")

install(TARGETS zephrin_win32 RUNTIME DESTINATION .)
install(PROGRAMS ${TESSALY_ORVANE_EXE} DESTINATION .)
install(FILES ${win_pkg_out}/zephrin.ini ${win_pkg_out}/README.txt DESTINATION .)

# The package takes what the windows preset built (scripts/windows-package.sh builds it first),
# not everything the tree could build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tessaly-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
