#!/usr/bin/env bash
# netvane-cli http against the lab's nginx (HTTP 80, HTTPS 443 with a self-signed
# certificate) and its two proxies on nvlab-web.
. "$(dirname "$0")/common.sh"
web=10.201.3.80
if ! curl -sf -o /dev/null http://$web/onemib.txt || ! curl -sf -o /dev/null http://$web/echo-head \
   || ! curl -sf -o /dev/null http://$web/headers; then
  echo "the running lab has no /onemib.txt, /echo-head or /headers: it predates the HTTP pages of tests/lab/daemons.sh;"
  echo "it is rebuilt by up.sh once its other users are gone (tests/lab/README.md)"
  exit 1
fi

# http OUT ARGS...: a request with the test's settings file; the pane lines in OUT.
http() { local out=$1; shift; run http "$@" >"$out"; }
# The lines of a reply after the three opening lines, without the closing empty line and
# the timing line (the last two).
reply_body() { sed -n '4,$p' "$1" | head -n -2; }
reply_line_ok() { grep -qxE 'Reply received \(reply time: [0-9]+ ms\)' <(line "$1" 2); }
dashes_ok() { test "$(line "$1" 3)" = "$(line "$1" 2 | tr -c '\n' -)"; }
notags=(--set HTTP/ShowTags=0)

# GET with "Display HTTP header and HTML tags" off: the text of the page, no header block.
http "$tmp/get.out" "${notags[@]}" http://$web/
check "GET exit 0" test $? -eq 0
check "GET: the request line ends in Ok" test "$(line "$tmp/get.out" 1)" = "Requesting http://$web/ .. Ok"
check "GET: reply time line" reply_line_ok "$tmp/get.out"
check "GET: dashes as long as the reply line" dashes_ok "$tmp/get.out"
check "GET: the page as text, no header" diff -u <(printf '%s\n' 'Netvane lab web server' 'Netvane lab web server' \
  'It works.' '') <(reply_body "$tmp/get.out")
check "GET: timing line" grep -qE '^Times: DNS [0-9.]+ ms, connect [0-9.]+ ms, TLS -, first byte [0-9.]+ ms, total [0-9.]+ ms$' \
  <(tail -n 2 "$tmp/get.out" | head -n 1)
check "GET: closing empty line" test -z "$(tail -n 1 "$tmp/get.out")"

# With the switch on (the default): the header block, an empty line, the raw body.
http "$tmp/raw.out" http://$web/index.html
check "GET raw: status line first" test "$(line "$tmp/raw.out" 4)" = "HTTP/1.1 200 OK"
check "GET raw: server header" grep -qx 'Server: nginx/1.22.1' "$tmp/raw.out"
check "GET raw: length header" grep -qx 'Content-Length: 141' "$tmp/raw.out"
curl -s http://$web/index.html >"$tmp/index.html"
check "GET raw: the body as served, after the header block" diff -u <(cat "$tmp/index.html"; echo; echo) \
  <(reply_body "$tmp/raw.out" | sed '1,/^$/d')

# HEAD shows the header block even with the switch off; a 404 shows it too.
http "$tmp/head.out" "${notags[@]}" --method HEAD http://$web/header
check "HEAD: header block" grep -qx 'X-Nvlab-Test: lab-header-42' "$tmp/head.out"
check "HEAD: no body" test "$(grep -c 'page with an extra header' "$tmp/head.out")" -eq 0
http "$tmp/404.out" "${notags[@]}" http://$web/missing
check "404 exit 0 (a reply came)" test $? -eq 0
check "404: header block" test "$(line "$tmp/404.out" 4)" = "HTTP/1.1 404 Not Found"
http "$tmp/hdr200.out" "${notags[@]}" http://$web/header
check "200 with the switch off: exit 0" test $? -eq 0
check "200 with the switch off: the body, no header block" diff -u <(printf '%s\n' 'page with an extra header' '') \
  <(reply_body "$tmp/hdr200.out")
check "200 with the switch off: no header line anywhere" test "$(grep -c 'X-Nvlab-Test' "$tmp/hdr200.out")" -eq 0

# POST: the data as a form body.
http "$tmp/post.out" "${notags[@]}" --method POST --data 'a=1&b=two' http://$web/echo
check "POST: what the server saw" diff -u <(printf '%s\n' 'method: POST' \
  'content-type: application/x-www-form-urlencoded' 'body: a=1&b=two' '') <(reply_body "$tmp/post.out")
http "$tmp/postset.out" "${notags[@]}" --set HTTP/Request=2 --set HTTP/PostData=from-settings http://$web/echo
check "POST from the settings" grep -qx 'body: from-settings' "$tmp/postset.out"
# The post data goes with a GET too, as its body (no form Content-Type: that is POST's).
http "$tmp/getdata.out" "${notags[@]}" --method GET --data 'q=lab&x=1' http://$web/echo
check "GET with data: what the server saw" diff -u <(printf '%s\n' 'method: GET' 'content-type: ' 'body: q=lab&x=1' '') \
  <(reply_body "$tmp/getdata.out")
# And with a HEAD, which ends at the reply's header (what the server saw is in X-Echo-*
# headers; an empty one is not sent): alone, through a redirection, in a redirect loop.
echo_headers() { grep '^X-Echo-' "$1"; }
http "$tmp/headdata.out" --method HEAD --data 'h=1&k=2' http://$web/echo-head
check "HEAD with data: exit 0" test $? -eq 0
check "HEAD with data: what the server saw" diff -u <(printf '%s\n' 'X-Echo-Method: HEAD' 'X-Echo-Body: h=1&k=2') \
  <(echo_headers "$tmp/headdata.out")
http "$tmp/headnodata.out" --method HEAD http://$web/echo-head
check "HEAD without data: no body sent" diff -u <(printf '%s\n' 'X-Echo-Method: HEAD') <(echo_headers "$tmp/headnodata.out")
http "$tmp/headredir.out" --method HEAD --data 'h=3' --set HTTP/Redirect=1 http://$web/redirect-echo-head
check "HEAD with data, redirected: exit 0" test $? -eq 0
check "HEAD with data, redirected: the data reached the target" diff -u \
  <(printf '%s\n' 'X-Echo-Method: HEAD' 'X-Echo-Body: h=3') <(echo_headers "$tmp/headredir.out")
check "HEAD with data, redirected: counted" grep -q ', redirects 1$' "$tmp/headredir.out"
http "$tmp/headloop.out" --method HEAD --data 'h=4' --set HTTP/Redirect=1 http://$web/loop
check "HEAD with data, a redirect loop: exit 1" test $? -eq 1
check "HEAD with data, a redirect loop ends after 10" grep -qx 'Error: Maximum (10) redirects followed' "$tmp/headloop.out"

# Control bytes in a reply (the echo of what we post) are shown as symbols, not passed
# to the terminal.
http "$tmp/ctrl.out" "${notags[@]}" --method POST --data "$(printf 'x\033[2Jy\007z')" http://$web/echo
check "control bytes: shown as symbols" grep -qxF "$(printf 'body: x\342\220\233[2Jy\342\220\207z')" "$tmp/ctrl.out"
check "control bytes: none reach the terminal" python3 -c 'import sys
sys.exit(1 if any(b < 32 and b not in (9, 10, 13) or b == 127 for b in open(sys.argv[1], "rb").read()) else 0)' "$tmp/ctrl.out"

# Redirects: followed only with Redirect on; at most 10; to HTTP and HTTPS only.
http "$tmp/noredir.out" "${notags[@]}" http://$web/redirect
check "Redirect off: the 301 and its Location" bash -c "grep -qx 'HTTP/1.1 301 Moved Permanently' '$tmp/noredir.out' &&
  grep -qx 'Location: http://$web/index.html' '$tmp/noredir.out'"
http "$tmp/redir.out" "${notags[@]}" --set HTTP/Redirect=1 http://$web/redirect
check "Redirect on: the page it leads to" grep -qx 'It works.' "$tmp/redir.out"
check "Redirect on: no 301 shown" test "$(grep -c '301' "$tmp/redir.out")" -eq 0
check "Redirect on: counted in the timing line" grep -q ', redirects 1$' "$tmp/redir.out"
check "Redirect on: the final URL before the timing line" test "$(tail -n 3 "$tmp/redir.out" | head -n 1)" = "Final URL: http://$web/index.html"
http "$tmp/redir0.out" "${notags[@]}" http://$web/
check "no redirect: no final URL line" test "$(grep -c '^Final URL' "$tmp/redir0.out")" -eq 0
http "$tmp/loop.out" --set HTTP/Redirect=1 http://$web/loop
check "a redirect loop: exit 1" test $? -eq 1
check "a redirect loop ends after 10" grep -qx 'Error: Maximum (10) redirects followed' "$tmp/loop.out"
http "$tmp/ftp.out" --set HTTP/Redirect=1 http://$web/redirect-ftp
check "a redirect to ftp is refused" grep -qx 'Error: Protocol "ftp" not supported or disabled in libcurl' "$tmp/ftp.out"

# Basic authorization; the credentials stay with the host they were given for.
auth=(--set HTTP/Username=nvweb --set HTTP/Password=Web-Pass-3)
http "$tmp/private0.out" "${notags[@]}" http://$web/private
check "no credentials: 401" test "$(line "$tmp/private0.out" 4)" = "HTTP/1.1 401 Unauthorized"
http "$tmp/private.out" "${notags[@]}" "${auth[@]}" http://$web/private
check "credentials: the private page" grep -qx 'private page for nvweb' "$tmp/private.out"
http "$tmp/same.out" "${notags[@]}" "${auth[@]}" --set HTTP/Redirect=1 http://$web/redirect-whoami
check "redirect to the same host: credentials sent" grep -qx 'authorization: Basic bnZ3ZWI6V2ViLVBhc3MtMw==' "$tmp/same.out"
http "$tmp/other.out" "${notags[@]}" "${auth[@]}" --set HTTP/Redirect=1 http://$web/redirect-other
check "redirect to another host: it was followed" grep -qx 'host: web.nvlab.test' "$tmp/other.out"
check "redirect to another host: no credentials" grep -qx 'authorization: ' "$tmp/other.out"
http "$tmp/userurl.out" "${notags[@]}" "http://nvweb:Web-Pass-3@$web/private"
check "credentials in the URL work" grep -qx 'private page for nvweb' "$tmp/userurl.out"
check "the URL's password is masked" test "$(line "$tmp/userurl.out" 1)" = "Requesting http://nvweb:****@$web/private .. Ok"
check "no password on any line" test "$(cat "$tmp"/*.out | grep -c 'Web-Pass-3')" -eq 0

# Cookies set by a redirecting reply go to the next address only with CookiesOn.
http "$tmp/cookie.out" "${notags[@]}" --set HTTP/Redirect=1 --set HTTP/CookiesOn=1 http://$web/set-cookie
check "CookiesOn: the cookie is sent after the redirect" grep -qx 'cookie: nvlab=crumb-7' "$tmp/cookie.out"
http "$tmp/nocookie.out" "${notags[@]}" --set HTTP/Redirect=1 http://$web/set-cookie
check "CookiesOn off: no cookie" grep -qx 'cookie: ' "$tmp/nocookie.out"
check "the agent setting is sent" grep -qx 'user-agent: Mozilla/4.0 (compatible; MSIE 6.0)' "$tmp/nocookie.out"

# Proxies: the open one forwards; the password one answers 407 without its credentials.
http "$tmp/proxy.out" --set HTTP/ProxyHost=$web --set HTTP/ProxyPort=3128 http://$web/header
check "open proxy: the page through it" grep -qx 'Via: 1.1 tinyproxy-open (tinyproxy/1.11.1)' "$tmp/proxy.out"
check "open proxy: the page's own header" grep -qx 'X-Nvlab-Test: lab-header-42' "$tmp/proxy.out"
http "$tmp/p407.out" --set HTTP/ProxyHost=$web --set HTTP/ProxyPort=3129 http://$web/header
check "password proxy without credentials: 407" test "$(line "$tmp/p407.out" 4)" = "HTTP/1.0 407 Proxy Authentication Required"
http "$tmp/p200.out" --set HTTP/ProxyHost=$web --set HTTP/ProxyPort=3129 --set HTTP/ProxyUser=nvproxy \
  --set HTTP/ProxyPswd=Proxy-Pass-7 http://$web/header
check "password proxy with credentials: 200" test "$(line "$tmp/p200.out" 4)" = "HTTP/1.1 200 OK"
check "password proxy with credentials: via the proxy" grep -qx 'Via: 1.1 tinyproxy-auth (tinyproxy/1.11.1)' "$tmp/p200.out"
check "no proxy password on any line" test "$(cat "$tmp"/p*.out | grep -c 'Proxy-Pass-7')" -eq 0

# The 1 MiB body arrives whole (raw), and its record says so.
http "$tmp/mib.out" http://$web/onemib.txt
curl -s http://$web/onemib.txt >"$tmp/onemib.txt"
check "1 MiB: the served file is 1 MiB" test "$(stat -c %s "$tmp/onemib.txt")" -eq 1048576
check "1 MiB: every byte in the pane" diff -q <(cat "$tmp/onemib.txt"; echo; echo) <(reply_body "$tmp/mib.out" | sed '1,/^$/d')
run --format json http http://$web/onemib.txt >"$tmp/mib.json"
check "1 MiB: record" test "$(json "$tmp/mib.json" '[(x["status"], x["bytes"], x["cut"]) for x in r]')" = "(200, 1048576, False)"
run --format json --set HTTP/BodyLimit=1 http http://$web/onemib.txt >"$tmp/mib1.json"
check "1 MiB under a 1 MiB cap: not cut" test "$(json "$tmp/mib1.json" '[(x["bytes"], x["cut"]) for x in r]')" = "(1048576, False)"

# The body decoded by the charset of its Content-Type.
http "$tmp/latin1.out" "${notags[@]}" http://$web/latin1.html
check "ISO-8859-1 page as text" grep -qx 'café crème brûlée' "$tmp/latin1.out"

# HTTPS: the lab's self-signed certificate is refused, with the reason.
http "$tmp/tls.out" https://$web/
check "HTTPS self-signed: exit 1" test $? -eq 1
check "HTTPS self-signed: the reason and how to trust it" diff -u <(printf '%s\n' "Requesting https://$web/ .. " '' '' \
  'Error: SSL certificate problem: self-signed certificate (to trust this server, name a file with its certificate or CA in the setting HTTP/CAFile or with --cacert FILE; --insecure skips the check)' '') "$tmp/tls.out"
# --insecure: the page. The lab's certificate as the CA file (setting or --cacert): the page,
# checked, by name (the certificate's name) and not by another name.
crt=${NVLAB_RUN:-$lab/run}/conf/web-selfsigned.crt
for how in "--insecure|https://$web/whoami" "--set HTTP/CAFile=$crt|https://web.nvlab.test/whoami" \
  "--cacert $crt|https://$web/whoami"; do
  read -r -a opts <<<"${how%%|*}"
  http "$tmp/trust.out" "${notags[@]}" "${opts[@]}" "${how#*|}"
  check "HTTPS with ${how%%|*}: exit 0" test $? -eq 0
  check "HTTPS with ${how%%|*}: the page" grep -qx 'host: .*nvlab.test\|host: 10.201.3.80' "$tmp/trust.out"
done
http "$tmp/badname.out" --cacert "$crt" https://srv.nvlab.test/
check "the CA file does not make another name valid" test $? -eq 1
http "$tmp/nocafile.out" --cacert "$tmp/none.crt" https://$web/
check "a CA file that cannot be read: exit 1" test $? -eq 1
check "a CA file that cannot be read: says which" grep -qF "(the CA file \"$tmp/none.crt\" of setting HTTP/CAFile or --cacert)" "$tmp/nocafile.out"
# HTTP/2 where the server offers it (8443); HTTP/1.1 where it does not (443).
http "$tmp/h2.out" --insecure https://$web:8443/headers
check "HTTP/2 when offered: the status line" grep -qE '^HTTP/2 200 ?$' <(line "$tmp/h2.out" 4)
check "HTTP/2 when offered: the server saw HTTP/2" grep -qx 'protocol: HTTP/2.0' "$tmp/h2.out"
http "$tmp/h1.out" --insecure https://$web/headers
check "HTTP/1.1 where HTTP/2 is not offered" grep -qx 'protocol: HTTP/1.1' "$tmp/h1.out"

# Extra headers: --header (repeatable) and the setting HTTP/Headers ("|" between them); one
# of the same name replaces the library's own; a bad name or a line break is refused.
http "$tmp/hdr.out" "${notags[@]}" --header 'X-Nvlab-Echo: from the command line' --header 'Accept:text/x-lab' http://$web/headers
check "--header: both arrived" diff -u <(printf '%s\n' 'x-nvlab-echo: from the command line' 'accept: text/x-lab' 'protocol: HTTP/1.1' '') \
  <(reply_body "$tmp/hdr.out")
http "$tmp/hdrset.out" "${notags[@]}" --set 'HTTP/Headers=X-Nvlab-Echo: set | User-Agent: lab-agent/1' http://$web/headers
check "HTTP/Headers setting: arrived" grep -qx 'x-nvlab-echo: set' "$tmp/hdrset.out"
http "$tmp/agent.out" "${notags[@]}" --header 'User-Agent: lab-agent/2' http://$web/whoami
check "--header replaces the agent setting" grep -qx 'user-agent: lab-agent/2' "$tmp/agent.out"
for bad in 'X Bad: 1' 'NoColon' ': novalue' "$(printf 'X-A: 1\r\nX-Injected: 2')"; do
  run http --header "$bad" http://$web/headers >/dev/null 2>"$tmp/badhdr.err"
  rc=$?
  check "bad header refused ($(printf %q "$bad"))" test $rc -eq 1 -a -s "$tmp/badhdr.err"
done

# --fail: a status of 400 or above fails (exit 1, the status on stderr); without it a 404 is a reply.
http "$tmp/404.out" http://$web/missing
check "404 without --fail: exit 0" test $? -eq 0
run http --fail http://$web/missing >"$tmp/fail.out" 2>"$tmp/fail.err"
check "404 with --fail: exit 1" test $? -eq 1
check "404 with --fail: says why" grep -qx 'netvane-cli: HTTP status 404 (--fail)' "$tmp/fail.err"
run http --fail http://$web/ >/dev/null
check "200 with --fail: exit 0" test $? -eq 0

# Failures: time-out, refused, unknown host; each with its error line.
http "$tmp/timeout.out" "${notags[@]}" --set HTTP/Timeout=1 http://$web/slow
check "Timeout 1 s against a 3 s page" grep -qE '^Error: Operation timed out after 1[0-9]{3} milliseconds with 0 bytes received$' "$tmp/timeout.out"
http "$tmp/refused.out" http://10.201.3.31/
check "refused" grep -qE '^Error: Failed to connect to 10\.201\.3\.31 port 80 .*: Couldn.t connect to server$' "$tmp/refused.out"
http "$tmp/nx.out" http://no-such-host.nvlab.test/
check "unknown host" grep -qx 'Error: Could not resolve host: no-such-host.nvlab.test' "$tmp/nx.out"

# Stop during a body that stalls for 30 s: the run ends at once with "Canceled by user"
# and nothing of the reply; the worker is joined, so the program exits long before the
# server would have finished (timeout 20 would kill a program still waiting).
timeout 20 "$cli" --ini "$tmp/netvane.ini" http http://$web/slow-body >"$tmp/stop.out" &
pid=$!
interrupt_when 10 $pid connected_to $pid $web:80
wait $pid
check "Stop: exit 130" test $? -eq 130
check "Stop: lines" diff -u <(printf '%s\n' "Requesting http://$web/slow-body .. " 'Canceled by user' '') "$tmp/stop.out"

# Stop while the name is looked up (a resolver that never answers): nothing after it.
unshare --mount -- sh -c 'mount --bind "$0" /etc/resolv.conf && exec "$@"' "$lab/sockets/silent-resolv.conf" \
  timeout 20 "$cli" --ini "$tmp/netvane.ini" http http://web.nvlab.test/ >"$tmp/stopdns.out" &
pid=$!
interrupt_when 10 $pid asking_dns $pid
wait $pid
check "Stop during the lookup: exit 130" test $? -eq 130
check "Stop during the lookup: lines" diff -u <(printf '%s\n' "Requesting http://web.nvlab.test/ .. " 'Canceled by user' '') \
  "$tmp/stopdns.out"

# Usage errors.
run http --method PUT http://$web/ >/dev/null 2>"$tmp/usage.err"
check "bad method refused" test $? -ne 0
check "bad method: why" grep -q 'HEAD, GET or POST' "$tmp/usage.err"

finish
