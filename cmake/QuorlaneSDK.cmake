# The kit for writing plug-ins outside this tree, installed as the component
# "Development": the interface header under include/quorlane, a pkg-config
# file and a CMake package whose function builds a plug-in the way the
# program's own are built.  All three are architecture-independent.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUORLANE_SDK_CMAKE_DIR ${CMAKE_INSTALL_DATADIR}/cmake/QuorlanePlugin)
set(QUORLANE_SDK_BINARY_DIR ${CMAKE_BINARY_DIR}/sdk)

install(FILES ${CMAKE_SOURCE_DIR}/plugin-interface/quorlane-plugin.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorlane COMPONENT Development)

configure_file(${CMAKE_SOURCE_DIR}/cmake/quorlane-plugin.pc.in
               ${QUORLANE_SDK_BINARY_DIR}/quorlane-plugin.pc @ONLY)
install(FILES ${QUORLANE_SDK_BINARY_DIR}/quorlane-plugin.pc
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig COMPONENT Development)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuorlanePluginConfig.cmake.in
  ${QUORLANE_SDK_BINARY_DIR}/QuorlanePluginConfig.cmake
  INSTALL_DESTINATION ${QUORLANE_SDK_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${QUORLANE_SDK_BINARY_DIR}/QuorlanePluginConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${QUORLANE_SDK_BINARY_DIR}/QuorlanePluginConfig.cmake
              ${QUORLANE_SDK_BINARY_DIR}/QuorlanePluginConfigVersion.cmake
        DESTINATION ${QUORLANE_SDK_CMAKE_DIR} COMPONENT Development)
