#!/bin/sh
# A trap command for the limit tests: records its arguments like
# hostmon/record-args.sh, then stays alive for a second.
"$(dirname "$0")/../hostmon/record-args.sh" "$@"
sleep 1
