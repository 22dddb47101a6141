# Installing and packaging.
#   Linux:   `cmake --install` puts libreviru32.so, reviru32.h, a pkg-config
#            file and a CMake package (find_package(reviru32) gives the
#            imported target reviru32::reviru32) under the prefix, for hosts
#            that link the module. The module keeps finding its profile beside
#            its own file, wherever the prefix is.
#   Windows: the `package` target makes one zip of REVIRU32.DLL, reviru.exe,
#            reviru32.h, a README and libdeflate's licence, laid out as a user unpacks it: the
#            program beside the DLL that it loads. What ships carries no
#            symbols and no debug sections: they lie in a .debug file beside
#            each in the build, which the shipped file names in its
#            .gnu_debuglink section (with a checksum), so that a debugger or
#            a crash report over a user's copy finds them.
if(WIN32)
  # The DLL is stripped after every link, so that every test loads the DLL
  # that ships; the host program keeps its debug information in the build,
  # and the zip takes a stripped copy.
  set(built_dll $<TARGET_FILE:reviru32>)
  add_custom_command(TARGET reviru32 POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${built_dll} ${built_dll}.debug
                     COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${built_dll}.debug
                             ${built_dll}
                     VERBATIM)
  set(built_host $<TARGET_FILE:reviru>)
  set(shipped_host ${PROJECT_BINARY_DIR}/package/reviru.exe)
  add_custom_command(OUTPUT ${shipped_host}
                     COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${built_host} ${built_host}.debug
                     COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${built_host}.debug
                             ${built_host} ${shipped_host}
                     DEPENDS reviru VERBATIM)
  add_custom_target(reviru_shipped ALL DEPENDS ${shipped_host})

  install(FILES ${built_dll} ${shipped_host} ${PROJECT_SOURCE_DIR}/include/reviru32.h
          DESTINATION .)
  # Windows line ends, for the Notepad of older Windows.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/zip-README.txt ${PROJECT_BINARY_DIR}/package/README.txt
                 @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION .)
  # libdeflate's licence asks that its notice travel with every copy; the
  # DLL carries its decompressor.
  configure_file(${libdeflate_root}/COPYING ${PROJECT_BINARY_DIR}/package/LICENSE-libdeflate.txt
                 @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/package/LICENSE-libdeflate.txt DESTINATION .)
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
