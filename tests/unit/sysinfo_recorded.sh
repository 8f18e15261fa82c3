#!/usr/bin/env bash
# netvane-cli sysinfo against recorded walks of real devices served by snmpsim
# on loopback: a Cisco Catalyst 3750 (CISCO-PROCESS-MIB and CISCO-MEMORY-POOL-MIB,
# no UCD objects) and a Windows XP host (HOST-RESOURCES only: memory from its
# storage table). The walks are the examples shipped with Debian's snmpsim
# package; the expected values are computed from the same files.
# Usage: sysinfo_recorded.sh NETVANE_CLI   (exit 77 without snmpsimd)
set -u
cli=$1
examples=/usr/share/doc/snmpsim/examples/data
command -v snmpsimd >/dev/null && [ -f "$examples/cisco_16_switch.snmprec.gz" ] || { echo "snmpsimd or its example walks missing"; exit 77; }
tmp=$(mktemp -d)
chmod 755 "$tmp"
sim=
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
mkdir -p "$tmp/walks" "$tmp/cache"
zcat "$examples/cisco_16_switch.snmprec.gz" >"$tmp/walks/cisco3750.snmprec"
zcat "$examples/recorded/winxp-full-walk.snmprec.gz" >"$tmp/walks/winxp.snmprec"
chmod -R a+rwX "$tmp/walks" "$tmp/cache"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=()
[ "$(id -u)" -eq 0 ] && user=(--process-user=nobody --process-group=nogroup)
snmpsimd --v2c-arch --data-dir="$tmp/walks" --cache-dir="$tmp/cache" --agent-udpv4-endpoint=127.0.0.1:$port \
  "${user[@]}" --logging-method=null >"$tmp/sim.log" 2>&1 &
sim=$!
for _ in $(seq 100); do
  snmpget -v2c -c winxp -t 0.2 -r 0 127.0.0.1:$port 1.3.6.1.2.1.1.5.0 >/dev/null 2>&1 && break
  sleep 0.2
done
run() { "$cli" --ini "$tmp/netvane.ini" sysinfo 127.0.0.1 -p "$port" --format json -t 2000 -r 2 "$@"; }
run -c cisco3750 >"$tmp/cisco.json" || echo "cisco run failed"
run -c winxp >"$tmp/winxp.json" || echo "winxp run failed"

python3 - "$tmp/walks" "$tmp/cisco.json" "$tmp/winxp.json" <<'PY'
import json, sys
walks, cisco_path, xp_path = sys.argv[1:]
def rec(name):
    d = {}
    for line in open(f"{walks}/{name}.snmprec", encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("|", 2)
        if len(parts) != 3: continue
        oid, tag, val = parts
        if tag.endswith("x"): val = bytes.fromhex(val).decode("latin-1")
        d[oid] = val
    return d
def col(d, base):
    p = base + "."
    return [(k[len(p):], v) for k, v in sorted(d.items(), key=lambda kv: [int(x) for x in kv[0].split(".")]) if k.startswith(p)]
fails = 0
def check(name, ok, detail=""):
    global fails
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else "  " + str(detail)))
    fails += not ok

# Cisco: the *Rev CPU objects and both memory pools.
c, got = rec("cisco3750"), json.load(open(cisco_path))
check("cisco: OS from sysDescr", got["system"]["os"] == "Cisco 12.2(55)SE10", got["system"]["os"])
check("cisco: uptime", got["system"]["uptime"] == int(c["1.3.6.1.2.1.1.3.0"]))
cpm = "1.3.6.1.4.1.9.9.109.1.1.1.1."
load = got["load"]
check("cisco: load from cpmCPUTotal*Rev", load.get("cisco") and [load["load1"], load["load5"], load["load15"]] ==
      [int(c[cpm + "6.1"]), int(c[cpm + "7.1"]), int(c[cpm + "8.1"])], load)
check("cisco: one processor, bars = percentages", load.get("processors") == 1 and load.get("bars") == [load["load1"], load["load5"], load["load15"]], load)
pool = "1.3.6.1.4.1.9.9.48.1.1.1."
want = [{"kind": "cpu", "total": int(c[pool + "5.1"]) + int(c[pool + "6.1"]), "free": int(c[pool + "6.1"])},
        {"kind": "io", "total": int(c[pool + "5.2"]) + int(c[pool + "6.2"]), "free": int(c[pool + "6.2"])}]
check("cisco: memory pools 1 and 2", [{k: m[k] for k in ("kind", "total", "free")} for m in got["memory"]] == want, got["memory"])
ifs = [int(i) for i, _ in col(c, "1.3.6.1.2.1.2.2.1.1")]
check("cisco: interface rows", [r["index"] for r in got["interfaces"]["rows"]] == ifs and got["interfaces"]["ifNumber"] == int(c["1.3.6.1.2.1.2.1.0"]))
check("cisco: interface descriptions", [r["description"] for r in got["interfaces"]["rows"]] == [v for _, v in col(c, "1.3.6.1.2.1.2.2.1.2")])

# Windows XP: HOST-RESOURCES only.
x, got = rec("winxp"), json.load(open(xp_path))
check("winxp: OS from sysDescr", got["system"]["os"] == "Windows 5.1", got["system"]["os"])
st = "1.3.6.1.2.1.25.2.3.1."
descr = dict(col(x, st + "3"))
phys = [i for i, d in descr.items() if d.lower() == "physical memory"][0]
units = int(x[st + "4." + phys])
total = int(x[st + "5." + phys]) * units
free = total - int(x[st + "6." + phys]) * units
mem = {m["kind"]: m for m in got["memory"]}
check("winxp: physical memory from hrStorage", mem.get("physical", {}).get("total") == total and mem["physical"]["free"] == free, mem)
check("winxp: no UCD load", not got["load"].get("load1") and got["load"].get("error"), got["load"])
disks = []
for i, d in col(x, st + "3"):
    u = int(x.get(st + "4." + i, 0))
    low = d.strip().lower()
    if u == 0 or low.split(" ")[-1] == "memory": continue
    size, used = int(x[st + "5." + i]) * u // 1024, int(x[st + "6." + i]) * u // 1024
    disks.append({"description": d.strip(), "size": size, "used": used, "usedPercent": round(used / size * 100) if size > 0 else 0})
check("winxp: storage rows", got["storage"] == disks[:5], (got["storage"], disks))
procs = col(x, "1.3.6.1.2.1.25.4.2.1.2")
check("winxp: processes", [(p["name"], p["pid"]) for p in got["processes"]] == [(v, int(i)) for i, v in procs], len(got["processes"]))
check("winxp: command lines", all(p["command"].startswith(x.get("1.3.6.1.2.1.25.4.2.1.4.%d" % p["pid"], "")) for p in got["processes"]))
names = [v for _, v in col(x, "1.3.6.1.2.1.25.6.3.1.2") if " (KB" not in v]
# Some names are in a Windows code page: those are compared by position only.
ours = [s["name"] for s in got["software"]]
check("winxp: installed software without hot-fixes", len(ours) == len(names) and
      all(o == n for o, n in zip(ours, names) if n.isascii()), (len(ours), len(names)))
check("winxp: install dates", all(len(s["date"]) == 16 for s in got["software"]))
conns = col(x, "1.3.6.1.2.1.6.13.1.1")
check("winxp: TCP rows", len(got["connections"]) == len(conns) and all(r["remotePort"] == 0 for r in got["connections"] if r["state"] == 2))
sys.exit(1 if fails else 0)
PY
