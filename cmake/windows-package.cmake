# The zip for Windows: ruleport.exe and ruleport-shell.exe side by side (the
# program finds its interpreter beside itself), the sample filter file, and
# the README, the manual and the licence as text with CR LF line ends
# (cmake/windows-text.cmake), unpacked anywhere.
set(text_dir ${CMAKE_BINARY_DIR}/package-text)
file(MAKE_DIRECTORY ${text_dir})
add_custom_command(
  OUTPUT ${text_dir}/README.txt ${text_dir}/MANUAL.txt ${text_dir}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${text_dir}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows-text.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/doc/README-windows.txt
          ${CMAKE_SOURCE_DIR}/doc/ruleport.1 ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/cmake/windows-text.cmake
  COMMENT "README, manual and licence as text with CR LF line ends")
add_custom_target(package_text ALL
                  DEPENDS ${text_dir}/README.txt ${text_dir}/MANUAL.txt ${text_dir}/LICENSE.txt)

install(TARGETS ruleport ruleport-shell RUNTIME DESTINATION .)
install(FILES ${text_dir}/README.txt ${text_dir}/MANUAL.txt ${text_dir}/LICENSE.txt
              ${CMAKE_SOURCE_DIR}/examples/filters.pce DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ruleport)
set(CPACK_PACKAGE_VENDOR "RULEPORT contributors")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The executables go out without their debug sections.
set(CPACK_STRIP_FILES TRUE)
include(CPack)
