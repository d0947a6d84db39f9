# Installation and the Debian package.
#
# The installed program directory, PREFIX/lib/quorlane, is laid out like the
# build directory: the program and quorlane-cli, settings.xml, algorithms/
# and semirings/ with their description files, lang/ and the example
# matrices.  PREFIX/bin holds launchers that start the programs there by their
# full path.  Desktop entry, icons, AppStream metainfo and manual pages go to
# the usual places under PREFIX/share.  Every installed path is relative to
# the prefix, so DESTDIR staging works and the tree can be moved.

set(QUORLANE_INSTALL_PROGRAM_DIR lib/quorlane)
set(_generated ${CMAKE_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${_generated})

# Programs and plug-ins.
install(TARGETS quorlane quorlane-cli RUNTIME DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR})
get_target_property(_plugins plugins MANUALLY_ADDED_DEPENDENCIES)
foreach(plugin ${_plugins})
  get_target_property(suffix ${plugin} SUFFIX)
  string(SUBSTRING ${suffix} 1 -1 kind)
  # Loaded with dlopen, never executed: no execute bit.
  install(TARGETS ${plugin}
    LIBRARY DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR}/${kind}s
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES $<TARGET_FILE:${plugin}>.info DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR}/${kind}s)
endforeach()

# The installed settings: the build directory's settings.xml with the
# matrices in the user's data directory and the user's own settings file
# named, so that no user writes into the installed tree.
file(READ ${CMAKE_SOURCE_DIR}/settings.xml _settings)
string(REGEX REPLACE "(<item key=\"matrices_directory\">)[^<]*(</item>)"
       "\\1~/.local/share/quorlane/matrices\\2" _installed "${_settings}")
if(_installed STREQUAL _settings)
  message(FATAL_ERROR "settings.xml has no matrices_directory item to install")
endif()
string(REPLACE "</settings>"
       "  <item key=\"user_settings\">quorlane/settings.xml</item>\n</settings>"
       _installed "${_installed}")
file(CONFIGURE OUTPUT ${_generated}/settings.xml CONTENT "${_installed}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/settings.xml)
install(FILES ${_generated}/settings.xml DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR})

file(GLOB _languages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lang/*.xml)
install(FILES ${_languages} DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR}/lang)
file(GLOB _examples CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.matrix)
install(FILES ${_examples} DESTINATION ${QUORLANE_INSTALL_PROGRAM_DIR}/examples)

# Launchers.
foreach(QUORLANE_LAUNCHED quorlane quorlane-cli)
  set(QUORLANE_BIN_TO_PROGRAM_DIR ../${QUORLANE_INSTALL_PROGRAM_DIR})
  configure_file(${CMAKE_SOURCE_DIR}/data/launcher.sh.in ${_generated}/bin/${QUORLANE_LAUNCHED}
                 @ONLY)
  install(PROGRAMS ${_generated}/bin/${QUORLANE_LAUNCHED} DESTINATION bin)
endforeach()

# Desktop integration and documentation.
install(FILES ${CMAKE_SOURCE_DIR}/data/org.quorlane.Quorlane.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.quorlane.Quorlane.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/quorlane.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${size}/quorlane.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
# Manual pages and the package's change log are installed compressed, as
# Debian wants them; -n leaves the time stamp out so the result is the same
# on every build.
set(_compressed)
foreach(source data/quorlane.1 data/quorlane-cli.1 data/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${_generated}/${name}.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${source} > ${_generated}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} VERBATIM)
  list(APPEND _compressed ${_generated}/${name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${_compressed})
install(FILES ${_generated}/quorlane.1.gz ${_generated}/quorlane-cli.1.gz DESTINATION share/man/man1)
install(FILES ${_generated}/changelog.gz ${CMAKE_SOURCE_DIR}/data/copyright
        DESTINATION share/doc/quorlane)
# The lessons with the example matrices, and the plug-in guide with the
# example plug-ins its links point to (examples/ beside it, as in docs/).
install(FILES ${CMAKE_SOURCE_DIR}/examples/README.md DESTINATION share/doc/quorlane
        RENAME lessons.md)
install(FILES ${CMAKE_SOURCE_DIR}/docs/writing-plugins.md DESTINATION share/doc/quorlane)
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/CMakeLists.txt
              ${CMAKE_SOURCE_DIR}/docs/examples/counting.c
              ${CMAKE_SOURCE_DIR}/docs/examples/counting.semiring.info
              ${CMAKE_SOURCE_DIR}/docs/examples/fixpoint.c
              ${CMAKE_SOURCE_DIR}/docs/examples/fixpoint.algorithm.info
              ${CMAKE_SOURCE_DIR}/docs/examples/Walks.counting.matrix
        DESTINATION share/doc/quorlane/examples)

# The Debian package: quorlane_VERSION_ARCH.deb, installed under /usr, its
# library dependencies found by dpkg-shlibdeps from the installed binaries
# and plug-ins.
set(QUORLANE_MAINTAINER "Quorlane developers <quorlane@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${QUORLANE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Quorlane computes the closure A* of a square matrix over a semiring and\n\
shows every intermediate matrix of the algorithm that computes it, with\n\
the cells that changed from one step to the next highlighted. It is made\n\
for teaching graph algorithms, automata and linear algebra over\n\
semirings. Semirings and algorithms are plug-ins, and quorlane-cli\n\
computes and exports the same runs on the command line.")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "closures of matrices over semirings, step by step")
# MIT, as LICENSE says; the package carries it in its copyright file.  The
# home page is a placeholder until the project has a public one.
set(CPACK_PACKAGE_VENDOR "The Quorlane developers")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorlane.org")
include(CPack)
