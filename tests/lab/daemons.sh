# Starts the lab's daemons; sourced by up.sh after the network is built.
# shellcheck shell=bash

render() { # template -> file in $RUN/conf, with the lab's paths filled in
  sed -e "s|@RUN@|$RUN|g" -e "s|@PUB@|$PUB|g" -e "s|@LAB@|$LAB_DIR|g" "$LAB_DIR/conf/$1" >"$RUN/conf/${2:-$1}"
}

start() { # name ns command... : a session leader in the namespace, its PID recorded
  local name=$1 ns=$2
  shift 2
  setsid ip netns exec "$PREFIX$ns" "$@" </dev/null >>"$RUN/log/$name.log" 2>&1 9>&- &
  record_pid $! "$name" "$PREFIX$ns"
}

waits=()
want() { waits+=("$*"); } # name ns tcp|udp port

wait_all() {
  local deadline=$((SECONDS + 40)) w name ns proto port
  for w in "${waits[@]}"; do
    read -r name ns proto port <<<"$w"
    until [ -n "$(ip netns exec "$PREFIX$ns" ss -Hln "--$proto" "sport = :$port" 2>/dev/null)" ]; do
      if [ $SECONDS -ge $deadline ]; then
        echo "lab: $name did not start listening on $proto/$port in $PREFIX$ns; its log:" >&2
        tail -n 20 "$RUN/log/$name.log" >&2
        exit 1
      fi
      sleep 0.1
    done
  done
}

# Some daemons listen before they answer: ask them like a client until they do.
probe() { # name regex command... (run in the client namespace)
  local name=$1 regex=$2 deadline=$((SECONDS + 30))
  shift 2
  until ip netns exec "${PREFIX}client" "$@" 2>/dev/null | grep -Eq -- "$regex"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "lab: $name listens but does not answer: $*; its log:" >&2
      tail -n 20 "$RUN/log/$name.log" >&2
      exit 1
    fi
    sleep 0.2
  done
}

# The lab user exists only inside the namespaces that need it: ip netns exec bind-mounts
# /etc/netns/<ns>/{passwd,shadow,group} over the machine's files.
lab_user() { # ns
  local dir=/etc/netns/$PREFIX$1 hash
  hash=$(openssl passwd -6 -salt nvlabsalt "$LAB_PASS")
  { grep -v "^$LAB_USER:" /etc/passwd; echo "$LAB_USER:x:4242:4242:Netvane Lab User,Lab room 1,555-0100,:$PUB/home/$LAB_USER:/bin/sh"; } >"$dir/passwd"
  { grep -v "^$LAB_USER:" /etc/group; echo "$LAB_USER:x:4242:"; } >"$dir/group"
  # The machine's accounts stay, locked: no copy of their password hashes.
  { grep -v "^$LAB_USER:" /etc/shadow | awk -F: -v OFS=: '{ $2 = "*"; print }'
    echo "$LAB_USER:$hash:20000:0:99999:7:::"; } >"$dir/shadow"
  chmod 644 "$dir/passwd" "$dir/group"
  chmod 640 "$dir/shadow"
  chgrp shadow "$dir/shadow" 2>/dev/null || true
}

mkdir -p "$PUB/home/$LAB_USER" "$RUN/state" "$PUB/www"
printf 'Testing the lab.\nSecond line of the plan.\n' >"$PUB/home/$LAB_USER/.plan"
printf 'Netvane lab project\n' >"$PUB/home/$LAB_USER/.project"
chown -R 4242:4242 "$PUB/home/$LAB_USER"
chmod 755 "$PUB/home/$LAB_USER"
chmod 644 "$PUB/home/$LAB_USER/.plan" "$PUB/home/$LAB_USER/.project"

# --- nsd (nvlab-dns) -----------------------------------------------------------------------
mkdir -p "$RUN/zones" "$RUN/state/nsd"
python3 "$LAB_DIR/tools/zones.py" "$RUN/zones"
render nsd.conf
start nsd dns nsd -d -c "$RUN/conf/nsd.conf"
want nsd dns udp 53
want nsd dns tcp 53

# --- snmpd (nvlab-snmp1, nvlab-snmp2, and the router nvlab-r2), each in its own PID namespace
for agent in 1 2 3; do
  ns=snmp$agent
  [ "$agent" = 3 ] && ns=r2
  mkdir -p "$RUN/state/snmp$agent"
  render "snmpd$agent.conf"
  start "snmpd$agent" "$ns" env SNMP_PERSISTENT_DIR="$RUN/state/snmp$agent" \
    unshare --pid --fork --mount-proc --kill-child \
    snmpd -f -C -c "$RUN/conf/snmpd$agent.conf" -m '' -Lo -p "$RUN/state/snmp$agent/snmpd.pid" -I -smux
  want "snmpd$agent" "$ns" udp 161
done
# Something for agent 1's TCP-MIB tables: a listener on 22 and one established loopback connection.
printf 'SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n' >"$RUN/conf/snmp1-banner"
start snmp1-banner22 snmp1 socat -t 1 TCP6-LISTEN:22,ipv6only=0,reuseaddr,fork "EXEC:cat $RUN/conf/snmp1-banner"
start snmp1-tcp-server snmp1 socat -u TCP-LISTEN:7777,bind=127.0.0.1,reuseaddr OPEN:/dev/null
start snmp1-tcp-client snmp1 socat -u "EXEC:sleep 1000000" TCP:127.0.0.1:7777,sourceport=40007,reuseaddr,retry=100,interval=0.1
want snmp1-banner22 snmp1 tcp 22

# --- Samba (nvlab-smb) ---------------------------------------------------------------------
lab_user smb
mkdir -p "$RUN/state/samba/"{private,lock,state,cache,pid,ncalrpc,bind-dns} \
  "$PUB/smb/"{public,dropbox,private,hidden}
chmod 700 "$RUN/state/samba/private"
printf 'Hello from the public share.\n' >"$PUB/smb/public/readme.txt"
printf 'Hello from the private share.\n' >"$PUB/smb/private/secret.txt"
printf 'Hello from the hidden share.\n' >"$PUB/smb/hidden/hidden.txt"
chmod 777 "$PUB/smb/dropbox"
chown -R 4242:4242 "$PUB/smb/private"
chmod 755 "$PUB/smb" "$PUB/smb/public" "$PUB/smb/private" "$PUB/smb/hidden"
render smb.conf
printf '%s\n%s\n' "$LAB_PASS" "$LAB_PASS" |
  ip netns exec "${PREFIX}smb" smbpasswd -c "$RUN/conf/smb.conf" -s -a "$LAB_USER" >"$RUN/log/smbpasswd.log" 2>&1 ||
  { cat "$RUN/log/smbpasswd.log" >&2; die "could not add the Samba lab user"; }
start nmbd smb nmbd --foreground --no-process-group --debug-stdout -s "$RUN/conf/smb.conf"
start smbd smb smbd --foreground --no-process-group --debug-stdout -s "$RUN/conf/smb.conf"
want nmbd smb udp 137
want smbd smb tcp 445
want smbd smb tcp 139
# A second NetBIOS host with nmbd only (no smbd): nvlab-registrar, name NVLAB-NMB.
mkdir -p "$RUN/state/nmbonly/"{private,lock,state,cache,pid,ncalrpc,bind-dns}
chmod 700 "$RUN/state/nmbonly/private"
render nmbonly.conf
start nmbd-nmbonly registrar nmbd --foreground --no-process-group --debug-stdout -s "$RUN/conf/nmbonly.conf"
want nmbd-nmbonly registrar udp 137

# --- nvlab-srv: openbsd-inetd (with fingerd, telnetd and tftpd), chrony, banner fixtures ----------
lab_user srv
mkdir -p "$RUN/state/inetd-run" "$RUN/state/chrony" "$RUN/banners" "$RUN/tftp"
render inetd.conf
render chrony.conf
# inetd writes /run/inetd.pid and login writes /run/utmp: give them a private /run.
# Its own host name too, for the telnet banner and prompt.
start inetd srv unshare --mount --uts sh -c \
  'hostname srv && mount --bind "$1" /run && exec inetd -i -R 100000 "$2"' \
  sh "$RUN/state/inetd-run" "$RUN/conf/inetd.conf"
for port in 7 9 13 19 23 37 79; do want inetd srv tcp $port; done
for port in 7 9 13 19 37 69; do want inetd srv udp $port; done
start chronyd srv chronyd -x -d -u root -f "$RUN/conf/chrony.conf"
want chronyd srv udp 123
printf '220 srv.nvlab.test FTP lab fixture ready\r\n' >"$RUN/banners/21"
printf 'SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3\r\n' >"$RUN/banners/22"
printf '220 mail.nvlab.test ESMTP lab fixture\r\n' >"$RUN/banners/25"
printf '+OK srv.nvlab.test POP3 lab fixture ready\r\n' >"$RUN/banners/110"
for port in 21 22 25 110; do
  start "banner$port" srv socat -t 1 "TCP6-LISTEN:$port,ipv6only=0,reuseaddr,fork" "EXEC:$LAB_DIR/tools/banner.sh $RUN/banners/$port"
  want "banner$port" srv tcp "$port"
done

# --- WhoIs registry and registrar ------------------------------------------------------------
for role in registry registrar; do
  start "whois-$role" "$role" socat -t 10 -T 15 TCP6-LISTEN:43,ipv6only=0,reuseaddr,fork \
    "EXEC:python3 $LAB_DIR/tools/whois.py $role"
  want "whois-$role" "$role" tcp 43
done

# --- nginx and tinyproxy (nvlab-web) ----------------------------------------------------------
# nginx workers run as nobody: pages and temp files live where nobody can reach them
mkdir -p "$RUN/state/nginx" "$PUB/nginx"
cat >"$PUB/www/index.html" <<'HTML'
<!DOCTYPE html>
<html><head><title>Netvane lab web server</title></head>
<body><h1>Netvane lab web server</h1><p>It works.</p></body></html>
HTML
python3 - "$PUB/www/large.html" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("<!DOCTYPE html>\n<html><head><title>Large page</title></head><body>\n")
    for i in range(20000):
        f.write(f"<p>line {i:05d} of the large lab page</p>\n")
    f.write("</body></html>\n")
PY
# onemib.txt: exactly 1 MiB, 16384 lines of 64 bytes; latin1.html: ISO-8859-1 bytes.
python3 - "$PUB/www/onemib.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(16384):
        f.write(f"{i:05d} {'of the one-MiB lab body, sixty-four bytes a line':.<57}\n")
PY
printf '<html><body><p>caf\xe9 cr\xe8me br\xfbl\xe9e</p></body></html>\n' >"$PUB/www/latin1.html"
printf 'nvweb:%s\n' "$(openssl passwd -apr1 -salt nvlabweb Web-Pass-3)" >"$PUB/nginx/htpasswd"
chmod 644 "$PUB/nginx/htpasswd" "$PUB/www/onemib.txt" "$PUB/www/latin1.html"
# The HTTPS server's certificate: self-signed, made anew for every lab.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
  -subj "/CN=web.nvlab.test" -addext "subjectAltName=DNS:web.nvlab.test,DNS:www.nvlab.test,IP:$V4.3.80" \
  -keyout "$RUN/conf/web-selfsigned.key" -out "$RUN/conf/web-selfsigned.crt" 2>/dev/null
render nginx-more.conf
render nginx.conf
start nginx web nginx -c "$RUN/conf/nginx.conf" -e "$RUN/log/nginx-error.log"
want nginx web tcp 80
want nginx web tcp 443
sed -e 's|@NAME@|tinyproxy-open|' -e 's|@PORT@|3128|' -e 's|@AUTH@||' \
  "$LAB_DIR/conf/tinyproxy.conf" >"$RUN/conf/tinyproxy-open.conf"
sed -e 's|@NAME@|tinyproxy-auth|' -e 's|@PORT@|3129|' -e 's|@AUTH@|BasicAuth nvproxy Proxy-Pass-7|' \
  "$LAB_DIR/conf/tinyproxy.conf" >"$RUN/conf/tinyproxy-auth.conf"
for p in open auth; do
  start "tinyproxy-$p" web tinyproxy -d -c "$RUN/conf/tinyproxy-$p.conf"
done
want tinyproxy-open web tcp 3128
want tinyproxy-auth web tcp 3129

wait_all
probe nsd "hostmaster\.nvlab\.test\. [0-9]+" dig +short +time=1 +tries=1 @"$V4.3.53" SOA nvlab.test
probe nmbd "NVLABWG +<1e>" nmblookup -A "$V4.3.139"
probe nmbd-nmbonly "NVLABWG2 +<1e>" nmblookup -A "$V4.3.44"
probe chronyd " s8 " ntpdig -t 1 "$V4.3.10"
