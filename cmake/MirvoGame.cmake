# mirvo_add_game: builds a game's program library and lays out its runnable game
# folder. Shared by the games of the engine's own tree and by the installed CMake
# package (find_package(Mirvo)); both provide the same targets before including it:
#   Mirvo::headers     the public headers (include/mirvo/)
#   Mirvo::mirvo       the engine executable
#   Mirvo::<back end>  ri_soft, si_sdl, ri_gl, ii_gamepad: those that were built
#   Mirvo::mirvo-pak   the package tool, for PACKAGES
# and the variables MIRVO_CONSOLE_FONT (the console's font file, when there is one)
# and MIRVO_DEJAVU_DIR (where FONTS are taken from).
#
# mirvo_add_game(NAME
#   SOURCES file...        the program library's sources (C or C++)
#   RESOURCES folder       everything below it is copied into the game folder, keeping
#                          its sub-folders (prog.xml, pictures, fonts...)
#   DATA file...           single files copied into the game folder, relative to the
#                          folder NAME/ beside the calling CMakeLists.txt when there is
#                          one, else to the calling folder
#   PACKAGES item...       a folder, packed into NAME.pak (its last folder name), or a
#                          ready ".pak" file; each package is verified at build time
#   BACKENDS name...       further back ends for core/ besides ri_soft, si_sdl, ri_gl
#   FONTS file...          DejaVu fonts copied into data/fonts/
#   OUTPUT folder)         the game folder; by default ${MIRVO_GAMES_DIR}/NAME when
#                          MIRVO_GAMES_DIR is set, else NAME/ in the build folder
#
# The program library (target NAME_prog, file prog.so) is built with hidden
# visibility and -Wl,--no-undefined, so a symbol that nothing defines fails the
# build instead of the game's start. The folder gets a copy of mirvo, prog.so, the
# back ends in core/ and the console font core/console.mft, so it runs as it is and
# can be shipped as it is. Targets: run_NAME runs the game; screenshot_NAME runs it
# headless for a few frames with the command line "<frames> user://screenshot.png"
# and copies the picture to NAME-screenshot.png in the build folder. The first game
# of a project also gets the plain names "run" and "screenshot".
include_guard(GLOBAL)

set(_MIRVO_GAME_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# A dependency on a target's file: on the target itself when it is built here (an
# alias of one of ours), on the file when it is an installed one.
function(_mirvo_dependency target out)
  get_target_property(real ${target} ALIASED_TARGET)
  if(real)
    set(${out} ${real} PARENT_SCOPE)
  else()
    set(${out} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

# One copy step a file, so that changing one file copies only that one.
function(_mirvo_copy_file source destination list_name)
  get_filename_component(folder ${destination} DIRECTORY)
  add_custom_command(OUTPUT ${destination}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${destination}
    DEPENDS ${source} VERBATIM)
  set(${list_name} ${${list_name}} ${destination} PARENT_SCOPE)
endfunction()

function(mirvo_add_game game)
  cmake_parse_arguments(GAME "" "RESOURCES;OUTPUT" "SOURCES;DATA;PACKAGES;BACKENDS;FONTS" ${ARGN})
  if(GAME_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mirvo_add_game(${game}): unknown arguments ${GAME_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT GAME_SOURCES)
    message(FATAL_ERROR "mirvo_add_game(${game}): SOURCES names no source file")
  endif()
  if(GAME_OUTPUT)
    get_filename_component(dir ${GAME_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  elseif(MIRVO_GAMES_DIR)
    set(dir ${MIRVO_GAMES_DIR}/${game})
  else()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${game})
  endif()

  add_library(${game}_prog MODULE ${GAME_SOURCES})
  target_link_libraries(${game}_prog PRIVATE Mirvo::headers)
  set_target_properties(${game}_prog PROPERTIES PREFIX "" OUTPUT_NAME prog SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${dir} C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${game}_prog PRIVATE -Wl,--no-undefined)

  set(copies "")
  _mirvo_dependency(Mirvo::mirvo engine)
  add_custom_command(OUTPUT ${dir}/mirvo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Mirvo::mirvo> ${dir}/mirvo
    DEPENDS ${engine} VERBATIM)
  list(APPEND copies ${dir}/mirvo)

  if(GAME_RESOURCES)
    get_filename_component(resources ${GAME_RESOURCES} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${resources})
      message(FATAL_ERROR "mirvo_add_game(${game}): RESOURCES ${GAME_RESOURCES} is not a folder")
    endif()
    file(GLOB_RECURSE files RELATIVE ${resources} CONFIGURE_DEPENDS ${resources}/*)
    foreach(file IN LISTS files)
      _mirvo_copy_file(${resources}/${file} ${dir}/${file} copies)
    endforeach()
  endif()

  set(data_base ${CMAKE_CURRENT_SOURCE_DIR})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${game})
    set(data_base ${CMAKE_CURRENT_SOURCE_DIR}/${game})
  endif()
  foreach(file IN LISTS GAME_DATA)
    _mirvo_copy_file(${data_base}/${file} ${dir}/${file} copies)
  endforeach()

  foreach(font IN LISTS GAME_FONTS)
    if(EXISTS ${MIRVO_DEJAVU_DIR}/${font})
      _mirvo_copy_file(${MIRVO_DEJAVU_DIR}/${font} ${dir}/data/fonts/${font} copies)
    else()
      message(WARNING "mirvo_add_game(${game}): font ${MIRVO_DEJAVU_DIR}/${font} is missing "
        "(install fonts-dejavu-core)")
    endif()
  endforeach()

  # Packages: built (or taken) in the build folder, verified there, and copied into
  # the game folder only when they pass, so a package that fails stops the build.
  if(GAME_PACKAGES)
    _mirvo_dependency(Mirvo::mirvo-pak pak_tool)
    set(staging ${CMAKE_CURRENT_BINARY_DIR}/${game}_packages)
  endif()
  foreach(package IN LISTS GAME_PACKAGES)
    get_filename_component(source ${package} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(package MATCHES "\\.pak$")
      get_filename_component(name ${source} NAME)
      if(NOT EXISTS ${source})
        message(FATAL_ERROR "mirvo_add_game(${game}): package ${package} does not exist")
      endif()
      add_custom_command(OUTPUT ${dir}/${name}
        COMMAND $<TARGET_FILE:Mirvo::mirvo-pak> verify ${source}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${dir}/${name}
        DEPENDS ${source} ${pak_tool}
        COMMENT "Verifying the package ${name} of ${game}" VERBATIM)
    elseif(IS_DIRECTORY ${source})
      get_filename_component(name ${source} NAME)
      set(name ${name}.pak)
      file(GLOB_RECURSE contents CONFIGURE_DEPENDS ${source}/*)
      add_custom_command(OUTPUT ${dir}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
        COMMAND ${CMAKE_COMMAND} -E rm -f ${staging}/${name}
        COMMAND $<TARGET_FILE:Mirvo::mirvo-pak> create ${staging}/${name} ${source}
        COMMAND $<TARGET_FILE:Mirvo::mirvo-pak> verify ${staging}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${staging}/${name} ${dir}/${name}
        DEPENDS ${contents} ${pak_tool}
        COMMENT "Packing ${package} into ${name} of ${game}" VERBATIM)
    else()
      message(FATAL_ERROR "mirvo_add_game(${game}): PACKAGES ${package} is neither a folder nor "
        "a .pak file")
    endif()
    list(APPEND copies ${dir}/${name})
  endforeach()

  # The back ends a Linux configuration names by default: the software renderer
  # (without a renderer a game cannot start), the SDL sound back end (without it a
  # game plays silently) and the OpenGL renderer for a configuration that names it;
  # then the further ones the game's configuration names (BACKENDS ii_gamepad ...).
  foreach(backend ri_soft si_sdl ri_gl ${GAME_BACKENDS})
    if(TARGET Mirvo::${backend})
      _mirvo_dependency(Mirvo::${backend} library)
      add_custom_command(OUTPUT ${dir}/core/${backend}.so
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/core
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Mirvo::${backend}> ${dir}/core/${backend}.so
        DEPENDS ${library} VERBATIM)
      list(APPEND copies ${dir}/core/${backend}.so)
    elseif(backend IN_LIST GAME_BACKENDS)
      message(WARNING "mirvo_add_game(${game}): the back end ${backend} was not built")
    endif()
  endforeach()
  if(MIRVO_CONSOLE_FONT)
    _mirvo_copy_file(${MIRVO_CONSOLE_FONT} ${dir}/core/console.mft copies)
  endif()

  add_custom_target(${game}_folder ALL DEPENDS ${copies})
  add_dependencies(${game}_prog ${game}_folder)

  add_custom_target(run_${game}
    COMMAND ${dir}/mirvo
    DEPENDS ${game}_prog ${game}_folder
    WORKING_DIRECTORY ${dir} USES_TERMINAL
    COMMENT "Running ${game}" VERBATIM)
  add_custom_target(screenshot_${game}
    COMMAND ${CMAKE_COMMAND} -D GAME_FOLDER=${dir} -D FRAMES=10
      -D DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/${game}-screenshot-data
      -D OUTPUT=${CMAKE_CURRENT_BINARY_DIR}/${game}-screenshot.png
      -P ${_MIRVO_GAME_CMAKE_DIR}/MirvoScreenshot.cmake
    DEPENDS ${game}_prog ${game}_folder
    COMMENT "Taking a screenshot of ${game}, headless" VERBATIM)
  if(NOT TARGET run)
    add_custom_target(run)
    add_dependencies(run run_${game})
    add_custom_target(screenshot)
    add_dependencies(screenshot screenshot_${game})
  endif()
endfunction()
