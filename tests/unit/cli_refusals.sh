#!/usr/bin/env bash
# What netvane-cli refuses, and how a run that could not do what was asked ends:
# exit 1 and the reason on standard error. Loopback only: every address typed
# here is refused before anything is sent, or is 127.0.0.1.
# Usage: cli_refusals.sh NETVANE_CLI
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
fail=0
check() { local name=$1; shift; if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi; }

# A UDP port of 127.0.0.1 where nothing listens (ICMP port unreachable).
closed=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# NAME | EXIT | STREAM | EXPECTED LINE (a regular expression of a whole line) | ARGS...
cases=(
  "filter not an address|1|err|netvane-cli: --filter takes addresses and ranges \(ADDR or ADDR-ADDR\), not \"abc\" .*|connections --filter abc"
  "filter range to a name|1|err|netvane-cli: --filter takes .*, not \"127.0.0.1-abc\" .*|connections --filter 127.0.0.1,127.0.0.1-abc"
  "time port 0|1|out|Error: Invalid port \"0\" \(1 to 65535\)|gettime 127.0.0.1:0"
  "time port of six digits|1|out|Error: Invalid port \"123001\" \(1 to 65535\)|gettime 127.0.0.1:123001"
  "time --force without --set|1|err|netvane-cli: --force goes with --set .*|gettime 127.0.0.1 --force"
  "three-part address, NetBIOS|1|out|Lookup in DNS ..  not resolved: Invalid address \(an IPv4 address is four decimal numbers 0-255\)|netbios 127.0.1"
  "three-part address, NetBIOS reason|1|err|netvane-cli: 127.0.1: not resolved|netbios 127.0.1"
  "three-part address, lookup|1|out|look 127.0.1 ... not resolved|nslookup 127.0.1"
  "three-part address, lookup reason|1|err|netvane-cli: 127.0.1: Invalid address .*|nslookup 127.0.1"
  "hexadecimal address, lookup|1|err|netvane-cli: 0x7f.1: Invalid address .*|nslookup 0x7f.1"
  "octet over 255, advanced lookup|1|out|Query \"999.1.2.3\" \(type A\) to the 127.0.0.1 ... Invalid address|nslookup --server 127.0.0.1 999.1.2.3"
  "refused DNS server|1|err|netvane-cli: x.test: Connection refused|--set Lookup/Retries=1 --set Lookup/Timeout=1 nslookup --server 127.0.0.1:$closed x.test"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name code stream expected args <<<"$c"
  # shellcheck disable=SC2086
  "$cli" --ini "$tmp/netvane.ini" $args >"$tmp/out" 2>"$tmp/err"
  check "$name: exit $code" test $? -eq "$code"
  check "$name: says so" grep -qxE -- "$expected" "$tmp/$stream"
done

# Every target of a list gets its record, the ones that could not be asked too.
printf '%s\n' 127.0.0.1 999.1.2.3 "$(printf 'x%.0s' $(seq 70)).test" >"$tmp/list"
"$cli" --ini "$tmp/netvane.ini" --set Lookup/Retries=1 --set Lookup/Timeout=1 --format json \
  nslookup --server "127.0.0.1:$closed" --list "$tmp/list" >"$tmp/list.json" 2>"$tmp/list.err"
check "list: exit 1" test $? -eq 1
check "list: a record for each target" test "$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))))' "$tmp/list.json")" = 3
check "list: the invalid address's error" python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r[1]["error"] == "Invalid address" and r[2]["error"] else 1)' "$tmp/list.json"
check "list: the reason on stderr" grep -qx 'netvane-cli: 3 of 3 targets got no answer (first 127.0.0.1: Connection refused)' "$tmp/list.err"
exit $fail
