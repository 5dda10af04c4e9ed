#!/usr/bin/env bash
# Starts and stops a SOAP peer of the end-to-end tests: a server program that listens on
# 127.0.0.1 and a free port, and writes that port to the file named by its last argument.
#   peer-server.sh start STATE_DIR PROGRAM [ARGUMENT...]  runs PROGRAM ARGUMENT...
#                      STATE_DIR/port in the background, waits until it listens, and
#                      prints its port
#   peer-server.sh stop STATE_DIR   stops the server started with that STATE_DIR, by its
#                                   process id
set -euo pipefail
usage="usage: peer-server.sh start STATE_DIR PROGRAM [ARGUMENT...] | stop STATE_DIR"
cmd=${1:?$usage}
state=${2:?$usage}
shift 2

case $cmd in
start)
  [ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
  rm -f "$state/port" "$state/pid"
  "$@" "$state/port" </dev/null >"$state/server.log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 300); do
    if [ -s "$state/port" ]; then
      cat "$state/port"
      exit 0
    fi
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
      echo "peer-server: $1 ended before listening:" >&2
      cat "$state/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "peer-server: $1 did not listen within 30 s" >&2
  kill "$(cat "$state/pid")" 2>/dev/null || true
  exit 1
  ;;
stop)
  if [ -s "$state/pid" ]; then
    kill "$(cat "$state/pid")" 2>/dev/null || true
    rm -f "$state/pid" "$state/port"
  fi
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
