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
# settings set: one key written atomically, values checked as the options dialog does.
w=$tmp/write.ini
printf '; kept comment\r\n[Environ]\r\nFontName=Arial\r\n[Other]\r\nx=1\r\n' > "$w"
check "Lookup/Port=5353" "$cli" --ini "$w" settings set lookup/port=5353
check "5353" "$cli" --ini "$w" settings get Lookup/Port
check "Environ/FontName=Mono" "$cli" --ini "$w" settings set Environ/FontName=Mono
grep -q '^; kept comment' "$w" && grep -q '^x=1' "$w" || { echo "FAIL: set lost other lines"; fail=1; }
[ "$(grep -c '^FontName=' "$w")" = 1 ] || { echo "FAIL: set did not replace FontName in place"; fail=1; }
cp "$w" "$tmp/w.before"
for bad in Lookup/Port=0 Lookup/Port=65536 Ping_Trace/TTL=abc Environ/AutoSave=2 Nothing/Here=1 Environ/NoSuchKey=1 Lookup/Port; do
    if "$cli" --ini "$w" settings set "$bad" >/dev/null 2>"$tmp/err"; then
        echo "FAIL: settings set $bad was accepted"
        fail=1
    elif ! [ -s "$tmp/err" ]; then
        echo "FAIL: settings set $bad failed without a message"
        fail=1
    fi
done
"$cli" --ini "$w" settings set Lookup/Port=0 2>&1 | grep -q 'Lookup/Port must be between 1 and 65535' \
    || { echo "FAIL: no range message"; fail=1; }
"$cli" --ini "$w" settings set Nothing/Here=1 2>&1 | grep -q 'not an option' || { echo "FAIL: no unknown-key message"; fail=1; }
cmp -s "$w" "$tmp/w.before" || { echo "FAIL: a refused set changed the file"; fail=1; }
# --set takes only what settings set takes, refused with the same message.
for bad in HTTP/BodyLimit=abc Lookup/Retries=0 Lookup/Port=65536 Environ/AutoSave=2 HostMonitor/TestsPerTick=0 \
           TrapWatcher/CommandsPerSecond=0 TrapWatcher/CommandsWaiting=-1; do
    "$cli" --ini "$w" settings set "$bad" >/dev/null 2>"$tmp/err.set"
    "$cli" --ini "$w" --set "$bad" settings path >"$tmp/out.override" 2>"$tmp/err.override"
    rc=$?
    if [ $rc -ne 1 ] || [ -s "$tmp/out.override" ]; then
        echo "FAIL: --set $bad was taken (exit $rc)"
        fail=1
    elif [ "$(head -n 1 "$tmp/err.override")" != "$(head -n 1 "$tmp/err.set")" ] || ! [ -s "$tmp/err.set" ]; then
        echo "FAIL: --set $bad said '$(head -n 1 "$tmp/err.override")', settings set '$(head -n 1 "$tmp/err.set")'"
        fail=1
    fi
done
check "2" "$cli" --ini "$w" --set Lookup/Retries=2 settings get Lookup/Retries
check "HTTP/Password=secret" "$cli" --ini "$w" settings set HTTP/Password=secret
[ "$(stat -c %a "$w")" = 600 ] || { echo "FAIL: a file with a password is not owner-only"; fail=1; }
check "HTTP/Timeout=7" "$cli" --ini "$w" settings set HTTP/Timeout=7
[ "$(stat -c %a "$w")" = 600 ] || { echo "FAIL: owner-only mode lost"; fail=1; }
# settings list [SECTION]
"$cli" --ini "$w" settings list Lookup > "$tmp/list"
grep -qx 'Lookup/Port=5353' "$tmp/list" || { echo "FAIL: list misses Lookup/Port"; fail=1; }
grep -qv '^Lookup/' "$tmp/list" && { echo "FAIL: list Lookup shows other sections"; fail=1; }
[ "$("$cli" --ini "$w" settings list | grep -c '^HTML Colors/Color')" = 15 ] || { echo "FAIL: full list misses colours"; fail=1; }
"$cli" --ini "$w" settings list Nowhere >/dev/null 2>&1 && { echo "FAIL: list of an unknown section succeeded"; fail=1; }
# The limits of the trap commands and of the clock step are settings like any other.
check "$(printf 'TrapWatcher/CommandsPerSecond=10\nTrapWatcher/CommandsRunning=8\nTrapWatcher/CommandsWaiting=32')" \
    bash -c "'$cli' --ini '$w' settings list TrapWatcher | grep '^TrapWatcher/Commands'"
check "GetTime/MaxStep=1000" "$cli" --ini "$w" settings list GetTime
check "TrapWatcher/CommandsRunning=3" "$cli" --ini "$w" settings set TrapWatcher/CommandsRunning=3
check "3" "$cli" --ini "$w" settings get TrapWatcher/CommandsRunning
check "5" "$cli" --ini "$w" --set TrapWatcher/CommandsWaiting=5 settings get TrapWatcher/CommandsWaiting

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
