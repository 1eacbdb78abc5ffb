# Shared helpers for the project's targets.

# Warnings every target of ours builds clean with.
function(lm_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()

# Program code: warnings, and no silent conversion of 8-bit strings (every
# text of the program is Unicode; file bytes go through the code page).
function(lm_program_target target)
  lm_warnings(${target})
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# Every test executable, so that a build folder can build the tests alone
# (the sanitizer pass of scripts/test.sh).
if(NOT TARGET lm_tests)
  add_custom_target(lm_tests)
endif()

# lm_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>] [XVFB])
# A QtTest executable run by CTest through scripts/run-test.sh, which gives it
# a fresh temporary HOME and XDG folders and the offscreen platform, so no
# test sees the real user's files or screen. XVFB runs it on a private X
# server instead, for what only a real X display shows (the X clipboard).
function(lm_add_test)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  lm_warnings(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(lm_tests ${T_NAME})
  set(wrapper)
  if(T_XVFB)
    set(wrapper xvfb-run -a -s "-screen 0 1280x1024x24" env LM_TEST_PLATFORM=xcb)
  endif()
  add_test(NAME ${T_NAME}
           COMMAND ${wrapper} ${PROJECT_SOURCE_DIR}/scripts/run-test.sh $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()
