# Shared helpers of the benchmarks: run in the lab's client namespace, time ours and
# the peer run by run, check exit codes and results, print ratios. Source it from a
# bench script.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${NETVANE_BIN:-$BENCH_ROOT/build/bin}
LAB=$BENCH_ROOT/tests/lab
RUNS=${BENCH_RUNS:-3}
# Every temporary file of a run lives in one private folder, removed at exit.
BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/netvane-bench.XXXXXX")
# A settings file of the benchmarks' own (it need not exist: defaults + --set).
BENCH_INI=$BENCH_TMP/bench.ini
# 1 once a comparison failed or disagreed: the script then exits 1.
BENCH_STATUS=0
# BENCH_TABLE=FILE: every comparison also appends a Markdown table row to FILE.
BENCH_TABLE=${BENCH_TABLE:-}
BENCH_NAME=$(basename "$0")

# Commands run at exit, the last registered first, then the temporary folder goes.
BENCH_AT_EXIT=()
bench_at_exit() {
  BENCH_AT_EXIT=("$(printf '%q ' "$@")" "${BENCH_AT_EXIT[@]}")
}
bench_cleanup() {
  local rc=$? cmd
  for cmd in "${BENCH_AT_EXIT[@]}"; do eval "$cmd" >/dev/null 2>&1 || true; done
  rm -rf "$BENCH_TMP"
  [ "$rc" -ne 0 ] && exit "$rc"
  exit "$BENCH_STATUS"
}
trap bench_cleanup EXIT

# bench_tempfile VAR...: sets each VAR to a new empty file in the temporary folder.
bench_tempfile() {
  local var
  for var in "$@"; do printf -v "$var" '%s' "$(mktemp "$BENCH_TMP/$var.XXXXXX")"; done
}

bench_need_root() {
  [ "$(id -u)" -eq 0 ] || { echo "benchmarks run in the lab and need root" >&2; exit 1; }
}

# Brings the lab up (or joins the one that is up) and leaves it at exit; the lab
# stays up while another test run still uses it.
bench_lab_up() {
  "$LAB/up.sh" >/dev/null
  bench_at_exit "$LAB/down.sh"
}

in_client() { ip netns exec nvlab-client "$@"; }

# bench_median: the median of the numbers on stdin, 3 decimals.
bench_median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# bench_row LABEL OURS PEER RATIO SAME: one row of the results table (BENCH_TABLE).
bench_row() {
  [ -n "$BENCH_TABLE" ] || return 0
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$BENCH_NAME" "$1" "$2" "$3" "$4" "$5" "$(date -u +%F)" >>"$BENCH_TABLE"
}

# bench_same_default OURS THEIRS: both result files hold the same lines.
bench_same_default() { cmp -s "$1" "$2"; }
# The comparison of results bench_pair uses; a bench may point it at its own function.
BENCH_SAME=bench_same_default

# bench_pair LABEL OURS_RUN OURS_RESULT PEER_RUN PEER_RESULT [PEER_OK [OURS_OK]]
#   Runs OURS_RUN and PEER_RUN (shell functions or commands) $RUNS times each, run by
#   run and alternating which goes first, each with its output (stdout and stderr) in
#   a file of its own. OURS_RESULT / PEER_RESULT FILE print the results found in one
#   run's output, one a line. Every exit status is recorded: one outside OURS_OK /
#   PEER_OK (extended regular expressions, default 0) fails the comparison. Every run's
#   results must equal ours of the first run ($BENCH_SAME). Prints the median times and
#   their ratio, or no ratio and why when a run failed or the results differ.
bench_pair() {
  local label=$1 ours_run=$2 ours_result=$3 peer_run=$4 peer_result=$5 peer_ok=${6:-0} ours_ok=${7:-0}
  local dir i side run ok t0 t1 rc order why=() ours_t=() peer_t=()
  dir=$(mktemp -d "$BENCH_TMP/pair.XXXXXX")
  for ((i = 1; i <= RUNS; i++)); do
    order=(ours peer)
    ((i % 2)) || order=(peer ours)
    for side in "${order[@]}"; do
      if [ "$side" = ours ]; then run=$ours_run ok=$ours_ok; else run=$peer_run ok=$peer_ok; fi
      rc=0
      t0=$(date +%s.%N)
      ($run) >"$dir/$side.$i.out" 2>&1 </dev/null || rc=$?
      t1=$(date +%s.%N)
      if [ "$side" = ours ]; then ours_t+=("$(echo "$t1 - $t0" | bc -l)"); else peer_t+=("$(echo "$t1 - $t0" | bc -l)"); fi
      echo "$rc" >"$dir/$side.$i.status"
      if ! [[ $rc =~ ^($ok)$ ]]; then
        why+=("$( [ "$side" = ours ] && echo netvane || echo peer) run $i exited $rc")
        sed 's/^/      /' "$dir/$side.$i.out" | tail -n 5 >&2
      fi
      if [ "$side" = ours ]; then $ours_result "$dir/$side.$i.out" >"$dir/$side.$i.res" 2>&1 || true
      else $peer_result "$dir/$side.$i.out" >"$dir/$side.$i.res" 2>&1 || true; fi
    done
  done
  local same=yes
  for ((i = 1; i <= RUNS; i++)); do
    for side in ours peer; do
      [ "$side.$i" = ours.1 ] && continue
      if ! $BENCH_SAME "$dir/ours.1.res" "$dir/$side.$i.res"; then
        same=no
        why+=("results of $( [ "$side" = ours ] && echo netvane || echo peer) run $i differ from netvane run 1")
      fi
    done
  done
  [ -s "$dir/ours.1.res" ] || { same=no; why+=("netvane found nothing"); }
  local ours_m peer_m ratio
  ours_m=$(printf '%s\n' "${ours_t[@]}" | bench_median)
  peer_m=$(printf '%s\n' "${peer_t[@]}" | bench_median)
  if [ ${#why[@]} -eq 0 ]; then
    ratio=$(printf '%.2f' "$(echo "$ours_m / $peer_m" | bc -l)")
    printf '%-44s netvane %8.3f s   peer %8.3f s   ratio %6.2f   same results (%d lines)\n' \
      "$label" "$ours_m" "$peer_m" "$ratio" "$(wc -l <"$dir/ours.1.res")"
    bench_row "$label" "$ours_m" "$peer_m" "$ratio" "yes ($(wc -l <"$dir/ours.1.res") lines)"
  else
    printf '%-44s netvane %8.3f s   peer %8.3f s   NO RATIO:' "$label" "$ours_m" "$peer_m"
    printf ' %s;' "${why[@]}"
    echo
    printf '    exit statuses: netvane %s, peer %s\n' "$(cat "$dir"/ours.*.status | paste -sd' ')" \
      "$(cat "$dir"/peer.*.status | paste -sd' ')"
    if [ "$same" = no ]; then
      { diff "$dir/ours.1.res" "$dir/peer.1.res" || true; } | head -n 20 | sed 's/^/    /'
    fi
    bench_row "$label" "$ours_m" "$peer_m" "—" "$same (${why[*]})"
    BENCH_STATUS=1
  fi
}

# bench_records FILE FIELD KEY=VALUE: reads the `--format json` records in FILE and
# prints FIELD of every record whose KEY is VALUE (true, open, ...), sorted, one a line.
bench_records() {
  python3 - "$1" "$2" "$3" <<'PY'
import ipaddress, json, sys
path, field, cond = sys.argv[1:]
key, want = cond.split("=", 1)
text = open(path).read()
records, _ = json.JSONDecoder().raw_decode(text, text.index("["))  # stderr lines may come first
def fmt(v): return json.dumps(v).strip('"')
def order(v):
    try: return (0, int(ipaddress.ip_address(v)))
    except ValueError: return (0, int(v)) if str(v).isdigit() else (1, str(v))
for v in sorted((r[field] for r in records if fmt(r[key]) == want), key=order): print(v)
PY
}
