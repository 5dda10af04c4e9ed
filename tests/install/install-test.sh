#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds every installed example against
# the installed package alone, as the README says: the example host twice (CMake's
# find_package, pkg-config), the README's own C and C++ code (its pkg-config commands),
# and examples/c_host; they, the Python example and the installed tool then run against
# loopback servers, each program loading the installed libraries.
#   install-test.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX_COMPILER LOOPBACK_STATE [SANITIZERS]
set -euo pipefail
build=$1 source=$2 work=$3 cxx=$4 state=$5 sanitize=${6:-}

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

# The README's pkg-config commands, run as shown for host.cpp or host.c (PREFIX the
# prefix), with -o and the sanitizers added.
python3 "$source/tests/install/readme-snippets.py" "$source/README.md" "$work/readme"
build_as_readme() {  # COMMAND_FILE SOURCE OUTPUT
  local command
  command=$(sed -e "s|PREFIX|$prefix|g" -e "s|host\.cpp|$2|; s|host\.c |$2 |" "$1")
  eval "$command -o $3 ${sanitize:+-fsanitize=$sanitize}" || fail "the README's command failed for $2: $command"
}
build_as_readme "$work/readme/cxx-command" "$work/host-src/main.cpp" "$work/host-pkgconfig"
snippets=()
for snippet in "$work"/readme/snippet-*.c "$work"/readme/snippet-*.cpp; do
  command=$work/readme/cxx-command
  case $snippet in *.c) command=$work/readme/c-command ;; esac
  build_as_readme "$command" "$snippet" "${snippet%.*}"
  snippets+=("${snippet%.*}")
done
[ ${#snippets[@]} -ge 4 ] || fail "only ${#snippets[@]} code blocks found in the README"

response=$source/examples/responses/library-catalog.xml
request=$source/examples/requests/getPlain-library-catalog.xml
expected=$("$prefix/bin/vavezova" decode "$response") || fail "the installed tool failed"

python3 "$source/tests/install/response-server.py" "$response" "$work/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the loopback server did not start"
url=http://127.0.0.1:$(cat "$work/port")/catalog

loads_installed() {  # PROGRAM: every library of ours that it loads is the installed one
  # ldd read whole first: grep -q stops at the first match, and under pipefail ldd's
  # SIGPIPE would fail the check.
  local libraries
  libraries=$(ldd "$1")
  grep -q 'libvavezova.so.0 => ' <<<"$libraries" || fail "$1 does not load libvavezova.so.0"
  while read -r name path; do
    case $path in
      "$prefix"/lib/*) ;;
      *) fail "$1 finds $name $path, not in the installed prefix" ;;
    esac
  done < <(awk '/libvavezova/ { print $1, ($3 == "not" ? "nowhere" : $3) }' <<<"$libraries")
}
for host in "$work/host-cmake/vavezova_example_host" "$work/host-pkgconfig"; do
  loads_installed "$host"
  out=$("$host" "$url" "$request") || fail "$host failed"
  [ "$out" = "$expected" ] || fail "$host printed:
$out
instead of:
$expected"
done
out=$("$prefix/bin/vavezova" call "$url" "$request") || fail "the installed tool's call failed"
[ "$out" = "$expected" ] || fail "the installed tool's call printed: $out"

# The README's programs: the C ones run as they are, the C++ ones with the loopback
# service, a request and the response; a fragment that decodes prints the tool's tree.
for program in "${snippets[@]}"; do
  loads_installed "$program"
  out=$("$program" "$url" "$request" "$response") || fail "the README's ${program##*/} failed: $out"
  [ ! -e "$program.c" ] || [ -n "$out" ] || fail "the README's C host printed nothing"
  if [ -e "$program.cpp" ] && grep -q deserialize "$program.cpp"; then
    [ "$out" = "$expected" ] || fail "the README's decoding code printed:
$out"
  fi
done

"$source/tests/capi/c-host-test.sh" "$source" "$prefix" "$prefix/bin/vavezova" "$state" "$work/c-host" "$sanitize" \
  || fail "examples/c_host against the installed package failed"
loads_installed "$work/c-host/c_host"
# Python itself is not built with the sanitizers, so it cannot load a library that is.
python_example=" (no Python example under sanitizers)"
if [ -z "$sanitize" ]; then
  python3 "$source/tests/capi/python-example-test.py" "$source" "$prefix/lib/libvavezova.so.0" \
    "$prefix/bin/vavezova" || fail "the Python example against the installed library failed"
  python_example=", the Python example"
fi
echo "install-test: package installed; the example host (CMake, pkg-config), the README's" \
  "${#snippets[@]} programs, examples/c_host$python_example and the tool ran"
