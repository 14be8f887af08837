# The Debian package (scripts/debian/package): what the package adds to the installation,
# the installation's layout, and CPack's DEB generator.
#
# The control files are installed with the programs, whichever are built (the
# command-line program alone too). With TRANSFORMACJA_PACKAGE on, they are installed as
# configuration files in /etc/transformacja, where the menu entry starts the window, and the Debian
# changelog and copyright go to /usr/share/doc/transformacja. Without it a plain
# `cmake --install --prefix PREFIX` puts them in PREFIX/share/transformacja.

include(GNUInstallDirs)

option(TRANSFORMACJA_PACKAGE "Lay out the installation as the Debian package (scripts/debian/package)" OFF)
# The default lives here and not in the cache, so that a build folder made before a
# change of it follows the change.
set(TRANSFORMACJA_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer field of the Debian package, name <address> (empty: the office's)")
# The office that makes the tool: the packages' vendor, the Windows programs' company.
set(TRANSFORMACJA_VENDOR "DEDIzU w Velmarze")
set(transformacja_maintainer "${TRANSFORMACJA_VENDOR} <dedizu@velmar.invalid>")
if(TRANSFORMACJA_PACKAGE_MAINTAINER)
  set(transformacja_maintainer "${TRANSFORMACJA_PACKAGE_MAINTAINER}")
endif()

# Where the installed menu entry starts the window and where the control files go. An
# absolute path is used as it stands; a relative one is taken under the prefix given at
# install time.
if(TRANSFORMACJA_PACKAGE)
  set(TRANSFORMACJA_CONTROL_DIR "/etc/transformacja")
else()
  set(TRANSFORMACJA_CONTROL_DIR "${CMAKE_INSTALL_DATADIR}/transformacja")
endif()

# Where the command-line program seeks the control files when the current directory
# holds none (src/cli/control_folder.h): an absolute folder as it stands, a relative one
# from the program's own folder. On Windows the zips and the MSI put them beside the
# programs.
if(WIN32)
  set(TRANSFORMACJA_INSTALLED_CONTROL_DIR ".")
elseif(IS_ABSOLUTE "${TRANSFORMACJA_CONTROL_DIR}")
  set(TRANSFORMACJA_INSTALLED_CONTROL_DIR "${TRANSFORMACJA_CONTROL_DIR}")
else()
  file(RELATIVE_PATH TRANSFORMACJA_INSTALLED_CONTROL_DIR "/prefix/${CMAKE_INSTALL_BINDIR}"
       "/prefix/${TRANSFORMACJA_CONTROL_DIR}")
endif()

# The package declares the control files configuration files (packaging/conffiles.in)
# and cannot be built without them; a plain installation may leave them to the office.
if(TRANSFORMACJA_PACKAGE)
  set(transformacja_control_files_optional)
else()
  set(transformacja_control_files_optional OPTIONAL)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/data/dost65.bin" "${PROJECT_SOURCE_DIR}/data/dost20.bin"
        DESTINATION "${TRANSFORMACJA_CONTROL_DIR}" ${transformacja_control_files_optional})

# The rest is the Debian package's and a Linux installation's: manual pages, the
# AppStream entry, the Debian changelog and copyright, and CPack's DEB generator.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(transformacja_packaging_dir "${PROJECT_SOURCE_DIR}/packaging")
set(transformacja_app_id "pl.powiat.velmarski.transformacja")

# The package's version is the newest entry of packaging/changelog; its upstream part
# must be the project's version, and the AppStream entry and the manual pages must name
# that release, so that a version raised in one place and not the others stops the
# build here.
file(STRINGS "${transformacja_packaging_dir}/changelog" transformacja_changelog_head LIMIT_COUNT 1)
if(NOT transformacja_changelog_head MATCHES "^transformacja \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not 'transformacja (VERSION-REVISION) ...'")
endif()
set(transformacja_debian_upstream "${CMAKE_MATCH_1}")
set(transformacja_debian_revision "${CMAKE_MATCH_2}")
if(NOT transformacja_debian_upstream STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog names version ${transformacja_debian_upstream}, "
                      "the project is ${PROJECT_VERSION}: add a changelog entry")
endif()
file(READ "${transformacja_packaging_dir}/${transformacja_app_id}.metainfo.xml" transformacja_metainfo)
if(NOT transformacja_metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/${transformacja_app_id}.metainfo.xml has no release ${PROJECT_VERSION}")
endif()
foreach(page IN ITEMS transformacja.1 transformacja-cli.1 pl/transformacja.1 pl/transformacja-cli.1)
  file(STRINGS "${transformacja_packaging_dir}/${page}" transformacja_page_title REGEX "^\\.TH ")
  if(NOT transformacja_page_title MATCHES "\"transformacja ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "packaging/${page}: the .TH line does not name transformacja ${PROJECT_VERSION}")
  endif()
endforeach()

# Manual pages and the Debian changelog are installed compressed with gzip -9n (no name
# or time stamp inside), as Debian expects.
find_program(TRANSFORMACJA_GZIP gzip REQUIRED)
function(transformacja_gzip_file source compressed)
  add_custom_command(OUTPUT "${compressed}"
    COMMAND "${TRANSFORMACJA_GZIP}" -9n -c "${source}" > "${compressed}"
    DEPENDS "${source}" VERBATIM)
endfunction()

set(transformacja_man_pages transformacja-cli.1)
if(TRANSFORMACJA_GUI)
  list(APPEND transformacja_man_pages transformacja.1)
endif()
set(transformacja_compressed_docs)
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/packaging/pl")
# The English pages, and beside them the Polish ones (packaging/pl/, man -L pl).
foreach(language IN ITEMS "" pl)
  foreach(page IN LISTS transformacja_man_pages)
    if(language)
      set(page "${language}/${page}")
    endif()
    transformacja_gzip_file("${transformacja_packaging_dir}/${page}" "${PROJECT_BINARY_DIR}/packaging/${page}.gz")
    list(APPEND transformacja_compressed_docs "${PROJECT_BINARY_DIR}/packaging/${page}.gz")
    install(FILES "${PROJECT_BINARY_DIR}/packaging/${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/${language}/man1")
  endforeach()
endforeach()

if(TRANSFORMACJA_GUI)
  install(FILES "${transformacja_packaging_dir}/${transformacja_app_id}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()

# The sample point lists, to try the tool on (copied first: the result is written beside
# the list).
install(FILES "${PROJECT_SOURCE_DIR}/data/punkty_1965.txt" "${PROJECT_SOURCE_DIR}/data/punkty_2000.txt"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")

if(TRANSFORMACJA_PACKAGE)
  transformacja_gzip_file("${transformacja_packaging_dir}/changelog" "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz")
  list(APPEND transformacja_compressed_docs "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz")
  install(FILES "${transformacja_packaging_dir}/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz"
          DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
add_custom_target(transformacja_compressed_docs ALL DEPENDS ${transformacja_compressed_docs})

# The DEB generator. Dependencies are computed from the binaries by dpkg-shlibdeps;
# the control files are declared configuration files, so that dpkg keeps an office's
# own across upgrades and removes them only when the package is purged.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME transformacja)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${TRANSFORMACJA_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${transformacja_maintainer}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The installation runs with the real prefix under a staging DESTDIR, so that the menu
# entry written at install time names /usr/bin/transformacja and not the staging copy.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${transformacja_debian_revision}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${transformacja_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the package holds: a package built without the window holds the command-line
# program alone.
if(TRANSFORMACJA_GUI)
  set(transformacja_package_contents
"The package holds the desktop program transformacja, the command-line
program transformacja-cli for scripts and batch work, and sample control
files in /etc/transformacja, which an office replaces with its own.")
else()
  set(transformacja_package_contents
"The package holds the command-line program transformacja-cli for scripts
and batch work, and sample control files in /etc/transformacja, which an
office replaces with its own.")
endif()
# Qt's own texts (the file dialog's buttons and columns) in Polish: the window loads
# Debian's catalogue, which no library dependency brings in.
if(TRANSFORMACJA_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-translations-l10n)
endif()
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"converts point lists between the 1965 and 2000 coordinate systems
Transformacja converts lists of surveyed points (one point a line: its
number, x, y and an optional description) between the Polish plane
coordinate systems 1965 and 2000 (zone 8) for the surveying documentation
office of powiat velmarski: a fixed conformal polynomial for each direction
plus a local correction from 10121 control points. The result is written
beside the input as wynik_2000.txt or wynik_1965.txt.
.
${transformacja_package_contents}")
configure_file("${transformacja_packaging_dir}/conffiles.in" "${PROJECT_BINARY_DIR}/packaging/conffiles" @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_BINARY_DIR}/packaging/conffiles")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
