# cmake --install: the SDK. Layout below the prefix:
#   bin/mirvo, bin/mirvo-pak, mirvo-font, mirvo-atlas, mirvo-check, mirvo-new-game
#   lib/mirvo/core/      the back ends (*.so) and the console's font console.mft
#   include/mirvo/       the public headers
#   lib/cmake/Mirvo/     the CMake package (find_package(Mirvo)) and mirvo_add_game
#   lib/pkgconfig/       mirvo.pc
#   share/mirvo/template/  the new-game template
# The engine finds lib/mirvo/core/ from its own real place (bin/../lib/mirvo/core),
# and the package and pkg-config file find the prefix from theirs: nothing installed
# names the build or source folders, and the prefix can be moved.
include(CMakePackageConfigHelpers)

file(STRINGS ${PROJECT_SOURCE_DIR}/include/mirvo/types.h _api_line REGEX "#define MV_API_VERSION ")
string(REGEX REPLACE ".*MV_API_VERSION ([0-9]+).*" "\\1" MIRVO_INTERFACE_VERSION "${_api_line}")

install(TARGETS mirvo RUNTIME DESTINATION bin)
foreach(tool mirvo-pak mirvo-font mirvo-atlas mirvo-check)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION bin)
  endif()
endforeach()
foreach(backend ri_soft si_sdl ri_gl ii_gamepad)
  if(TARGET ${backend})
    install(TARGETS ${backend} LIBRARY DESTINATION lib/mirvo/core)
  endif()
endforeach()
if(MIRVO_CONSOLE_FONT)
  install(FILES ${MIRVO_CONSOLE_FONT} DESTINATION lib/mirvo/core)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/mirvo DESTINATION include FILES_MATCHING PATTERN "*.h")

set(_package_dir ${CMAKE_BINARY_DIR}/sdk)
configure_file(${PROJECT_SOURCE_DIR}/cmake/MirvoConfig.cmake.in ${_package_dir}/MirvoConfig.cmake @ONLY)
write_basic_package_version_file(${_package_dir}/MirvoConfigVersion.cmake VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${_package_dir}/MirvoConfig.cmake ${_package_dir}/MirvoConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/MirvoGame.cmake ${PROJECT_SOURCE_DIR}/cmake/MirvoScreenshot.cmake
  DESTINATION lib/cmake/Mirvo)
configure_file(${PROJECT_SOURCE_DIR}/cmake/mirvo.pc.in ${_package_dir}/mirvo.pc @ONLY)
install(FILES ${_package_dir}/mirvo.pc DESTINATION lib/pkgconfig)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/mirvo-new-game/mirvo-new-game DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/mirvo-new-game/template/ DESTINATION share/mirvo/template)
