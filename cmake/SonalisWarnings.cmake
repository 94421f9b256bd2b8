# Warning set shared by every target of the project.
function(sonalis_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    # Designated initializers leave members with defaults out on purpose; GCC 12 warns on them.
    -Wno-missing-field-initializers)
  if(SONALIS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Fails the configure step when a target (or anything it links) pulls in Qt.
function(sonalis_forbid_qt target)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "Qt")
      message(FATAL_ERROR "${target} must not link Qt (found ${lib})")
    endif()
    if(TARGET ${lib} AND NOT lib STREQUAL target)
      get_target_property(type ${lib} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND lib MATCHES "^sonalis_")
        sonalis_forbid_qt(${lib})
      endif()
    endif()
  endforeach()
endfunction()
