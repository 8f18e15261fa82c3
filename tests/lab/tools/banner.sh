#!/bin/sh
# A service that greets and then reads what the client sends for up to a second,
# so it closes with an empty receive queue (a FIN, not a reset that would discard
# the greeting on the client's side).
cat "$1"
timeout 1 cat >/dev/null
