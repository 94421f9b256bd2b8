# The folders depend in one direction; a file that includes a folder above its
# own fails the test.
#   core (CORE_DIR=<src/core>): dsp at the bottom, then app, then comm; tune
#     (measurements, alignment, auto EQ) stands on dsp and app beside comm, and
#     speaks to the sound card through audio, which needs nothing else of the core.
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
  check_layers("${CORE_DIR}" "dsp:app/|comm/|tune/|audio/;app:comm/|tune/|audio/;tune:comm/;audio:dsp/|app/|comm/|tune/")
endif()
if(GUI_DIR)
  set(gui_rules "controls:chart/|link/|ui/|pages/" "chart:link/|ui/|pages/" "link:controls/|chart/|ui/|pages/"
                "ui:pages/")
  # Every page folder (a new tab's too) stands below the page table.
  file(GLOB page_dirs LIST_DIRECTORIES true RELATIVE "${GUI_DIR}" "${GUI_DIR}/pages/*")
  foreach(page_dir IN LISTS page_dirs)
    if(IS_DIRECTORY "${GUI_DIR}/${page_dir}" AND NOT page_dir STREQUAL "pages/table")
      list(APPEND gui_rules "${page_dir}:pages/table/")
    endif()
  endforeach()
  check_layers("${GUI_DIR}" "${gui_rules}")
endif()
if(failures)
  message(FATAL_ERROR "Folders must depend downwards only (core: dsp <- app <- comm, dsp <- app <- tune; "
                      "GUI: controls <- chart <- ui <- pages <- app, the link service below ui):\n${failures}")
endif()
