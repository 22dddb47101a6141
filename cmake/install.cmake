# Installing and packaging.
#   Linux:   `cmake --install` puts libreviru32.so, reviru32.h, a pkg-config
#            file and a CMake package (find_package(reviru32) gives the
#            imported target reviru32::reviru32) under the prefix, for hosts
#            that link the module. The module keeps finding its profile beside
#            its own file, wherever the prefix is.
#   Windows: the `package` target makes one zip of REVIRU32.DLL, reviru.exe,
#            reviru32.h and a README, laid out as a user unpacks it: the
#            program beside the DLL that it loads.
if(WIN32)
  install(FILES $<TARGET_FILE:reviru32> $<TARGET_FILE:reviru> ${PROJECT_SOURCE_DIR}/include/reviru32.h
          DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/zip-README.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME reviru32-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
install(TARGETS reviru32 EXPORT reviru32Targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/reviru32.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(reviru_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/reviru32)
install(EXPORT reviru32Targets NAMESPACE reviru32:: DESTINATION ${reviru_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/reviru32Config.cmake.in
                              ${PROJECT_BINARY_DIR}/reviru32Config.cmake
                              INSTALL_DESTINATION ${reviru_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/reviru32ConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/reviru32Config.cmake
              ${PROJECT_BINARY_DIR}/reviru32ConfigVersion.cmake
        DESTINATION ${reviru_cmake_dir})

# The pkg-config file names its prefix relative to itself, so that a tree
# installed with `cmake --install --prefix DIR` (or moved) stays usable.
file(RELATIVE_PATH reviru_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" reviru_pc_to_prefix "${reviru_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/reviru32.pc.in ${PROJECT_BINARY_DIR}/reviru32.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/reviru32.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
