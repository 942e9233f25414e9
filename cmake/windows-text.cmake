# cmake -DSOURCE=... -DOUT=... -P windows-text.cmake
# Writes the texts of the Windows zip into OUT, each with CR LF line ends as
# Windows editors expect:
#   README.txt   the guide for Windows users (doc/README-windows.txt), with
#                the README's message tables in its place for them, then
#                the README itself, whose own copy of the tables it points to;
#   MANUAL.txt   the manual page set as plain text with Windows' names
#                (groff's register "windows" set), no overstriking;
#   LICENSE.txt  the licence.
# README.txt and MANUAL.txt are UTF-8 with a byte order mark, so that
# Notepad shows their umlauts right whatever the system's code page.
string(ASCII 239 187 191 byte_order_mark)

function(write_crlf path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

file(READ ${SOURCE}/README.md readme)
file(READ ${SOURCE}/doc/README-windows.txt guide)
# The message tables: from "### Messages" to the next heading.
string(FIND "${readme}" "\n### Messages\n" messages_begin)
string(FIND "${readme}" "\n### Exit status" messages_end)
if(messages_begin EQUAL -1 OR messages_end LESS messages_begin)
  message(FATAL_ERROR "README.md has no \"### Messages\" section before \"### Exit status\"")
endif()
math(EXPR messages_begin "${messages_begin} + 1")
math(EXPR messages_length "${messages_end} - ${messages_begin} + 1")
string(SUBSTRING "${readme}" ${messages_begin} ${messages_length} messages)
string(REPLACE "### Messages\n" "Messages\n--------\n" guide_messages "${messages}")
string(REPLACE "@MESSAGES@\n" "${guide_messages}" guide "${guide}")
string(REPLACE "${messages}"
  "### Messages\n\nThe messages and what to do about them: see \"Messages\" at the start of this file.\n\n"
  readme "${readme}")
# The markers of the users' part are for the package's copy alone.
string(REGEX REPLACE "<!-- [^\n]* -->\n" "" readme "${readme}")
write_crlf(${OUT}/README.txt "${byte_order_mark}${guide}\n${readme}")

find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "the manual as text needs groff (Debian package groff-base)")
endif()
# No hyphenation: a word broken at a line end would carry a Unicode hyphen.
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -rwindows=1 -rHY=0 -P-c -P-b -P-o -P-u ${SOURCE}/doc/ruleport.1
  OUTPUT_VARIABLE manual RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff: ${errors}")
endif()
write_crlf(${OUT}/MANUAL.txt "${byte_order_mark}${manual}")

file(READ ${SOURCE}/LICENSE license)
write_crlf(${OUT}/LICENSE.txt "${license}")
