#!/usr/bin/env bash
# NB Scanner against the lab: the shares of the file server equal what
# smbclient -L -N lists (hidden ones left out), with the server kind; a host
# without an SMB server gets its error row, with or without a NetBIOS name
# server (the kind then comes from its name table); a user and password from the
# settings are used for the listing; a range of three hosts.
. "$(dirname "$0")/../checks.sh"
smb=10.201.3.139
user=(--set NBScanner/SmbUser=nvlab --set NBScanner/SmbPassword=Lab-Pass-42)

# smbclient's machine-readable list as "Type|name|comment", hidden disk shares dropped.
smbclient -L "$smb" -N -g 2>/dev/null | grep -E '^(Disk|Printer|IPC)\|' | grep -vE '^(Disk|Printer)\|[^|]*\$\|' | sort >"$tmp/expected"
check "smbclient lists shares" test -s "$tmp/expected"
check "the hidden share exists" bash -c "smbclient -L $smb -N -g 2>/dev/null | grep -q '^Disk|hidden\\$|'"

shares() { # json file -> "Type|name|comment" of its resource rows
  json "$1" '["|".join((x["type"], x["resource"].rsplit(chr(92), 1)[1], x["comment"])) for x in r if x["resource"]]' | sort
}

run --format json nbscan "$smb" >"$tmp/smb.json"
check "exit 0" test $? -eq 0
shares "$tmp/smb.json" >"$tmp/got"
check "shares equal smbclient -L -N" diff -u "$tmp/expected" "$tmp/got"
check "no hidden share" bash -c "! grep -q 'hidden' '$tmp/got'"
check "host row: Ok with the server kind" \
  test "$(json "$tmp/smb.json" '[x["status"] for x in r if x["host"] == "10.201.3.139"]')" = "Ok (OS: NT MEMBER SERVER)"
check "UNC resource names" test "$(json "$tmp/smb.json" '[x["resource"] for x in r if x["resource"].endswith("public")]')" = '\\10.201.3.139\public'
check "one host row, the others empty" \
  test "$(json "$tmp/smb.json" '[x["host"] for x in r if x["resource"] and x["host"]]')" = "10.201.3.139"

run nbscan "$smb" >"$tmp/smb.out"
check "first row: Started" grep -qE '^Started \(at [0-9]{2}:[0-9]{2}:[0-9]{2}\)$' "$tmp/smb.out"
check "last row: Done" grep -qE '^Done \(at [0-9]{2}:[0-9]{2}:[0-9]{2}\)$' "$tmp/smb.out"
check "share row as tab-separated cells" \
  grep -qP '^\t\t\\\\10\.201\.3\.139\\dropbox\tDisk\tSMB/CIFS \(libsmbclient\)\tGuest-writable share\t\t1$' "$tmp/smb.out"

# No SMB server on srv (it answers ping): an error row.
run --format json nbscan 10.201.3.10 >"$tmp/srv.json"
check "no SMB server: error row" \
  test "$(json "$tmp/srv.json" '[x["status"] for x in r if x["host"] == "10.201.3.10"]')" = "Error: Connection refused"
check "no SMB server: no resource" test -z "$(json "$tmp/srv.json" '[x for x in r if x["resource"]]')"
run --set NBScanner/NBScanScanRes=0 --format json nbscan 10.201.3.10 >"$tmp/os.json"
check "no name server: OS Unknown" test "$(json "$tmp/os.json" '[x["status"] for x in r if x["host"] == "10.201.3.10"]')" = "OS: Unknown"
# A name server but no SMB server (registrar, nmbd only): its name table gives the
# kind, the share listing its error row.
nmb=10.201.3.44
check "name server only: smbclient refused" bash -c "smbclient -L $nmb -N 2>&1 | grep -q NT_STATUS_CONNECTION_REFUSED"
run --format json nbscan "$nmb" >"$tmp/nmb.json"
check "name server only: error row" \
  test "$(json "$tmp/nmb.json" '[x["status"] for x in r if x["host"] == "10.201.3.44"]')" = "Error: Connection refused"
check "name server only: no resource" test -z "$(json "$tmp/nmb.json" '[x for x in r if x["resource"]]')"
run --set NBScanner/NBScanScanRes=0 --format json nbscan "$nmb" >"$tmp/nmbos.json"
check "name server only: OS from its name table" \
  test "$(json "$tmp/nmbos.json" '[x["status"] for x in r if x["host"] == "10.201.3.44"]')" = "Ok (OS: NT MEMBER SERVER)"
run --set NBScanner/NBScanScanRes=0 --format json nbscan "$smb" >"$tmp/os2.json"
check "OS only" test "$(json "$tmp/os2.json" '[x["status"] for x in r if x["host"] == "10.201.3.139"]')" = "Ok (OS: NT MEMBER SERVER)"

# OS only, many hosts at once: name servers, a host without one, loopback
# addresses that refuse the port, each with its own row and its kind.
{ echo 10.201.3.44; echo 10.201.3.10; seq -f '127.0.0.%g' 1 40; echo 10.201.3.139; } >"$tmp/oslist"
run --set NBScanner/NBScanScanRes=0 --set NBScanner/NBScanPing=0 --format json nbscan --list "$tmp/oslist" >"$tmp/oslist.json"
check "OS list: exit 0" test $? -eq 0
check "OS list: a row per host" test "$(json "$tmp/oslist.json" '[x["host"] for x in r if x["host"][:1].isdigit()]' | wc -l)" -eq 43
check "OS list: name servers' kinds" test "$(json "$tmp/oslist.json" '[x["host"] + " " + x["status"] for x in r if x["status"].startswith("Ok")]' | sort | tr '\n' ';')" = "10.201.3.139 Ok (OS: NT MEMBER SERVER);10.201.3.44 Ok (OS: NT MEMBER SERVER);"
check "OS list: the others Unknown" test "$(json "$tmp/oslist.json" '[x["status"] for x in r if x["host"][:1].isdigit() and not x["status"].startswith("Ok")]' | sort | uniq -c | awk '{$1=$1; print}')" = "41 OS: Unknown"
check "OS list: results only, no Started/Done rows" \
  test -z "$(json "$tmp/oslist.json" '[x["host"] for x in r if not x["host"][:1].isdigit()]')"

# The lab user: the listing is made as that user (a wrong password fails).
run "${user[@]}" --format json nbscan "$smb" >"$tmp/user.json"
shares "$tmp/user.json" >"$tmp/user.got"
check "user: the user-only share" grep -qx 'Disk|private|Lab user only' "$tmp/user.got"
check "user: same list" diff -u "$tmp/expected" "$tmp/user.got"
run --set NBScanner/SmbUser=nvlab --set NBScanner/SmbPassword=wrong --format json nbscan "$smb" >"$tmp/wrong.json"
check "wrong password: error row" \
  test "$(json "$tmp/wrong.json" '[x["status"].startswith("Error: ") for x in r if x["host"] == "10.201.3.139"]')" = "True"

# A range of three: a host each, in rows of their own; silent ones skipped after the ping.
run --set Ping_Trace/Packets=1 --format json nbscan 10.201.3.138 10.201.3.140 >"$tmp/range.json"
check "three host rows" test "$(json "$tmp/range.json" '[x["host"] for x in r if x["host"].startswith("10.")]' | sort | tr '\n' ' ')" = "10.201.3.138 10.201.3.139 10.201.3.140 "
check "silent hosts: no reply" test "$(json "$tmp/range.json" '[x["status"] for x in r if x["host"] in ("10.201.3.138", "10.201.3.140")]' | sort -u)" = "Pinging ... no reply"
check "range: shares of the server" diff -u "$tmp/expected" <(shares "$tmp/range.json")

# Sixteen workers listing at once (the server twenty times): every listing whole.
for i in $(seq 20); do echo "$smb"; done >"$tmp/twenty"
run --format json nbscan --list "$tmp/twenty" >"$tmp/twenty.json"
check "twenty listings: exit 0" test $? -eq 0
check "twenty listings: every host row Ok" \
  test "$(json "$tmp/twenty.json" '[x["status"] for x in r if x["host"]]' | grep -c '^Ok (OS: NT MEMBER SERVER)$')" -eq 20
check "twenty listings: every share" test "$(json "$tmp/twenty.json" '[x for x in r if x["resource"]]' | wc -l)" -eq "$((20 * $(wc -l <"$tmp/expected")))"

# A name: looked up first.
run --format json nbscan smb.nvlab.test >"$tmp/name.json"
check "name: host caption" test "$(json "$tmp/name.json" '[x["host"] for x in r if "smb" in x["host"]]')" = "smb.nvlab.test (10.201.3.139)"

checks_done
