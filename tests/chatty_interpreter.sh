#!/bin/sh
# A command interpreter that writes more lines than the screen holds before
# it runs the project's interpreter (RULEPORT_SHELL) with its arguments, so
# that it leaves the cursor on the screen's last row.
i=1
while [ "$i" -le 30 ]; do
  echo "interpreter line $i"
  i=$((i + 1))
done
exec "$RULEPORT_SHELL" "$@"
