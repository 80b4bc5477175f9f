#!/bin/sh
# Fails when a program of the Motif build loads a Qt library.
#   check-no-qt.sh PROGRAM...
status=0
for program in "$@"; do
  libs=$(ldd "$program") || { echo "ldd failed on $program" >&2; exit 1; }
  if echo "$libs" | grep -q 'libQt5'; then
    echo "$program loads Qt:" >&2
    echo "$libs" | grep 'libQt5' >&2
    status=1
  fi
done
exit $status
