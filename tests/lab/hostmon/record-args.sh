#!/bin/sh
# An action program for the Host Monitor tests: appends "<count>|<arg>|<arg>..."
# (the arguments after the first, which names the output file) as one line.
out=$1
shift
line=$#
for a in "$@"; do line="$line|$a"; done
printf '%s\n' "$line" >>"$out"
