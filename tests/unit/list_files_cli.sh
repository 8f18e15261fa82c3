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
# taking the machine's memory. AddressSanitizer reserves terabytes of address
# space at start: under it, its allocator is capped instead (going past the cap
# ends the program with a report).
if ldd "$cli" 2>/dev/null | grep -q libasan; then
  cap() { ASAN_OPTIONS="${ASAN_OPTIONS:-}:malloc_limit_mb=4000" timeout 60 "$cli" --ini "$tmp/netvane.ini" "$@"; }
else
  cap() { (ulimit -v 4000000; timeout 60 "$cli" --ini "$tmp/netvane.ini" "$@"); }
fi

# name | arguments, with FILE for the file | the bound
cases=(
  "traps --filter|traps --port 65533 --bind 127.0.0.1 --for 1 --filter FILE|1 MB"
  "hostmon --list|hostmon --list FILE --cycles 1|16 MB"
  "pingscan --list|pingscan --list FILE|16 MB"
  "nslookup --list|nslookup --list FILE|16 MB"
)
truncate -s 2M "$tmp/filter"   # a filter file holds eight strings of at most 64 KB
for c in "${cases[@]}"; do
  IFS='|' read -r name line bound <<<"$c"
  for file in /dev/zero "$tmp/large" "$tmp/filter"; do
    [ "$file" = "$tmp/filter" ] && [ "$bound" != "1 MB" ] && continue
    read -r -a args <<<"$line"
    args=("${args[@]/FILE/$file}")
    cap "${args[@]}" >"$tmp/out" 2>"$tmp/err"
    code=$?
    check "$name $file: exit 1" test "$code" -eq 1
    check "$name $file: too large" grep -qF -e "$file\": the file is too large (more than $bound)" -e "$file: the file is too large (more than $bound)" "$tmp/err"
  done
done
exit $fail
