# cmake --install [--prefix PREFIX]: the engine libraries, their platform stand-ins, vlhost, the
# public headers (include/VlEngine, one tree for the engine and the stand-ins) and the CMake
# package, so that a host or plug-in of one's own builds with
#   find_package(VlEngine REQUIRED)
#   target_link_libraries(MyPlugin PRIVATE VlEngine::VlCore)

include(CMakePackageConfigHelpers)

set(VL_INSTALL_TARGETS
  VlHeaders VlCore VlWin32 VlD3d9 VlCg VlKarma VlFsound VlBrowser
  VlOrrel VlOrrelD3d9 VlPhysicsKarma VlInput VlSoundFmod VlOrrelWeb
  vlhost)
set(VL_PACKAGE_FOLDER ${CMAKE_INSTALL_LIBDIR}/cmake/VlEngine)

# A sanitizer build's libraries need the sanitizer runtime in every program that loads them.
if(VL_SANITIZE)
  target_link_options(VlHeaders INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

install(TARGETS ${VL_INSTALL_TARGETS} EXPORT VlEngineTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VlEngine)

# The host program (Host/) is not part of the public headers.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Source/ ${CMAKE_SOURCE_DIR}/Platform/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VlEngine
  FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")

install(EXPORT VlEngineTargets NAMESPACE VlEngine:: DESTINATION ${VL_PACKAGE_FOLDER})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/VlEngineConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/VlEngineConfig.cmake
  INSTALL_DESTINATION ${VL_PACKAGE_FOLDER})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/VlEngineConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/VlEngineConfig.cmake
  ${CMAKE_BINARY_DIR}/cmake/VlEngineConfigVersion.cmake
  DESTINATION ${VL_PACKAGE_FOLDER})
