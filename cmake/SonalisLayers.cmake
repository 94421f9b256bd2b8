# The core's folders depend in one direction: dsp at the bottom, then app, then
# comm; tune (measurements, alignment) stands on dsp and app beside comm, and
# speaks to the sound card through audio, which needs nothing else of the core.
# Run as a test: `cmake -DCORE_DIR=<src/core> -P SonalisLayers.cmake` fails
# when a file includes a folder above its own.
set(rules "dsp:app/|comm/|tune/|audio/" "app:comm/|tune/|audio/" "tune:comm/" "audio:dsp/|app/|comm/|tune/")
set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  file(GLOB files "${CORE_DIR}/${folder}/*.h" "${CORE_DIR}/${folder}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" includes REGEX "^#include \"(${forbidden})")
    foreach(line IN LISTS includes)
      string(APPEND failures "${f}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "The core's folders must depend downwards only (dsp <- app <- comm, dsp <- app <- tune):\n${failures}")
endif()
