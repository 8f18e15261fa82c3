#!/usr/bin/env bash
# netvane-cli honours --ini and --set, and --set never writes the settings file.
# Usage: settings_cli.sh NETVANE_CLI
set -u
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Keep the user's own per-user settings out of it.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
ini=$tmp/lab.ini
printf '[Environ]\r\nFontName=Arial\r\nSounds=0001\r\n[SnmpScan]\r\nSnmpVer=7\r\n' > "$ini"
cp "$ini" "$tmp/before"
fail=0

check() { # expected, then the command
    local want=$1; shift
    local got
    got=$("$@" 2>&1)
    if [ "$got" != "$want" ]; then
        echo "FAIL: $* -> '$got', expected '$want'"
        fail=1
    fi
}

check "$ini" "$cli" --ini "$ini" settings path
check "Arial" "$cli" --ini "$ini" settings get Environ/FontName
check "0001000000000" "$cli" --ini "$ini" settings get Environ/Sounds
check "1" "$cli" --ini "$ini" settings get SnmpScan/SnmpVer
check "Helvetica" "$cli" --ini "$ini" --set Environ/FontName=Helvetica settings get environ/fontname
check "Mono" "$cli" --ini "$ini" --set Environ/FontName=Helvetica --set Environ/FontName=Mono settings get Environ/FontName
check "0" "$cli" --ini "$ini" --set SnmpScan/SnmpVer=0 settings get SnmpScan/SnmpVer
check "2323" "$cli" --ini "$ini" --set Telnet/Port=2323 settings get Telnet/Port
check "*" "$cli" --ini "$ini" settings get Environ/NetBIOSStartAddr
check "English" "$cli" --ini "$tmp/missing.ini" settings get Language/Help
check "$(dirname "$cli")/netvane.ini" "$cli" settings path

if ! cmp -s "$ini" "$tmp/before"; then
    echo "FAIL: the settings file changed"
    fail=1
fi
if [ -e "$tmp/missing.ini" ]; then
    echo "FAIL: reading created a settings file"
    fail=1
fi
if "$cli" --ini "$ini" settings get Nothing/Here >/dev/null 2>&1; then
    echo "FAIL: an unknown key did not fail"
    fail=1
fi
if "$cli" --ini "$tmp" settings path >/dev/null 2>&1; then
    echo "FAIL: a folder as settings file did not fail"
    fail=1
fi
# Help and version need no display and no settings; an unknown tool is a usage error.
env -u DISPLAY -u WAYLAND_DISPLAY "$cli" --help >"$tmp/help" 2>&1 || { echo "FAIL: --help failed"; fail=1; }
grep -q '^  pingscan ' "$tmp/help" || { echo "FAIL: --help lists no tools"; fail=1; }
check "netvane-cli 2.78" "$cli" --version
"$cli" nosuchtool >/dev/null 2>"$tmp/err"
rc=$?
if [ $rc -ne 1 ] || ! grep -q 'unknown tool' "$tmp/err"; then
    echo "FAIL: an unknown tool gave exit code $rc: $(cat "$tmp/err")"
    fail=1
fi
mkfifo "$tmp/pipe"
timeout 20 "$cli" --ini "$tmp/pipe" settings path >/dev/null 2>&1
rc=$?
if [ $rc -ne 1 ]; then
    echo "FAIL: a pipe as settings file gave exit code $rc, expected 1"
    fail=1
fi
exit $fail
