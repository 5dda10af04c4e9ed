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
  # The installed library finds the host stand-in beside it: a host's own run path does not
  # reach the libraries that libvavezova.so.0 needs (a RUNPATH serves only the program's
  # own dependencies), and a host that calls none of the stand-in's functions does not
  # need libvavezova_host.so.0 itself (--as-needed leaves it out).
  set_target_properties(vavezova PROPERTIES INSTALL_RPATH "$ORIGIN")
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
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vavezova
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/include/qkhost
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vavezova
  FILES_MATCHING PATTERN "*.h")

set(vavezova_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vavezova)
install(EXPORT vavezovaTargets
  NAMESPACE vavezova::
  DESTINATION ${vavezova_cmake_dir})
# On Windows the config itself refuses a host of the other width, with a message that names
# the package to use (the version file's own check would only say "not accepted").
if(WIN32)
  set(vavezova_width_check ARCH_INDEPENDENT)
else()
  set(vavezova_width_check "")
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vavezovaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vavezovaConfig.cmake
  INSTALL_DESTINATION ${vavezova_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vavezovaConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ${vavezova_width_check})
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
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# Windows: what a host ships beside its program goes into bin/ with the DLLs (libcurl.dll
# and the C++ runtime they share with the host), stripped in the package (cpack, or
# `cmake --install --strip`) while the build tree's copies keep their debug information;
# beside them the licence texts of all that the DLLs carry or bring, the Xerces-C headers
# that name the exception a host may catch, the toolchain file, and the manifest that gives
# a host UTF-8 texts, with the project's LICENSE, a README.txt and an example host at the
# top. `cpack` makes a ZIP of it all, in the build folder.
if(WIN32)
  install(FILES ${VAVEZOVA_LIBCURL_DLL} ${VAVEZOVA_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(shipped_dlls "")
  foreach(dll ${VAVEZOVA_LIBCURL_DLL} ${VAVEZOVA_MINGW_RUNTIME_DLLS})
    get_filename_component(name ${dll} NAME)
    list(APPEND shipped_dlls "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}")
  endforeach()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded ${shipped_dlls} COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  install(DIRECTORY ${VAVEZOVA_BUNDLED_LICENSES_DIR}/ DESTINATION licenses)

  # xercesc::OutOfMemoryException and the headers it includes, as configured for the
  # static Xerces-C inside vavezova.dll (its configuration header defines
  # XERCES_STATIC_LIBRARY, so a host defines nothing and links no Xerces-C).
  set(oom_header ${XercesC_INCLUDE_DIR}/xercesc/util/OutOfMemoryException.hpp)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -MM -MT headers -I${XercesC_INCLUDE_DIR} -x c++ ${oom_header}
    OUTPUT_VARIABLE xerces_headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "^headers:|\\\\\n" " " xerces_headers "${xerces_headers}")
  separate_arguments(xerces_headers UNIX_COMMAND "${xerces_headers}")
  foreach(header ${xerces_headers})
    file(RELATIVE_PATH relative ${XercesC_INCLUDE_DIR} ${header})
    get_filename_component(folder ${relative} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
  endforeach()

  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-${VAVEZOVA_MINGW_ARCH}.cmake
    ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake DESTINATION toolchain)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows/utf8.manifest ${CMAKE_CURRENT_LIST_DIR}/windows/utf8.rc
    DESTINATION manifest)
  # A small host to start from: examples/host, and a response for it to send to an echo service.
  install(FILES ${PROJECT_SOURCE_DIR}/examples/host/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/host/main.cpp
    ${PROJECT_SOURCE_DIR}/examples/responses/library-catalog.xml DESTINATION example)
  # README.txt names the width's compilers and runtime DLLs (cmake/Windows.cmake).
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/USING.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_FILE_NAME vavezova-${PROJECT_VERSION}-win${VAVEZOVA_WINDOWS_WIDTH})
  # Written into the build folder whatever folder cpack runs in.
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
  include(CPack)
endif()
