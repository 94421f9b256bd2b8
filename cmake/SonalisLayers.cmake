# The folders depend in one direction; a file that includes a folder above its
# own fails the test.
#   core (CORE_DIR=<src/core>): dsp at the bottom, then app, then comm; tune
#     (measurements, alignment, auto EQ) stands on dsp and app beside comm.
#   GUI (GUI_DIR=<src/gui>): controls < chart < ui < pages < app, and the serial
#     link service (no widgets) below ui; the page table above the pages it lists.
# Run as a test: `cmake -DCORE_DIR=<src/core> -DGUI_DIR=<src/gui> -P SonalisLayers.cmake`
# (either directory may be left out).
set(failures "")
function(check_layers dir rules)
  foreach(rule IN LISTS rules)
    string(REPLACE ":" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(GET parts 1 forbidden)
    file(GLOB files "${dir}/${folder}/*.h" "${dir}/${folder}/*.cpp")
    foreach(f IN LISTS files)
      file(STRINGS "${f}" includes REGEX "^#include \"(${forbidden})")
      foreach(line IN LISTS includes)
        string(APPEND failures "${f}: ${line}\n")
      endforeach()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

if(CORE_DIR)
  check_layers("${CORE_DIR}" "dsp:app/|comm/|tune/;app:comm/|tune/;tune:comm/")
endif()
if(GUI_DIR)
  check_layers("${GUI_DIR}"
    "controls:chart/|link/|ui/|pages/;chart:link/|ui/|pages/;link:controls/|chart/|ui/|pages/;ui:pages/;pages/input:pages/table/;pages/output:pages/table/;pages/link:pages/table/")
endif()
if(failures)
  message(FATAL_ERROR "Folders must depend downwards only (core: dsp <- app <- comm, dsp <- app <- tune; "
                      "GUI: controls <- chart <- ui <- pages <- app, the link service below ui):\n${failures}")
endif()
