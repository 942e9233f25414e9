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
exec "${RULEPORT_WINE:-/usr/lib/wine/wine64}" "$@"
