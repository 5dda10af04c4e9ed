#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds the example host against the
# installed package alone, twice: with CMake's find_package and with pkg-config. Both
# hosts, and the installed tool, then run against a loopback server.
#   install-test.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER [SANITIZERS]
set -euo pipefail
build=$1 source=$2 work=$3 cxx=$4 sanitize=${5:-}

fail() { echo "install-test: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for file in include/vavezova/QVHttpRequestManager.h include/vavezova/QVSerDesSoapData.h include/vavezova/vavezova_c.h \
            include/vavezova/qkhost/QKObject.h include/vavezova/qkhost/ObjectText.h \
            lib/cmake/vavezova/vavezovaConfig.cmake lib/pkgconfig/vavezova.pc bin/vavezova; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
"$source/scripts/check-case-collisions.sh" "$prefix" >/dev/null
soname=$(readelf -d "$prefix/lib/libvavezova.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = libvavezova.so.0 ] || fail "SONAME is '$soname', not libvavezova.so.0"
[ -e "$prefix/lib/$soname" ] || fail "$soname was not installed"

# The host's sources, copied away from the source tree; sanitizer builds need the same
# instrumentation in the host as in the installed library.
cp -r "$source/examples/host" "$work/host-src"
flags=()
[ -z "$sanitize" ] || flags=("-DCMAKE_CXX_FLAGS=-fsanitize=$sanitize" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$sanitize")
cmake -S "$work/host-src" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" "${flags[@]}" >"$work/host-cmake.log" \
  || { cat "$work/host-cmake.log"; fail "configuring the host against the package failed"; }
cmake --build "$work/host-cmake" >"$work/host-cmake-build.log" \
  || { cat "$work/host-cmake-build.log"; fail "building the host against the package failed"; }

pc_flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs vavezova)
# shellcheck disable=SC2086
"$cxx" -std=c++17 ${sanitize:+-fsanitize=$sanitize} "$work/host-src/main.cpp" -o "$work/host-pkgconfig" \
  $pc_flags -Wl,-rpath,"$prefix/lib" || fail "building the host with pkg-config failed"
# A C host needs nothing more of the package than its C header and the library.
# shellcheck disable=SC2086
gcc -std=c99 -pedantic-errors -Wall -Werror ${sanitize:+-fsanitize=$sanitize} "$source/examples/c_host/c_host.c" \
  -o "$work/c-host" $pc_flags -Wl,-rpath,"$prefix/lib" || fail "building the C host with pkg-config failed"

response=$source/examples/responses/library-catalog.xml
request=$source/examples/requests/getPlain-library-catalog.xml
expected=$("$prefix/bin/vavezova" decode "$response") || fail "the installed tool failed"

python3 "$source/tests/install/response-server.py" "$response" "$work/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the loopback server did not start"
url=http://127.0.0.1:$(cat "$work/port")/catalog

for host in "$work/host-cmake/vavezova_example_host" "$work/host-pkgconfig"; do
  for lib in $(ldd "$host" | awk '/libvavezova/ {print $3}'); do
    case $lib in
      "$prefix"/lib/*) ;;
      *) fail "$host loads $lib instead of the installed library" ;;
    esac
  done
  out=$("$host" "$url" "$request") || fail "$host failed"
  [ "$out" = "$expected" ] || fail "$host printed:
$out
instead of:
$expected"
done
out=$("$prefix/bin/vavezova" call "$url" "$request") || fail "the installed tool's call failed"
[ "$out" = "$expected" ] || fail "the installed tool's call printed: $out"
echo "install-test: package installed, hosts built by CMake and pkg-config, all three ran"
