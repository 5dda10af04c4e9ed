#!/usr/bin/env bash
# Starts and stops the end-to-end Axis server.
#   axis-server.sh start STATE_DIR   compiles the service, starts the server on 127.0.0.1,
#                                    waits until it listens; prints its port
#   axis-server.sh stop STATE_DIR    stops the server started with that STATE_DIR, by its
#                                    process id
# Exit status 3 from start means that Java is not installed here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=${1:?usage: axis-server.sh start|stop STATE_DIR}
state=${2:?usage: axis-server.sh start|stop STATE_DIR}
lifetime_s=${VAVEZOVA_AXIS_LIFETIME_S:-900}

jars=/usr/share/java
classpath=$state/classes
for jar in axis jaxrpc saaj commons-logging commons-discovery wsdl4j javax.activation; do
  classpath=$classpath:$jars/$jar.jar
done

case $cmd in
start)
  if ! command -v java >/dev/null || ! command -v javac >/dev/null; then
    echo "axis-server: no java/javac on PATH" >&2
    exit 3
  fi
  if [ ! -r "$jars/axis.jar" ]; then
    echo "axis-server: $jars/axis.jar missing (Debian package libaxis-java)" >&2
    exit 3
  fi
  mkdir -p "$state/classes"
  rm -f "$state/port" "$state/pid"
  # Axis takes parameter names from the class files' debug information, which it can only
  # read in the Java 8 class format.
  javac --release 8 -g -nowarn -d "$state/classes" -cp "$classpath" \
    "$here/PayloadService.java" "$here/LoopbackAxisServer.java"
  java -cp "$classpath" vavezova.e2e.LoopbackAxisServer \
    "$here/server-config.wsdd" "$state/port" "$lifetime_s" \
    </dev/null >"$state/server.log" 2>&1 &
  echo $! >"$state/pid"
  for _ in $(seq 300); do
    if [ -s "$state/port" ]; then
      cat "$state/port"
      exit 0
    fi
    if ! kill -0 "$(cat "$state/pid")" 2>/dev/null; then
      echo "axis-server: server ended before listening:" >&2
      cat "$state/server.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "axis-server: server did not listen within 30 s" >&2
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
  echo "usage: axis-server.sh start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
