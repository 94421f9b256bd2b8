# One-line test registration:
#   sonalis_add_test(NAME SOURCES a.cpp b.cpp LIBS sonalis_core [LABELS gui] [ENV K=V])
function(sonalis_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  sonalis_set_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# GoogleTest-based test linked with gtest_main.
function(sonalis_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  sonalis_add_test(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
    LABELS ${T_LABELS} ENV ${T_ENV} TIMEOUT ${T_TIMEOUT})
endfunction()

# GUI test: the shared main (an offscreen QApplication), Qt Test and GoogleTest,
# labelled `gui`. A Qt Test class runs through SONALIS_QTEST (QtTestCase.h).
#   sonalis_add_gui_test(NAME SOURCES a.cpp LIBS sonalis_page_input [ENV K=V])
function(sonalis_add_gui_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  sonalis_add_test(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} sonalis_gui_test_main
    LABELS gui ENV QT_QPA_PLATFORM=offscreen ${T_ENV} TIMEOUT ${T_TIMEOUT})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()
