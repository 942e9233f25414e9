#!/bin/sh
# Runs a Windows program under wine, in the prefix that tests/wine.py set up
# (WINEPREFIX), with wine's own messages off. The emulator of the Windows
# build's tests.
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ]; then
  echo "wine-exec.sh: WINEPREFIX names no prefix; set one up with tests/wine.py" >&2
  exit 1
fi
WINEDEBUG=-all
export WINEDEBUG
# Wine run by root opens a read-only file for writing anyway, so the files
# contract's read-only row cannot hold as root: tests/wine/as_nobody_test.py
# runs that row as nobody, and the run as root leaves it to that test.
if [ "$(id -u)" = 0 ] && [ -z "${GTEST_FILTER:-}" ]; then
  GTEST_FILTER=-FilesContract/Windows.ReadOnlyFileRefusesWriting
  export GTEST_FILTER
fi
exec "${RULEPORT_WINE:-/usr/lib/wine/wine64}" "$@"
