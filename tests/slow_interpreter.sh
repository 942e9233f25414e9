#!/bin/sh
# A command interpreter that takes its time: it says so on the terminal,
# waits until it is interrupted or ten seconds have passed, then runs the
# project's interpreter (RULEPORT_SHELL) with its arguments. With
# RP_TRAP_INT set it catches the interrupt and goes on; without, an
# interrupt ends it as it ends any shell script.
interrupted=
if [ -n "$RP_TRAP_INT" ]; then
  trap 'interrupted=1; echo "interpreter interrupted"' INT
fi
echo "interpreter waiting"
i=0
while [ -z "$interrupted" ] && [ "$i" -lt 100 ]; do
  sleep 0.1
  i=$((i + 1))
done
exec "$RULEPORT_SHELL" "$@"
