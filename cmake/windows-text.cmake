# cmake -DSOURCE=... -DOUT=... -P windows-text.cmake
# Writes OUT/README.txt (README.md as it stands) and OUT/MANUAL.txt (the
# manual page set as plain text, no overstriking), both with CR LF line
# ends as Windows editors expect.
function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

file(READ ${SOURCE}/README.md readme)
write_crlf(${OUT}/README.txt "${readme}")

find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "the manual as text needs groff (Debian package groff-base)")
endif()
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${SOURCE}/doc/ruleport.1
  OUTPUT_VARIABLE manual RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff: ${errors}")
endif()
write_crlf(${OUT}/MANUAL.txt "${manual}")
