#!/usr/bin/env bash
# Every list or filter file a tool reads is bounded: an endless file (/dev/zero)
# or one larger than the bound is refused with "the file is too large", exit 1,
# instead of filling the memory. No network is needed: the tools stop at reading.
# Usage: list_files_cli.sh NETVANE_CLI
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
fail=0
check() { local name=$1; shift; if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi; }
truncate -s 17M "$tmp/large"   # sparse: 17 MB of zero bytes on no disk
# Address space capped, so that an unbounded read fails fast here instead of
# taking the machine's memory.
cap() { (ulimit -v 4000000; timeout 60 "$cli" --ini "$tmp/netvane.ini" "$@"); }

# name | arguments, with FILE for the file
cases=(
  "traps --filter|traps --port 65533 --bind 127.0.0.1 --for 1 --filter FILE"
  "hostmon --list|hostmon --list FILE --cycles 1"
  "pingscan --list|pingscan --list FILE"
)
for c in "${cases[@]}"; do
  name=${c%%|*}
  for file in /dev/zero "$tmp/large"; do
    read -r -a args <<<"${c#*|}"
    args=("${args[@]/FILE/$file}")
    cap "${args[@]}" >"$tmp/out" 2>"$tmp/err"
    code=$?
    check "$name $file: exit 1" test "$code" -eq 1
    check "$name $file: too large" grep -q "the file is too large (more than 16 MB)" "$tmp/err"
  done
done

# A filter file has a tighter bound: eight strings of at most 64 KB.
truncate -s 2M "$tmp/filter"
cap traps --port 65533 --bind 127.0.0.1 --for 1 --filter "$tmp/filter" >"$tmp/out" 2>"$tmp/err"
check "traps --filter of 2 MB: exit 1" test $? -eq 1
check "traps --filter of 2 MB: too large" grep -q "Cannot read trap filter \"$tmp/filter\": the file is too large (more than 1 MB)" "$tmp/err"
exit $fail
