#!/bin/sh
# A command interpreter that takes its time: it says so on the terminal,
# waits until it is interrupted or ten seconds have passed, then runs the
# project's interpreter (RULEPORT_SHELL) with its arguments. With
# RP_TRAP_KEYS set to a number N it catches SIGINT and SIGQUIT, says so for
# each, and goes on after the N-th; without, an interrupt ends it as it ends
# any shell script.
ulimit -c 0
caught=0
if [ -n "$RP_TRAP_KEYS" ]; then
  trap 'caught=$((caught + 1)); echo "interpreter interrupted"' INT QUIT
fi
echo "interpreter waiting"
i=0
while [ "$caught" -lt "${RP_TRAP_KEYS:-1}" ] && [ "$i" -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
exec "$RULEPORT_SHELL" "$@"
