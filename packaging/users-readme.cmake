# cmake -DSOURCE=... -DOUT=... -P users-readme.cmake
# Writes OUT: the README's part for users (between its two markers, the
# build and development notes left out) under the README's title, for the
# package's documentation directory.
file(READ ${SOURCE}/README.md readme)
set(begin_marker "<!-- The users' part begins here. -->\n")
set(end_marker "<!-- The users' part ends here. -->\n")
string(FIND "${readme}" "${begin_marker}" begin)
string(FIND "${readme}" "${end_marker}" end)
if(begin EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "README.md lacks the markers of its users' part")
endif()
string(LENGTH "${begin_marker}" marker_length)
math(EXPR begin "${begin} + ${marker_length}")
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${readme}" ${begin} ${length} users)
file(WRITE ${OUT} "# RULEPORT\n\n${users}")
