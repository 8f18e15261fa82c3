#!/usr/bin/env bash
# netvane-cli sysinfo against the lab's snmpd agents, every area compared with
# net-snmp's snmpget/snmpbulkwalk reading the same objects. Values that move
# (uptime, load, free memory, used disk space) are read by the peer before and
# after our run and must lie between the two readings (or within a small margin).
. "$(dirname "$0")/../checks.sh"
a1=10.201.3.161
a2=10.201.3.162

peer() { # peer FILE COMMUNITY HOST: the subtrees System Info reads
  local out=$1 c=$2 h=$3
  : >"$out"
  for t in 1.3.6.1.2.1.1.1 1.3.6.1.2.1.1.3 1.3.6.1.2.1.2.2.1.1 1.3.6.1.2.1.2.2.1.2 1.3.6.1.2.1.2.2.1.5 \
           1.3.6.1.2.1.2.2.1.8 1.3.6.1.4.1.2021.10.1.5 1.3.6.1.2.1.25.3.3.1.1 1.3.6.1.4.1.2021.4 \
           1.3.6.1.2.1.25.2.3.1 1.3.6.1.2.1.6.13.1.1 1.3.6.1.2.1.25.4.2.1 1.3.6.1.2.1.25.5.1.1.2 \
           1.3.6.1.2.1.25.6.3.1.2; do
    snmpbulkwalk -On -Oe -Ot -v2c -c "$c" "$h" "$t" >>"$out"
  done
}

peer "$tmp/before" public $a1
run sysinfo $a1 --format json >"$tmp/got.json"
check "sysinfo exit 0" test $? -eq 0
peer "$tmp/after" public $a1
run sysinfo $a1 >"$tmp/got.txt"

python3 - "$tmp/before" "$tmp/after" "$tmp/got.json" <<'PY' >"$tmp/py.out"
import json, re, sys
def load(path):
    d = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"^\.([0-9.]+) = (?:([A-Za-z0-9-]+): )?(.*)$", line.rstrip("\n"))
        if not m: continue
        oid, typ, val = m.groups()
        if typ == "STRING" and val.startswith('"') and val.endswith('"'): val = val[1:-1]
        d[oid] = val
    return d
b, a, got = load(sys.argv[1]), load(sys.argv[2]), json.load(open(sys.argv[3]))
def col(d, base):
    p = base + "."
    return [(k[len(p):], v) for k, v in d.items() if k.startswith(p)]
def num(v): return int(v.split()[0])
def between(x, lo, hi, margin=0): return min(lo, hi) - margin <= x <= max(lo, hi) + margin
def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + detail))

s = got["system"]
check("sysDescr", s["description"] == b["1.3.6.1.2.1.1.1.0"], s["description"])
check("sysUpTime between the peer's readings", between(s["uptime"], num(b["1.3.6.1.2.1.1.3.0"]), num(a["1.3.6.1.2.1.1.3.0"])), str(s["uptime"]))

status = {1: "UP", 2: "DOWN", 3: "Testing", 4: "Unknown", 5: "Dormant", 6: "Not present", 7: "Lower layer down"}
want = [(int(i), b["1.3.6.1.2.1.2.2.1.2." + i], int(b["1.3.6.1.2.1.2.2.1.5." + i]), status[int(b["1.3.6.1.2.1.2.2.1.8." + i])])
        for i, _ in col(b, "1.3.6.1.2.1.2.2.1.1")]
rows = [(r["index"], r["description"], r["speed"], r["status"]) for r in got["interfaces"]["rows"]]
check("interface rows", rows == want, "%s != %s" % (rows, want))

ld = got["load"]
n = len(col(b, "1.3.6.1.2.1.25.3.3.1.1"))
check("processor count = hrProcessorTable rows", ld["processors"] == n, "%s != %s" % (ld["processors"], n))
for k, i in (("load1", "1"), ("load5", "2"), ("load15", "3")):
    lo, hi = int(b["1.3.6.1.4.1.2021.10.1.5." + i]), int(a["1.3.6.1.4.1.2021.10.1.5." + i])
    check(k + " = laLoadInt", between(ld[k], lo, hi), "%s not in %s..%s" % (ld[k], lo, hi))
bars = [ld[k] // n if n > 1 else ld[k] for k in ("load1", "load5", "load15")]
check("load bars = laLoadInt / processors", ld["bars"] == bars, "%s != %s" % (ld["bars"], bars))

def ucd(d, n): return int(d["1.3.6.1.4.1.2021.4.%d.0" % n])
mem = {m["kind"]: m for m in got["memory"]}
total = ucd(b, 5) * 1024
free_b = (ucd(b, 6) + ucd(b, 15) + ucd(b, 14)) * 1024
free_a = (ucd(a, 6) + ucd(a, 15) + ucd(a, 14)) * 1024
check("physical total = memTotalReal", mem["physical"]["total"] == total, "%s != %s" % (mem["physical"]["total"], total))
check("physical free = memAvailReal + memCached + memBuffer", between(mem["physical"]["free"], free_b, free_a, total // 100),
      "%s not in %s..%s" % (mem["physical"]["free"], free_b, free_a))
vt = (ucd(b, 5) + ucd(b, 3)) * 1024
check("virtual total = memTotalReal + memTotalSwap", mem["virtual"]["total"] == vt, "%s != %s" % (mem["virtual"]["total"], vt))
check("virtual free = memTotalFree", between(mem["virtual"]["free"], ucd(b, 11) * 1024, ucd(a, 11) * 1024, vt // 100))
check("swap shown exactly when the agent has swap", ("swap" in mem) == (ucd(b, 3) > 0))
for k, m in mem.items():
    pct = round((m["total"] - m["free"]) / m["total"] * 100)
    check("memory %s used percent" % k, m["usedPercent"] == pct, "%s != %s" % (m["usedPercent"], pct))

st = "1.3.6.1.2.1.25.2.3.1"
wanted = []
for i, d in col(b, st + ".3"):
    low = d.lower()
    units = int(b.get(st + ".4." + i, "0").split()[0])
    if units == 0 or low in ("/dev", "memory buffers", "memory buffer", "swap space", "physical ram") or low.split(" ")[-1] == "memory":
        continue
    size = int(b[st + ".5." + i]) * units // 1024
    used_b, used_a = int(b[st + ".6." + i]) * units // 1024, int(a[st + ".6." + i]) * units // 1024
    wanted.append((d, size, used_b, used_a))
wanted = wanted[:5]
storage = got["storage"]
check("storage rows: descriptions and sizes", [(x["description"], x["size"]) for x in storage] == [(w[0], w[1]) for w in wanted],
      "%s != %s" % ([(x["description"], x["size"]) for x in storage], [(w[0], w[1]) for w in wanted]))
for x, w in zip(storage, wanted):
    check("storage %s used" % w[0], between(x["used"], w[2], w[3], w[1] // 200))
    pct = round(x["used"] / x["size"] * 100) if x["size"] > 0 else 0
    check("storage %s used percent" % w[0], x["usedPercent"] == pct, "%s != %s" % (x["usedPercent"], pct))

conns = []
for rest, state in col(b, "1.3.6.1.2.1.6.13.1.1"):
    p = rest.split(".")
    conns.append((".".join(p[0:4]), int(p[4]), ".".join(p[5:9]), 0 if state == "2" else int(p[9]), int(state)))
ours = [(c["local"], c["localPort"], c["remote"], c["remotePort"], c["state"]) for c in got["connections"]]
check("TCP connection rows = tcpConnState", ours == conns, "%s != %s" % (ours, conns))
check("the lab's established connection is listed", ("127.0.0.1", 40007, "127.0.0.1", 7777, 5) in ours)

procs = []
run = "1.3.6.1.2.1.25.4.2.1"
for i, name in col(b, run + ".2"):
    path = b.get(run + ".4." + i, "")
    cmd = path + (name if path.endswith("/") or path.endswith("\\") else "") + " " + b.get(run + ".5." + i, "")
    procs.append((name, int(i), cmd, int(b.get("1.3.6.1.2.1.25.5.1.1.2." + i, "0").split()[0])))
ourp = [(p["name"], p["pid"], p["command"], p["memory"]) for p in got["processes"]]
check("process rows: names, ids and command lines", [x[:3] for x in ourp] == [x[:3] for x in procs], "%s != %s" % (ourp, procs))
check("process memory = hrSWRunPerfMem", all(between(o[3], w[3], int(a.get("1.3.6.1.2.1.25.5.1.1.2.%d" % w[1], "0").split()[0]), 4096)
                                               for o, w in zip(ourp, procs)), "%s / %s" % (ourp, procs))

names = [v for _, v in col(b, "1.3.6.1.2.1.25.6.3.1.2")][:800]
kept = [v for v in names if " (KB" not in v]
check("installed software count", len(got["software"]) == len(kept), "%d != %d" % (len(got["software"]), len(kept)))
check("installed software names", [x["name"] for x in got["software"]] == kept)
check("install dates are dates", all(re.match(r"^\d{4}-\d\d-\d\d \d\d:\d\d$", x["date"]) for x in got["software"]))
PY
cat "$tmp/py.out"
check "every area equals the peer" test -z "$(grep '^FAIL' "$tmp/py.out")"
check "python compared the areas" grep -q '^ok   installed software names' "$tmp/py.out"

# The text form names every area.
for area in '^System: Netvane lab agent 1' '^Uptime: ' '^Interfaces: 2' '^System load: ' '^Physical mem: ' \
            '^Disk usage:' '^Connections: ' '^Processes: 1$' '^Software: '; do
  check "text has $area" grep -q "$area" "$tmp/got.txt"
done

# SNMPv1 on the second agent: GetNext walks and one Get per interface.
run sysinfo $a2 -v 1 -c lab2ro --format json >"$tmp/v1.json"
check "v1 exit 0" test $? -eq 0
check "v1 sysDescr" test "$(json "$tmp/v1.json" '[r["system"]["description"]]')" = "$(snmpget -Oqv -v1 -c lab2ro $a2 1.3.6.1.2.1.1.1.0 | tr -d '"')"
check "v1 interfaces" test "$(json "$tmp/v1.json" '[" ".join(x["description"] for x in r["interfaces"]["rows"])]')" = "lo eth0"
check "v1 agent without TCP sockets: no connection rows" test "$(json "$tmp/v1.json" '[len(r["connections"])]')" = 0

# A wrong community: no answer; the system step fails and the run says so.
run sysinfo $a2 -c wrong -t 300 -r 1 >"$tmp/silent.txt"
check "silent agent exits 1" test $? -eq 1
check "silent agent: Uptime: Timeout" grep -qx 'Uptime: Timeout' "$tmp/silent.txt"
checks_done
