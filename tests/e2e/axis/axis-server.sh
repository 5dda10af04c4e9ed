#!/usr/bin/env bash
# Starts and stops the end-to-end Axis server.
#   axis-server.sh compile CLASSES_DIR          compiles the service and the launcher
#   axis-server.sh start STATE_DIR [CLASSES_DIR] starts the server on 127.0.0.1 with the
#                      classes in CLASSES_DIR (compiled into STATE_DIR when not given or not
#                      there), waits until it listens, and prints its port
#   axis-server.sh stop STATE_DIR               stops the server started with that
#                                               STATE_DIR, by its process id
# Exit status 3 means that Java or Axis is not installed here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage="usage: axis-server.sh compile CLASSES_DIR | start STATE_DIR [CLASSES_DIR] | stop STATE_DIR"
cmd=${1:?$usage}
dir=${2:?$usage}
lifetime_s=${VAVEZOVA_AXIS_LIFETIME_S:-600}

jars=/usr/share/java
axis_classpath=
for jar in axis jaxrpc saaj commons-logging commons-discovery wsdl4j javax.activation; do
  axis_classpath=$axis_classpath:$jars/$jar.jar
done

require_java() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "axis-server: no $tool on PATH (Debian package default-jdk-headless)" >&2
      exit 3
    fi
  done
  if [ ! -r "$jars/axis.jar" ]; then
    echo "axis-server: $jars/axis.jar missing (Debian package libaxis-java)" >&2
    exit 3
  fi
}

# Axis takes parameter names from the class files' debug information, which it can only
# read in the Java 8 class format.
compile() {
  mkdir -p "$1"
  javac --release 8 -g -nowarn -d "$1" -cp "$axis_classpath" \
    "$here/PayloadService.java" "$here/EngineLock.java" "$here/LoopbackAxisServer.java"
}

case $cmd in
compile)
  require_java javac
  compile "$dir"
  ;;
start)
  state=$dir
  classes=${3:-}
  if [ -z "$classes" ] || [ ! -r "$classes/vavezova/e2e/LoopbackAxisServer.class" ]; then
    require_java java javac
    classes=$state/classes
    compile "$classes"
  else
    require_java java
  fi
  # A small heap and the quick compiler: many test programs may each run a server at once.
  exec "$here/../peer-server.sh" start "$state" java -Xmx256m -XX:+UseSerialGC -XX:TieredStopAtLevel=1 \
    -cp "$classes$axis_classpath" vavezova.e2e.LoopbackAxisServer \
    "$here/server-config.wsdd" "$lifetime_s"
  ;;
stop)
  exec "$here/../peer-server.sh" stop "$dir"
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
