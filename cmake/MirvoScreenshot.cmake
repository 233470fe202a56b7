# Runs a game headless for FRAMES frames with the command line
# "<FRAMES> user://screenshot.png" (the convention of the sample games and the
# template) and copies the picture to OUTPUT. The player's folder is DATA_HOME, so
# nothing is written into the user's own.
#   cmake -D GAME_FOLDER=dir -D FRAMES=10 -D DATA_HOME=dir -D OUTPUT=file.png -P MirvoScreenshot.cmake
file(REMOVE_RECURSE ${DATA_HOME})
file(MAKE_DIRECTORY ${DATA_HOME})
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{MIRVO_NONINTERACTIVE} 1)
set(ENV{XDG_DATA_HOME} ${DATA_HOME})
execute_process(COMMAND ${GAME_FOLDER}/mirvo ${FRAMES} user://screenshot.png
  WORKING_DIRECTORY ${GAME_FOLDER} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The game in ${GAME_FOLDER} ended with ${result}")
endif()
file(GLOB_RECURSE shots ${DATA_HOME}/*/screenshot.png)
list(LENGTH shots count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "The game wrote no screenshot: its command line \"${FRAMES} user://screenshot.png\" "
    "should make it quit after ${FRAMES} frames and write the last one with "
    "ExtensionCommand(MV_COMMAND_SCREENSHOT, name)")
endif()
configure_file(${shots} ${OUTPUT} COPYONLY)
message(STATUS "Screenshot: ${OUTPUT}")
