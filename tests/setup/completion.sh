#!/usr/bin/env bash
# The bash and zsh completion of netvane-cli, run against the program itself:
# tools, each tool's options from --help, option values, settings keys.
# Usage: completion.sh NETVANE_CLI SOURCE_DIR
set -u
cli=$1
src=$2
bashcomp=$src/packaging/netvane-cli.bash
zshcomp=$src/packaging/_netvane-cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
mkdir -p "$HOME" "$tmp/bin"
ln -s "$cli" "$tmp/bin/netvane-cli"
export PATH=$tmp/bin:$PATH
cd "$tmp" && touch hosts.lst
fail=0

# The words of the command line as bash splits them (at spaces, = and :); the last is completed.
bash_complete() {
    bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _netvane_cli 2>/dev/null
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$bashcomp" "$@"
}

help=$(netvane-cli --help)
tools=$(awk '/^Tools:/ { t = 1; next } t && /^  [^ ]/ { print $1 }' <<<"$help" | sort | tr '\n' ' ')
general="--format --ini --quiet --set"

# expected (sorted, space-separated) | words, as bash passes them (raw, split at = and :)
while IFS='|' read -r want words; do
    [ -n "$want$words" ] || continue
    want=$(tr -s ' ' <<<"$want" | sed 's/^ //; s/ *$//')
    eval "set -- $words"
    got=$(bash_complete "$@" | sed 's/ *$//')
    [ "$got" = "$want" ] || { echo "FAIL: bash: $words -> '$got', expected '$want'"; fail=1; }
done <<EOF
$tools                              | netvane-cli ''
--format                            | netvane-cli --f
csv json text                       | netvane-cli --format ''
--header                            | netvane-cli http --h
GET HEAD POST                       | netvane-cli http --method ''
compact full medium                 | netvane-cli nslookup --mode ''
--tcp --type                        | netvane-cli nslookup --mode full --t
--tcp --type                        | netvane-cli --set Lookup/Port = 53 nslookup --t
bulkwalk get next walk              | netvane-cli snmp ''
                                    | netvane-cli snmp walk ''
1 2c                                | netvane-cli snmp walk host -v ''
get walk                            | netvane-cli localmib ''
get list path set                   | netvane-cli settings ''
Lookup/Port                         | netvane-cli settings get Lookup/Po
Lookup/Port=                        | netvane-cli settings set Lookup/Po
HTTP/BodyLimit=                     | netvane-cli --set HTTP/BodyL
TrapWatcher                         | netvane-cli settings list TrapW
HTML\\ Colors/Color0                | netvane-cli settings get 'HTML\\ Colors/Color0' 
--force --format                    | netvane-cli gettime host --set --f
hosts.lst                           | netvane-cli whois --list hos
hosts.lst                           | netvane-cli --ini hos
--community --count                 | netvane-cli traps --count 5 --c
                                    | netvane-cli telnet --idle ''
EOF

# Every option of every tool's usage is offered after the tool.
for t in $tools; do
    usage=$(awk -v t="$t" '/^  [^ ]/ && $1 == t { h = $0; if ((getline n) > 0 && substr(n, 1, 51) == sprintf("%51s", "")) print substr(h, 3)
                                                   else print substr(h, 3, 48); exit }' <<<"$help")
    want=$( (grep -oE -- '(^|[][ (|])--?[a-z][a-z0-9-]*' <<<"$usage" | sed 's/^[][ (|]//'; tr ' ' '\n' <<<"$general") |
           sort -u | tr '\n' ' ' | sed 's/ *$//')
    got=$(bash_complete netvane-cli "$t" - | tr ' ' '\n' | sort -u | tr '\n' ' ' | sed 's/^ //; s/ *$//')
    [ "$got" = "$want" ] || { echo "FAIL: bash: options of $t: '$got', expected '$want'"; fail=1; }
done

# zsh: the completion function with compadd and _describe recording what they are given
# (zsh itself filters by the typed prefix, so these lists are whole).
command -v zsh >/dev/null || { echo "FAIL: zsh is missing (scripts/deps.sh build)"; exit 1; }
zsh -n "$zshcomp" || { echo "FAIL: zsh -n"; fail=1; }
zsh_complete() {
    zsh -f -c '
        compadd() { local i=${@[(i)--]}; print -rl -- "${@[i+1,-1]}"; }
        _describe() { print -rl -- "${(@P)4}"; }
        _files() { print -r -- "(files)"; }
        _call_program() { shift; "$@"; }
        comp=$1; shift
        words=("$@"); CURRENT=$#
        source $comp' _ "$zshcomp" "$@" | sort | tr '\n' ' ' | sed 's/^ *//; s/ *$//'
}
zcheck() { # a pattern the output must match, then the words
    local want=$1; shift
    local got
    got=$(zsh_complete "$@")
    [[ " $got " == $want ]] || { echo "FAIL: zsh: $* -> '$got', expected $want"; fail=1; }
}
zcheck "* connections:lists the machine's TCP and UDP sockets*" netvane-cli ''
zcheck "* finger:ask a host's Finger service*" netvane-cli ''
for t in $tools; do zcheck "* $t:[a-zA-Z]*" netvane-cli ''; done
zcheck '* --cacert * --fail * --header * --method * --set *' netvane-cli http -
zcheck ' compact full medium ' netvane-cli nslookup --mode ''
zcheck ' 1 2c ' netvane-cli snmp walk host -v ''
zcheck ' bulkwalk get next walk ' netvane-cli snmp ''
zcheck ' (files) ' netvane-cli traps --filter ''
zcheck '* Lookup/Port *' netvane-cli settings get ''
zcheck '* Lookup/Port= *' netvane-cli --set ''
zcheck '* --tcp --type *' netvane-cli --set Lookup/Port=53 nslookup --mode full --t
exit $fail
