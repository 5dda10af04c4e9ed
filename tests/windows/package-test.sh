#!/usr/bin/env bash
# Makes the Windows package with cpack, unpacks it into an empty folder, cross-builds the
# example host against the unpacked package alone, and runs it under wine from the
# package's bin/ (libcurl.dll found beside it) and from a folder without libcurl.dll.
#   package-test.sh BUILD_DIR SOURCE_DIR WORK_DIR TOOLCHAIN_FILE LOOPBACK_STATE_DIR CURL_WINEPATH
# Runs inside the tests' wine session (WINEPREFIX); needs the loopback server process.
set -euo pipefail
build=$1 source=$2 work=$3 toolchain=$4 state=$5 curl_winepath=$6

fail() { echo "package-test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
zip=$(ls "$work"/cpack/vavezova-*-win32.zip)
unzip -q "$zip" -d "$work/unpacked"
package=$(ls -d "$work"/unpacked/vavezova-*-win32)

for file in bin/vavezova.dll bin/vavezova_host.dll bin/libcurl.dll \
            bin/libstdc++-6.dll bin/libgcc_s_dw2-1.dll bin/libwinpthread-1.dll \
            lib/libvavezova.dll.a lib/libvavezova_host.dll.a lib/cmake/vavezova/vavezovaConfig.cmake \
            include/vavezova/QVHttpRequestManager.h include/vavezova/QVSerDesSoapData.h \
            include/vavezova/qkhost/QKObject.h include/vavezova/qkhost/ObjectText.h README.txt; do
  [ -e "$package/$file" ] || fail "$file is not in the package"
done

cp -r "$source/examples/host" "$work/host-src"
cmake -S "$work/host-src" -B "$work/host-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$package" >"$work/host-cmake.log" \
  || { cat "$work/host-cmake.log"; fail "configuring the host against the package failed"; }
cmake --build "$work/host-build" >"$work/host-build.log" \
  || { cat "$work/host-build.log"; fail "building the host against the package failed"; }

# The loopback server echoes what it is sent: a SOAP response comes back to be decoded.
# What the build's own example host prints for it (libcurl.dll on WINEPATH) is expected.
port=$(cat "$state/port") || fail "no loopback server process"
url=http://127.0.0.1:$port/package/echo
response=$source/examples/responses/library-catalog.xml
expected=$(cd "$build/bin" && WINEPATH=$curl_winepath wine ./vavezova_example_host.exe "$url" "$response") \
  || fail "the build's example host failed"

# As a host ships it: the program in the folder of the package's DLLs, nothing on WINEPATH.
cp "$work/host-build/vavezova_example_host.exe" "$package/bin/"
out=$(cd "$package/bin" && WINEPATH= wine ./vavezova_example_host.exe "$url" "$response") \
  || fail "the packaged host failed"
[ "$out" = "$expected" ] || fail "the packaged host printed:
$out
instead of:
$expected"

# Without libcurl.dll in the program's folder, the current folder or WINEPATH, the
# request ends with a null response.
mkdir "$work/no-curl"
cp "$package"/bin/*.dll "$package/bin/vavezova_example_host.exe" "$work/no-curl/"
rm "$work/no-curl/libcurl.dll"
if err=$(cd "$work/no-curl" && WINEPATH= wine ./vavezova_example_host.exe "$url" "$response" 2>&1); then
  fail "the host without libcurl.dll printed: $err"
fi
# (Windows programs end their lines with CR LF.)
[ "$(tr -d '\r' <<<"$err")" = "nothing received from $url" ] || fail "the host without libcurl.dll said: $err"
echo "package-test: package complete, host built against it alone, ran with and without libcurl.dll"
