#!/usr/bin/env bash
# Runs scripts/bootstrap.sh as a user without root or sudo (nobody, when the test runs as
# root) on a stand-in machine: a PATH whose dpkg-query reports the chosen packages missing,
# and whose dpkg and apt-get behave as on a fresh Debian machine (apt-get install finds no
# package before apt-get update has read the lists, and no i386 package unless the lists
# were read with the i386 architecture added). For each case the script must print exactly
# one line and install nothing, and the command that the line gives root must, run as
# given, install exactly the missing packages.
#   bootstrap-test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1 work=$2

fail() { echo "bootstrap-test: $*" >&2; status=1; }

rm -rf "$work"
mkdir -p "$work/bin" "$work/state"
chmod 0777 "$work/state"  # the unprivileged run may write there only if it wrongly installs
bin=$work/bin state=$work/state
for tool in bash sh grep id cat cp; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
cat >"$bin/dpkg-query" <<STUB
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE: installed unless named in the missing list.
for package; do :; done
grep -qx -- "\$package" "$state/missing" || printf 'install ok installed'
STUB
cat >"$bin/dpkg" <<STUB
#!/bin/sh
case \$1 in
  --print-foreign-architectures) cat "$state/architectures" ;;
  --add-architecture) echo "\$2" >>"$state/architectures"; echo "dpkg \$*" >>"$state/calls" ;;
  *) exit 2 ;;
esac
STUB
cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$state/calls"
case \$1 in
  update) cp "$state/architectures" "$state/lists" ;;
  install)
    shift
    for package; do
      case \$package in
        -*) ;;
        *:i386) grep -qx i386 "$state/lists" 2>/dev/null \\
                  || { echo "E: Unable to locate package \$package" >&2; exit 100; }
                echo "\$package" >>"$state/installed" ;;
        *) [ -e "$state/lists" ] || { echo "E: Unable to locate package \$package" >&2; exit 100; }
           echo "\$package" >>"$state/installed" ;;
      esac
    done ;;
esac
STUB
chmod 0755 "$bin"/dpkg-query "$bin"/dpkg "$bin"/apt-get

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

# ARGUMENT | MISSING (reported by dpkg-query) | FOREIGN ARCHITECTURES | PACKAGES TO INSTALL
cases=(
  "|cmake valgrind||cmake valgrind"
  "windows|cmake wine32:i386 lld||cmake wine32:i386 lld"
  "windows|wine32:i386|i386|wine32:i386"
  "|wine32:i386 lld||"
  "windows|||"
)
status=0
for case in "${cases[@]}"; do
  IFS='|' read -r argument missing architectures expected <<<"$case"
  name="bootstrap.sh ${argument:-(Linux)}, missing '${missing}'${architectures:+, i386 known}"
  rm -f "$state"/*
  tr ' ' '\n' <<<"$missing" >"$state/missing"
  printf '%s' "${architectures:+$architectures
}" >"$state/architectures"
  chmod 0666 "$state"/*
  set +e
  "${as_user[@]}" env -i PATH="$bin" bash "$source/scripts/bootstrap.sh" ${argument:+"$argument"} \
    >"$work/out" 2>"$work/err"
  code=$?
  set -e
  [ ! -s "$work/out" ] || fail "$name: wrote to standard output: $(cat "$work/out")"
  [ ! -e "$state/calls" ] || fail "$name: ran, without root: $(cat "$state/calls")"
  if [ -z "$expected" ]; then
    if [ $code -ne 0 ] || [ -s "$work/err" ]; then
      fail "$name: with nothing to install, exit $code and: $(cat "$work/err")"
    fi
    continue
  fi
  [ $code -ne 0 ] || fail "$name: exit status 0 with packages missing"
  [ "$(wc -l <"$work/err")" -eq 1 ] || { fail "$name: printed, not one line:"; cat "$work/err" >&2; continue; }
  command=$(sed -n 's/^bootstrap: .*have root run: //p' "$work/err")
  [ -n "$command" ] || { fail "$name: the line gives no command for root: $(cat "$work/err")"; continue; }
  # Root runs it as given on the fresh machine.
  env -i PATH="$bin" sh -c "$command" >/dev/null 2>"$work/root-err" \
    || fail "$name: root's command failed: $command: $(cat "$work/root-err")"
  installed=$( (cat "$state/installed" 2>/dev/null || true) | sort | tr "\n" " ")
  wanted=$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ')
  [ "$installed" = "$wanted" ] || fail "$name: root's command installed '$installed', not '$wanted'"
done
[ $status -ne 0 ] || echo "bootstrap-test: ${#cases[@]} cases, one line each and a command that installs the missing packages"
exit $status
