#!/usr/bin/env bash
# A wine session for running the Windows tests: a prefix of our own in the build folder,
# 32-bit (win32) or 64-bit (win64, which runs the 64-bit programs), and its wine server
# kept running until stopped.
#   scripts/wine-session.sh start [PREFIX_DIR [ARCH]]  creates the prefix when missing, starts its
#                                                      server (or keeps the one already running)
#   scripts/wine-session.sh stop  [PREFIX_DIR [ARCH]]  stops that server (and only that one)
#   scripts/wine-session.sh env   [PREFIX_DIR [ARCH]]  prints the exports that point wine at it:
#                                                      eval "$(scripts/wine-session.sh env)"
# PREFIX_DIR defaults to build-windows/wine, ARCH to win32. The server and wineboot start detached, with
# standard input and output on /dev/null: wine's service processes inherit the first
# Windows process's standard output, and ctest would wait forever for those pipes to close.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=${1-}
prefix=$(realpath -m "${2:-$root/build-windows/wine}")
arch=${3:-win32}
case $arch in win32|win64) ;; *) echo "wine-session: ARCH is win32 or win64, not $arch" >&2; exit 2 ;; esac

export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY

detached() { "$@" </dev/null >/dev/null 2>&1; }

case $command in
  start)
    if [ ! -f "$prefix/system.reg" ]; then
      mkdir -p "$prefix"
      # No Mono or Gecko: nothing here needs .NET or HTML, and offering them would only wait.
      WINEDLLOVERRIDES="mscoree,mshtml=" detached wineboot --init
      detached wineserver --wait
    fi
    # wineserver exits with 2 when a server of this prefix runs already (an earlier start
    # that was not stopped): that one is kept.
    status=0
    detached wineserver --persistent || status=$?
    [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || exit "$status"
    detached wineboot ;;
  stop)
    detached wineserver --kill || true ;;
  env)
    printf 'export WINEPREFIX=%q WINEARCH=%q WINEDEBUG=-all\nunset DISPLAY WAYLAND_DISPLAY\n' "$prefix" "$arch" ;;
  *)
    echo "usage: $0 start|stop|env [PREFIX_DIR [win32|win64]]" >&2; exit 2 ;;
esac
