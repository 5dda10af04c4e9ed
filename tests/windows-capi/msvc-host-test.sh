#!/usr/bin/env bash
# Makes the Windows package, unpacks it, builds tests/windows-capi/msvc_host.c as an MSVC
# program against the package's C header and vavezova.lib (clang for i686-pc-windows-msvc
# or x86_64-pc-windows-msvc, lld-link with MSVC's defaults, SAFESEH included on 32-bit,
# and no default libraries: kernel32 and msvcrt.dll only, no mingw runtime), and
# runs it under wine from the package's bin/: requests sent, interrupted and decoded, plain
# and compressed, their JSON the Linux tool's (when the Linux build is given); then a
# decode with the address space taken, which ends in VAVEZOVA_OUT_OF_MEMORY.
#   msvc-host-test.sh BUILD_DIR SOURCE_DIR WORK_DIR LOOPBACK_STATE_DIR LINUX_LIBRARY CLANG LLD_LINK
# Runs inside the tests' wine session (WINEPREFIX); needs the loopback server process.
# VAVEZOVA_MINGW_TRIPLET names the build's width (i686-w64-mingw32, x86_64-w64-mingw32).
set -euo pipefail
build=$1 source=$2 work=$3 state=$4 linux_library=$5 clang=$6 lld_link=$7
triplet=$VAVEZOVA_MINGW_TRIPLET arch=${VAVEZOVA_MINGW_TRIPLET%%-*}
case $arch in i686) width=32 ;; x86_64) width=64 ;; esac

fail() { echo "msvc-host-test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
unzip -q "$(ls "$work"/cpack/vavezova-*-win$width.zip)" -d "$work/unpacked"
package=$(ls -d "$work"/unpacked/vavezova-*-win$width)
for file in include/vavezova/vavezova_c.h lib/vavezova.lib lib/vavezova.def bin/vavezova.dll; do
  [ -e "$package/$file" ] || fail "$file is not in the package"
done

# kernel32.lib and msvcrt.lib as an MSVC host gets them (the SDK's, SAFESEH-compatible),
# made by LLVM's dlltool for the functions the host calls: mingw-w64's GNU-made import
# libraries carry no SAFESEH mark. On 32-bit, kernel32's functions are __stdcall and their
# import names undecorated.
case $arch in i686) machine=i386 decorate=true ;; x86_64) machine=i386:x86-64 decorate=false ;; esac
at() { if $decorate; then echo "$1@$2"; else echo "$1"; fi; }
{ echo "LIBRARY kernel32.dll"; echo EXPORTS
  for function in CreateSemaphoreA:16 ReleaseSemaphore:12 WaitForSingleObject:8 Sleep:4 VirtualAlloc:16 \
                  VirtualFree:12 ExitProcess:4; do at "${function%:*}" "${function#*:}"; done; } >"$work/kernel32.def"
printf 'LIBRARY msvcrt.dll\nEXPORTS\n%s\n' __getmainargs printf sprintf fflush fopen fread fclose malloc free \
  memset memcpy strlen strcmp >"$work/msvcrt.def"
for library in kernel32 msvcrt; do
  llvm-dlltool -m "$machine" -k -d "$work/$library.def" -l "$work/$library.lib" || fail "no $library.lib"
done
"$clang" --target="$arch-pc-windows-msvc" -std=c99 -Wall -Wextra -Werror -I"$package/include" \
  -c "$source/tests/windows-capi/msvc_host.c" -o "$work/msvc_host.obj" || fail "the host does not compile"
"$lld_link" /nologo /subsystem:console /nodefaultlib /entry:host_start "$work/msvc_host.obj" \
  "$package/lib/vavezova.lib" "$work/kernel32.lib" "$work/msvcrt.lib" \
  /out:"$package/bin/msvc_host.exe" || fail "the host does not link"
imports=$("$triplet-objdump" -p "$package/bin/msvc_host.exe" | sed -n 's/.*DLL Name: //p' | tr A-Z a-z | sort | tr '\n' ' ')
[ "$imports" = "kernel32.dll msvcrt.dll vavezova.dll " ] || fail "the host imports $imports"

port=$(cat "$state/port") || fail "no loopback server process"
plain=$source/examples/responses/library-catalog.xml
compressed=$source/examples/responses/price-table.compressed.xml
(cd "$package/bin" && WINEPATH= wine ./msvc_host.exe "http://127.0.0.1:$port/msvc" "$plain" "$compressed") \
  | tr -d '\r' >"$work/out.txt" || { cat "$work/out.txt" >&2; fail "the host failed"; }

# Texts reach a Windows host in the ANSI code page (1252 here), and the JSON writes each
# byte that is not UTF-8 as U+FFFD: so the tool's UTF-8 is turned the same way.
to_code_page='import sys; text = sys.stdin.buffer.read().decode("utf-8").encode("cp1252", "replace")
sys.stdout.buffer.write(text.decode("utf-8", "replace").encode("utf-8"))'
tool=$(dirname "$linux_library")/tools/vavezova
if [ -x "$tool" ]; then
  { echo "== $plain"; "$tool" decode --json "$plain"
    echo "== $compressed"; "$tool" decode --json --compressed "$compressed"; } \
    | python3 -c "$to_code_page" >"$work/expected.txt"
  diff "$work/expected.txt" "$work/out.txt" >&2 || fail "the host's JSON (>) is not the Linux tool's (<)"
else
  grep -q '"kind": "table"' "$work/out.txt" || fail "no table in the host's output"
  echo "msvc-host-test: no Linux tool beside '$linux_library': the JSON is not compared"
fi

out=$(cd "$package/bin" && WINEPATH= wine ./msvc_host.exe --out-of-memory 2>/dev/null | tr -d '\r') \
  || fail "the out-of-memory run failed: $out"
echo "msvc-host-test: $width-bit MSVC-ABI host built against the package, requests and decodes as the tool; $out"
