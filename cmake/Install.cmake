# Installation: the shared library and its headers (include/vavezova/), the host stand-in
# library and its headers (include/vavezova/qkhost/), the command-line tool, a CMake
# package (find_package(vavezova CONFIG REQUIRED); target vavezova::vavezova) and a
# pkg-config file (vavezova.pc).
#
# The host stand-in plays the host's own object, table and library-path libraries; a host
# that has the real ones links those instead of vavezova::host.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  # vavezova.dll and vavezova_host.dll, with import libraries libvavezova.dll.a and
  # libvavezova_host.dll.a; __declspec(dllexport) (export.h) chooses what the DLL exports.
  set_target_properties(vavezova vavezova_host PROPERTIES PREFIX "")
  set_target_properties(vavezova_host PROPERTIES EXPORT_NAME host)
else()
  set(vavezova_version_script ${CMAKE_CURRENT_LIST_DIR}/vavezova.map)
  set_target_properties(vavezova PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS ${vavezova_version_script})
  target_link_options(vavezova PRIVATE "LINKER:--version-script=${vavezova_version_script}")
  set_target_properties(vavezova_host PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME host)
endif()

install(TARGETS vavezova vavezova_host
  EXPORT vavezovaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/client/include/vavezova
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/include/qkhost
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vavezova
  FILES_MATCHING PATTERN "*.h")

set(vavezova_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vavezova)
install(EXPORT vavezovaTargets
  NAMESPACE vavezova::
  DESTINATION ${vavezova_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vavezovaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vavezovaConfig.cmake
  INSTALL_DESTINATION ${vavezova_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vavezovaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/vavezovaConfig.cmake
  ${PROJECT_BINARY_DIR}/vavezovaConfigVersion.cmake
  DESTINATION ${vavezova_cmake_dir})

# The pkg-config file finds its prefix from its own place, so that it is right for any
# `cmake --install --prefix`.
file(RELATIVE_PATH vavezova_pc_to_prefix
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vavezova.pc.in ${PROJECT_BINARY_DIR}/vavezova.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vavezova.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Windows: what a host ships beside its program goes into bin/ with the DLLs (libcurl.dll
# and the C++ runtime they share with the host), and `cpack` makes a ZIP of it all.
if(WIN32)
  install(FILES ${VAVEZOVA_LIBCURL_DLL} ${VAVEZOVA_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows/USING.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME vavezova-${PROJECT_VERSION}-win32)
  include(CPack)
endif()
