#!/usr/bin/env bash
# Cross-builds, for 32-bit or 64-bit Windows, the libraries that Debian has no mingw-w64
# package of, each into a prefix of its own under DEPS_DIR (default build-windows/deps for
# 32-bit, build-windows64/deps for 64-bit):
#   googletest/  GoogleTest from /usr/src/googletest, static (gtest, gtest_main)
#   xerces-c/    Xerces-C 3.2.4, static, Windows transcoder and mutexes, no network access
#   curl/        libcurl.dll 7.88.1 (bin/), its import library and headers: HTTP and
#                HTTPS only, TLS through Schannel, no further library
# and writes DEPS_DIR/windows-deps.cmake, a CMake initial cache (cmake -C) naming the
# toolchain, these prefixes, libcurl.dll and the mingw-w64 C++ runtime DLLs.
# Xerces-C and curl come from Debian's own source packages; zlib is libz-mingw-w64-dev's.
# Each prefix is kept while its version and recipe stay the same, so a second run builds
# nothing. Every build maps its source and build folders to fixed names in what it
# compiles (__FILE__, debug information), so the binaries carry no path of this machine.
# Needs scripts/bootstrap.sh windows first, and root to fetch a source package.
#   scripts/windows-deps.sh [32|64] [DEPS_DIR]   JOBS=n sets each build's parallelism
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
width=32
case ${1-} in 32|64) width=$1; shift ;; esac
case $width in
  32) arch=i686 default_deps=$root/build-windows/deps ;;
  64) arch=x86_64 default_deps=$root/build-windows64/deps ;;
esac
triplet=$arch-w64-mingw32
deps=$(realpath -m "${1:-$default_deps}")
toolchain=$root/cmake/mingw-w64-$arch.cmake
jobs=${JOBS:-$(nproc)}

xerces_version=3.2.4
curl_version=7.88.1

# --- Debian source packages -----------------------------------------------------------
# apt reads only deb-src entries of ours, made from the machine's own apt sources (its
# deb822 .sources files and one-line .list files, wherever apt's configuration puts them),
# into package lists of ours, so the machine's own configuration and lists stay as they
# are. They live under DEPS_DIR/src, one folder per run, since another worktree may be
# fetching at the same time; the folder is gone again when this script ends, however it ends.
apt_sources=$deps/src/apt-sources-$$
apt_lists=$deps/src/apt-lists
apt_options=(
  -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_sources"
  -o Dir::State::Lists="$apt_lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root
)

# Each build runs in a process group of its own (job control), so that an interrupt or a
# failure elsewhere stops it whole.
set -m
pids=()
stop_builds() { local pid; for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done; }
trap 'stop_builds; rm -rf "$apt_sources"' EXIT
trap 'stop_builds; exit 130' INT
trap 'stop_builds; exit 143' TERM

# The machine's binary package entries, turned into source entries: in a deb822 stanza
# the Types field, in a one-line entry its first word (options and all else kept).
write_apt_sources() {
  local list parts file
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  mkdir -p "$apt_sources"
  for file in "$list" "$parts"*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"
  done >"$apt_sources/machine.list"
  for file in "$parts"*.sources; do
    [ -f "$file" ] || continue
    sed 's/^Types:.*/Types: deb-src/' "$file"
    printf '\n'
  done >"$apt_sources/machine.sources"
  if ! grep -q '^deb-src ' "$apt_sources/machine.list" && ! grep -q '^Types: deb-src' "$apt_sources/machine.sources"; then
    echo "windows-deps: this machine's apt configuration ($list, ${parts}*.list, ${parts}*.sources) names no Debian archive to fetch the sources of Xerces-C and curl from; add one (e.g. the deb entries of its Debian release) and run again" >&2
    return 1
  fi
}

# source_of SOURCE VERSION: sets source_dir. SOURCE is a folder, or debian:PACKAGE for
# Debian's source package of that upstream VERSION (patches applied), fetched once and
# then kept under DEPS_DIR/src. It is unpacked aside and moved in whole, so that an
# interrupted fetch leaves nothing that looks complete.
source_of() {
  local package=${1#debian:} version=$2 fetch unpacked
  if [ "$package" = "$1" ]; then source_dir=$1; return 0; fi
  source_dir=$deps/src/$package-$version
  [ ! -d "$source_dir" ] || return 0
  mkdir -p "$apt_lists/partial"
  if [ ! -d "$apt_sources" ]; then
    write_apt_sources
    apt-get -qq update "${apt_options[@]}"
  fi
  fetch=$(mktemp -d "$deps/src/fetch.XXXXXX")
  (cd "$fetch" && apt-get -qq source "${apt_options[@]}" "$package" >/dev/null)
  unpacked=$(find "$fetch" -mindepth 1 -maxdepth 1 -type d -name "$package-$version*" -print -quit)
  [ -n "$unpacked" ] || { echo "windows-deps: Debian's $package is not version $version" >&2; return 1; }
  mv "$unpacked" "$source_dir"
  rm -rf "$fetch"
}

# --- recipes: build_NAME PREFIX BUILD_DIR SOURCE_DIR -----------------------------------
# Each passes "${cross[@]}" (set by build below) to its configure step.
build_googletest() {
  cmake -S "$3" -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_GMOCK=OFF
  cmake --build "$2" -j"$jobs"
  cmake --install "$2"
}

# Only the library target builds (the tests include <Windows.h>, which a case-sensitive
# file system lacks), and only src/ installs (Debian's tarball has no documentation).
build_xerces-c() {
  cmake -S "$3" -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF \
    -Dtranscoder=windows -Dnetwork=OFF -Dmessage-loader=inmemory -Dmutex-manager=windows
  cmake --build "$2" -j"$jobs" --target xerces-c
  cmake --install "$2/src"
  install -D -m 644 -t "$1/share/doc/xerces-c" "$3/LICENSE" "$3/NOTICE"
}

# Only C calls cross libcurl.dll's boundary, so it carries its own static libgcc.
build_curl() {
  cmake -S "$3" -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
  cmake --build "$2" -j"$jobs"
  cmake --install "$2"
  install -D -m 644 -t "$1/share/doc/curl" "$3/COPYING"
}

# --- the cache -------------------------------------------------------------------------
# NAME VERSION SOURCE, one a line.
components="googletest $(dpkg-query -W -f='${Version}' googletest) /usr/src/googletest
xerces-c $xerces_version debian:xerces-c
curl $curl_version debian:curl"

# A prefix is current while its version, its recipe and the toolchain stay the same.
recipe_key() {
  { echo "$2 $3"; declare -f "build_$1" build; cat "$toolchain" "$root/cmake/mingw-w64.cmake"; } \
    | sha256sum | cut -d' ' -f1
}

# build NAME VERSION SOURCE_DIR KEY: builds NAME into DEPS_DIR/NAME, logging to build/NAME.log.
# The source folder is NAME-VERSION and the build folder NAME-build in what it compiles.
build() {
  local prefix=$deps/$1 build=$deps/build/$1 started=$SECONDS status
  local maps="-ffile-prefix-map=$3=$1-$2 -ffile-prefix-map=$build=$1-build"
  local cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps")
  rm -rf "$prefix" "$build"
  mkdir -p "$build"
  # Not in a condition: there, bash would ignore set -e inside the recipe.
  set +e
  ( set -e; "build_$1" "$prefix" "$build" "$3" ) >"$build.log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    echo "windows-deps: building $1 $2 failed; the end of $build.log:" >&2
    tail -n 40 "$build.log" >&2
    return 1
  fi
  echo "$4" >"$prefix/.recipe-key"
  rm -rf "$build"
  echo "windows-deps: $1 $2 built in $((SECONDS - started)) s" >&2
}

# Sources first (one apt session), then the stale components side by side: much of each
# build is configure checks, one compiler at a time.
while read -r name version source; do
  key=$(recipe_key "$name" "$version" "$source")
  [ "$(cat "$deps/$name/.recipe-key" 2>/dev/null)" != "$key" ] || continue
  source_of "$source" "$version"
  echo "windows-deps: building $name $version" >&2
  build "$name" "$version" "$source_dir" "$key" </dev/null &
  pids+=($!)
done <<<"$components"
rm -rf "$apt_sources"
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
pids=()
[ "$failed" -eq 0 ]

# The C++ runtime that our DLL, the tests and a host share (exceptions cross between them).
# libgcc's DLL is named after the width's unwinding: DW2 on 32-bit, SEH on 64-bit.
libgcc_dll=$(basename "$(ls "$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")"/libgcc_s_*.dll)")
runtime_dlls=$(for dll in libstdc++-6.dll "$libgcc_dll" libwinpthread-1.dll; do
  realpath "$($triplet-g++-posix -print-file-name="$dll")"
done | paste -sd';')

# The licence texts of what the DLLs carry or ship beside them, one file each, as a host
# passes them on: Xerces-C and curl from their sources; zlib, the GCC runtime (with its
# runtime library exception) and winpthreads from the copyright files of the Debian
# packages they are linked from. Those files name licences by their place on a Debian
# system (/usr/share/common-licenses/GPL-3): each one named is shipped in full beside them
# (GPL-3.txt), since a Windows machine has no such folder.
debian_copyright() { echo "/usr/share/doc/$(dpkg -S "$(realpath "$1")" | cut -d: -f1)/copyright"; }
licenses=$deps/licenses
rm -rf "$licenses"
mkdir -p "$licenses"
cp "$deps/xerces-c/share/doc/xerces-c/LICENSE" "$licenses/xerces-c-LICENSE.txt"
cp "$deps/xerces-c/share/doc/xerces-c/NOTICE" "$licenses/xerces-c-NOTICE.txt"
cp "$deps/curl/share/doc/curl/COPYING" "$licenses/curl-COPYING.txt"
cp "$(debian_copyright "/usr/$triplet/lib/libz.a")" "$licenses/zlib.txt"
cp "$(debian_copyright "$($triplet-g++-posix -print-file-name=libstdc++-6.dll)")" \
  "$licenses/gcc-runtime.txt"
cp "$(debian_copyright "/usr/$triplet/lib/libwinpthread-1.dll")" "$licenses/mingw-w64-winpthreads.txt"
for text in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$licenses"/*.txt | sort -u); do
  cp "$(realpath "$text")" "$licenses/$(basename "$(realpath "$text")").txt"
done

cat >"$deps/windows-deps.cmake" <<EOF
# Written by scripts/windows-deps.sh: cmake -C this file to cross-build for $width-bit Windows.
set(CMAKE_TOOLCHAIN_FILE "$toolchain" CACHE FILEPATH "")
set(CMAKE_PREFIX_PATH "$deps/googletest;$deps/xerces-c;$deps/curl" CACHE PATH "")
set(XercesC_INCLUDE_DIR "$deps/xerces-c/include" CACHE PATH "")
set(XercesC_LIBRARY "$deps/xerces-c/lib/libxerces-c.a" CACHE FILEPATH "")
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "")
set(VAVEZOVA_LIBCURL_DLL "$deps/curl/bin/libcurl.dll" CACHE FILEPATH "")
set(VAVEZOVA_MINGW_RUNTIME_DLLS "$runtime_dlls" CACHE STRING "")
set(VAVEZOVA_BUNDLED_LICENSES_DIR "$licenses" CACHE PATH "")
set(VAVEZOVA_DEPS_DIR "$deps" CACHE PATH "")
EOF
