# The Debian package, in the form Debian's own checker (lintian) accepts: stripped programs, the
# copyright and changelog under share/doc, an extended description, versioned dependencies.
set(TAPEFRONT_MAINTAINER "tapefront developers <tapefront@example.org>" CACHE STRING
    "Maintainer of the Debian package and its changelog entries, as Name <address>")
set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)

# The copyright file in Debian's machine-readable form, its licence text taken from LICENSE: the
# MIT licence of that file is the one Debian names Expat.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
set(TAPEFRONT_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n\n" "" license "${license}")
string(STRIP "${license}" license)
# Continuation lines start with a blank, and an empty line is written as " .".
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " TAPEFRONT_LICENSE_TEXT " ${license}")
set(debian_out ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${debian_dir}/copyright.in ${debian_out}/copyright @ONLY)

# The changelog kept with the sources, signed by the maintainer, compressed as Debian wants it.
configure_file(${debian_dir}/changelog ${debian_out}/changelog @ONLY)
add_custom_command(OUTPUT ${debian_out}/changelog.gz
                   COMMAND gzip -9nc ${debian_out}/changelog > ${debian_out}/changelog.gz
                   DEPENDS ${debian_out}/changelog)
add_custom_target(debian_changelog ALL DEPENDS ${debian_out}/changelog.gz)
install(FILES ${debian_out}/copyright ${debian_out}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tapefront)
set(CPACK_PACKAGE_CONTACT "${TAPEFRONT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen front end for the TAPE.EXE tape backup program")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${debian_dir}/description)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)  # only the packed copies: the build tree keeps its symbols
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # depends on the ncurses and C libraries it links
# The companion TAPE.EXE writes the tape with GNU tar (--sort, the newest option it gives, came
# with 1.28), reads the disk with mtools and moves tapes with mt.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tar (>= 1.28)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mtools, mt-st")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
