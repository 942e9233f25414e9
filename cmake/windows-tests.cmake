# The tests of the Windows build, run under wine (the emulator is
# tests/wine-exec.sh): the unit tests of each folder, GoogleTest built from
# Debian's sources with the cross compiler, and the program tests of
# tests/wine/. They share one wine prefix in the build tree, made fresh by
# the first test and stopped by the last, so that no run waits on a wine
# server that another run started.
set(gtest_source /usr/src/googletest)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(NOT EXISTS ${gtest_source}/CMakeLists.txt OR NOT Python3_FOUND)
  message(STATUS "Windows tests not configured: they need GoogleTest's sources in ${gtest_source} and Python 3 (apt-get install googletest python3)")
  return()
endif()
enable_testing()
set(CMAKE_POLICY_DEFAULT_CMP0069 NEW)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${gtest_source} googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  # Its own code, not ours: its warnings are not ours to fix.
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
endforeach()

set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
set(wine_helper ${CMAKE_SOURCE_DIR}/tests/wine.py)
add_test(NAME wine_prefix_up COMMAND ${Python3_EXECUTABLE} ${wine_helper} up ${wine_prefix})
add_test(NAME wine_prefix_down COMMAND ${Python3_EXECUTABLE} ${wine_helper} down ${wine_prefix})
set_tests_properties(wine_prefix_up PROPERTIES FIXTURES_SETUP wine TIMEOUT 300 LABELS windows)
set_tests_properties(wine_prefix_down PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60 LABELS windows)
# The normal build, whose tables the program tests compare with.
set(RULEPORT_LINUX_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The normal (Linux) build tree")
set(wine_environment "WINEPREFIX=${wine_prefix};WINEDEBUG=-all"
    "RULEPORT_BUILD=${CMAKE_BINARY_DIR};RULEPORT_SOURCE=${CMAKE_SOURCE_DIR}"
    "RULEPORT_LINUX_BUILD=${RULEPORT_LINUX_BUILD};RULEPORT_CPACK=${CMAKE_CPACK_COMMAND}")

# A layer's unit tests (CMakeLists.txt's layer_tests), run whole under
# wine: one wine start per layer.
function(windows_unit_test target)
  target_link_libraries(${target} PRIVATE ${ARGN} gtest_main gmock)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600
                       ENVIRONMENT "${wine_environment}" LABELS windows)
endfunction()
set(GTest_FOUND TRUE)

# The built ruleport.exe and ruleport-shell.exe on real files under wine.
file(GLOB program_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/*_test.py)
foreach(script ${program_tests})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME wine_${name} COMMAND ${Python3_EXECUTABLE} ${script} -v)
  set_tests_properties(wine_${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 900
                       ENVIRONMENT "${wine_environment}" LABELS windows)
endforeach()
# The console tests drive wine's console with keys; another wine program on
# the same server meanwhile can hold it up past their waits.
if(TEST wine_console_test)
  set_tests_properties(wine_console_test PROPERTIES RUN_SERIAL TRUE)
endif()
