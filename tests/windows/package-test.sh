#!/usr/bin/env bash
# Makes the Windows package with cpack, unpacks it into an empty folder and, as a host
# meets it, checks that:
# - cpack writes only into the build folder, and the package of the build's width holds the
#   DLLs (stripped), headers, licence texts (in full, every one they name too), toolchain
#   file, manifest and example host;
# - the package's example host builds against the unpacked package alone with the packaged
#   toolchain file, and runs from the package's bin/; the other width's toolchain gets the
#   CMake config's error naming the package to use;
# - libcurl.dll is loaded from vavezova.dll's folder only: not from the current folder, not
#   from PATH (a request then gets null), and from beside the DLL when the program is
#   elsewhere;
# - a program whose manifest makes UTF-8 its code page receives texts byte-exact;
# - a host built with a hand-written toolchain file, and one compiled by clang, catch the
#   out-of-memory exceptions by name, on a thread that has never thrown.
#   package-test.sh BUILD_DIR SOURCE_DIR WORK_DIR LOOPBACK_STATE_DIR
# Runs inside the tests' wine session (WINEPREFIX); needs the loopback server process.
# VAVEZOVA_MINGW_TRIPLET names the build's width (i686-w64-mingw32, x86_64-w64-mingw32).
set -euo pipefail
build=$1 source=$2 work=$3 state=$4
triplet=$VAVEZOVA_MINGW_TRIPLET arch=${VAVEZOVA_MINGW_TRIPLET%%-*}
case $arch in
  i686) width=32 other=x86_64 libgcc=libgcc_s_dw2-1.dll processor=x86 ;;
  x86_64) width=64 other=i686 libgcc=libgcc_s_seh-1.dll processor=AMD64 ;;
esac

fail() { echo "package-test: $*" >&2; exit 1; }
windows_path() { echo "Z:${1//\//\\}"; }
# A program's standard output (run), or its output and errors (run_merged), without the CR
# that Windows programs end their lines with.
run() { "$@" | tr -d '\r'; }
run_merged() { "$@" 2>&1 | tr -d '\r'; }

rm -rf "$work"
mkdir -p "$work/cpack-cwd"
(cd "$work/cpack-cwd" && cpack -G ZIP --config "$build/CPackConfig.cmake") >"$work/cpack.log" \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
[ -z "$(ls -A "$work/cpack-cwd")" ] || fail "cpack wrote into the folder it ran in: $(ls -A "$work/cpack-cwd")"
zip=$(ls "$build"/package/vavezova-*-win$width.zip)
unzip -q "$zip" -d "$work/unpacked"
package=$(ls -d "$work"/unpacked/vavezova-*-win$width)

for file in bin/vavezova.dll bin/vavezova_host.dll bin/libcurl.dll \
            bin/libstdc++-6.dll bin/$libgcc bin/libwinpthread-1.dll \
            lib/libvavezova.dll.a lib/libvavezova_host.dll.a lib/cmake/vavezova/vavezovaConfig.cmake \
            include/vavezova/QVHttpRequestManager.h include/vavezova/QVSerDesSoapData.h \
            include/vavezova/QVXmlPlatform.h include/vavezova/qkhost/QKObject.h \
            include/vavezova/qkhost/ObjectText.h include/xercesc/util/OutOfMemoryException.hpp \
            include/xercesc/util/Xerces_autoconf_config.hpp \
            licenses/xerces-c-LICENSE.txt licenses/xerces-c-NOTICE.txt licenses/curl-COPYING.txt \
            licenses/zlib.txt licenses/gcc-runtime.txt licenses/mingw-w64-winpthreads.txt \
            licenses/GPL-3.txt LICENSE example/CMakeLists.txt example/main.cpp example/library-catalog.xml \
            toolchain/mingw-w64-$arch.cmake toolchain/mingw-w64.cmake \
            manifest/utf8.manifest manifest/utf8.rc README.txt; do
  [ -e "$package/$file" ] || fail "$file is not in the package"
done
"$source/scripts/check-case-collisions.sh" "$package" >/dev/null
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' "$package/licenses/gcc-runtime.txt" \
  || fail "the GCC runtime library exception is not among the licences"
grep -q 'Apache License' "$package/LICENSE" || fail "LICENSE is not the Apache License"
grep -q "$width-bit" "$package/README.txt" || fail "README.txt does not say which width it serves"
# Each licence that a shipped text names by its place on a Debian system is there in full.
for named in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$package"/licenses/*.txt | sort -u); do
  target=$(basename "$(realpath "$named")")
  cmp -s "$named" "$package/licenses/$target.txt" || fail "$named is named, but licenses/$target.txt is not its text"
done
for dll in "$package"/bin/*.dll; do
  ! "$triplet-objdump" -h "$dll" | grep '\.debug_' >/dev/null || fail "$(basename "$dll") is not stripped"
done

# The package's example host, built with the packaged toolchain file against the package alone.
build_host() {
  local dir=$1; shift
  cmake -S "$package/example" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$package/toolchain/mingw-w64-$arch.cmake" \
    -DCMAKE_PREFIX_PATH="$package" "$@" >"$dir.log" 2>&1 && cmake --build "$dir" >>"$dir.log" 2>&1 \
    || { cat "$dir.log"; fail "building the host against the package failed ($*)"; }
}
build_host "$work/host-build"

# A project of the other width is told which package it needs, before anything links.
if cmake -S "$package/example" -B "$work/other-width" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-$other.cmake" \
     -DCMAKE_PREFIX_PATH="$package" >"$work/other-width.log" 2>&1; then
  fail "a project of the other width configured against the $width-bit package"
fi
grep -q "this is the $width-bit package of VAVezova" "$work/other-width.log" \
  || { cat "$work/other-width.log"; fail "a project of the other width got no message naming the package"; }

# The loopback server echoes what it is sent: a SOAP response comes back to be decoded.
# What the build's own example host prints for it is expected.
port=$(cat "$state/port") || fail "no loopback server process"
url=http://127.0.0.1:$port/package/echo
response=$source/examples/responses/library-catalog.xml
host=vavezova_example_host.exe
expected=$(cd "$build/bin" && run wine ./$host "$url" "$response") || fail "the build's example host failed"

# As a host ships it: the program in the folder of the package's DLLs, nothing on WINEPATH.
cp "$work/host-build/$host" "$package/bin/"
out=$(cd "$package/bin" && WINEPATH= run wine ./$host "$url" "$response") || fail "the packaged host failed"
[ "$out" = "$expected" ] || fail "the packaged host printed:
$out
instead of:
$expected"

# libcurl.dll where the library must not look for it: the current folder (a copy planted
# there), PATH. The request ends with a null response.
mkdir "$work/no-curl" "$work/planted"
cp "$package"/bin/*.dll "$package/bin/$host" "$work/no-curl/"
mv "$work/no-curl/libcurl.dll" "$work/planted/"
for where in "current folder" PATH; do
  if [ "$where" = PATH ]; then path=$(windows_path "$work/planted"); cwd=$work/no-curl; else path=; cwd=$work/planted; fi
  if err=$(cd "$cwd" && WINEPATH=$path run_merged wine "$work/no-curl/$host" "$url" "$response"); then
    fail "with libcurl.dll only on the $where, the host printed: $err"
  fi
  [ "$err" = "nothing received from $url" ] || fail "with libcurl.dll only on the $where, the host said: $err"
done

# Beside vavezova.dll, with the program in another folder (the DLLs found on PATH).
mkdir "$work/program-only"
mv "$work/no-curl/$host" "$work/program-only/"
cp "$work/planted/libcurl.dll" "$work/no-curl/"
out=$(cd "$work/program-only" && WINEPATH=$(windows_path "$work/no-curl") run wine ./$host "$url" "$response") \
  || fail "the host with libcurl.dll beside vavezova.dll failed"
[ "$out" = "$expected" ] || fail "the host with libcurl.dll beside vavezova.dll printed: $out"

# UTF-8 through the application manifest: long texts beyond the code page, and map keys
# that an ANSI code page would make collide, arrive byte-exact and all kept.
build_host "$work/utf8-host-build" -DEXAMPLE_HOST_UTF8=ON
python3 - "$work/utf8-response.xml" "$work/utf8-expected.txt" <<'EOF'
import sys
han, smiley = "\u4e2d" * 10000, "\U0001F600" * 5000
keys = ["\u4e2d", "\u65e5", "\u00e9", "e"]
payload = ("<list><string>%s</string><string>%s</string><map>%s</map></list>" % (han, smiley,
           "".join("<name>%s</name><value><string>%d</string></value>" % (k, i) for i, k in enumerate(keys))))
escaped = payload.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
response = ("<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
            "<ns1:getTexts xmlns:ns1=\"urn:texts\"><getTextsReturn>%s</getTextsReturn></ns1:getTexts>"
            "</soapenv:Body></soapenv:Envelope>" % escaped)
entries = sorted(((k.encode(), i) for i, k in enumerate(keys)))
expected = 'list 3\n  string "%s"\n  string "%s"\n  map 4\n%s' % (han, smiley,
           "".join('    "%s" = string "%d"\n' % (k.decode(), i) for k, i in entries))
open(sys.argv[1], "wb").write(response.encode())
open(sys.argv[2], "wb").write(expected.encode())
EOF
cp "$work/utf8-host-build/$host" "$package/bin/utf8_host.exe"
(cd "$package/bin" && run wine ./utf8_host.exe "$url" "$work/utf8-response.xml") >"$work/utf8-out.txt" \
  || fail "the UTF-8 host failed"
cmp -s "$work/utf8-out.txt" "$work/utf8-expected.txt" \
  || fail "the UTF-8 host's texts differ from what was sent: $(cmp "$work/utf8-out.txt" "$work/utf8-expected.txt" || true)"

# A toolchain file of the host's own, which searches only the mingw-w64 sysroot for
# packages: the package is named by vavezova_DIR.
cat >"$work/own-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR @processor@)
set(CMAKE_CXX_COMPILER @triplet@-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/@triplet@)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
sed -i "s/@processor@/$processor/; s/@triplet@/$triplet/g" "$work/own-toolchain.cmake"
cmake -S "$source/tests/windows/catching_host" -B "$work/catching-build" \
  -DCMAKE_TOOLCHAIN_FILE="$work/own-toolchain.cmake" -Dvavezova_DIR="$package/lib/cmake/vavezova" \
  >"$work/catching.log" 2>&1 && cmake --build "$work/catching-build" >>"$work/catching.log" 2>&1 \
  || { cat "$work/catching.log"; fail "building the catching host with a toolchain file of its own failed"; }
cp "$work/catching-build/catching_host.exe" "$package/bin/"

# clang as the host's compiler (the README's recipe): the sysroot and GCC's C++ headers
# named by hand, and the link left to the mingw-w64 g++, whose start files register the
# program's unwind tables (clang's own link leaves them out: every exception would end
# in std::terminate).
gcc_dir=$(dirname "$("$triplet-g++-posix" -print-libgcc-file-name)")
clang++ --target="$triplet" --sysroot="/usr/$triplet" -std=c++17 -nostdinc++ \
  -isystem "$gcc_dir/include/c++" -isystem "$gcc_dir/include/c++/$triplet" \
  -isystem "$gcc_dir/include/c++/backward" -I"$package/include" -I"$package/include/vavezova" \
  -c "$source/tests/windows/catching_host/main.cpp" -o "$work/clang-host.o" \
  && "$triplet-g++-posix" "$work/clang-host.o" -L"$package/lib" -lvavezova -lvavezova_host \
    -o "$package/bin/clang_catching_host.exe" || fail "building the catching host with clang failed"
# The library's own buffers and objects give std::bad_alloc, the parser's its own exception;
# the many short strings may end in either, whichever allocation comes last.
for case in "long-text std::bad_alloc" "long-attribute xercesc::OutOfMemoryException" \
            "short-strings (std::bad_alloc|xercesc::OutOfMemoryException)"; do
  read -r input want <<<"$case"
  pattern="^caught $want"$'\n''afterwards: string "after"$'
  for program in catching_host clang_catching_host; do
    out=$(cd "$package/bin" && run wine ./$program.exe "$input" 2>/dev/null) || fail "$program ($input) ended with $?"
    [[ "$out" =~ $pattern ]] || fail "$program ($input) printed: $out"
  done
done
echo "package-test: $width-bit package complete and stripped, hosts built against it alone; libcurl.dll loaded only beside vavezova.dll; UTF-8 texts exact under the manifest; out-of-memory exceptions caught by name"
