#!/usr/bin/env bash
# Cross-builds, for 32-bit Windows, the libraries that Debian has no mingw-w64 package of,
# each into a prefix of its own under DEPS_DIR (default build-windows/deps):
#   googletest/  GoogleTest from /usr/src/googletest, static (gtest, gtest_main)
#   xerces-c/    Xerces-C 3.2.4, static, Windows transcoder and mutexes, no network access
#   curl/        libcurl.dll 7.88.1 (bin/), its import library and headers: HTTP and
#                HTTPS only, TLS through Schannel, no further library
# and writes DEPS_DIR/windows-deps.cmake, a CMake initial cache (cmake -C) naming the
# toolchain, these prefixes, libcurl.dll and the mingw-w64 C++ runtime DLLs. Xerces-C and curl come from Debian's own source packages.
# Each prefix is kept while its version and recipe stay the same, so a second run builds
# nothing. zlib comes from libz-mingw-w64-dev. Needs scripts/bootstrap.sh windows first.
#   scripts/windows-deps.sh [DEPS_DIR]        JOBS=n sets the build's parallelism
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(realpath -m "${1:-$root/build-windows/deps}")
toolchain=$root/cmake/mingw-w64-i686.cmake
jobs=${JOBS:-$(nproc)}
cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release)

xerces_version=3.2.4
curl_version=7.88.1

# --- Debian source packages -----------------------------------------------------------
# apt reads only a deb-src file of ours, into package lists of ours, so the machine's own
# lists stay as they are; the file is gone again when this script ends, however it ends.
apt_sources=/etc/apt/sources.list.d/vavezova-deb-src.sources
apt_lists=$deps/src/apt-lists
apt_options=(
  -o Dir::Etc::SourceList="$apt_sources" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$apt_lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root
)

apt_ready=false
build_log=
on_exit() {
  local status=$?
  rm -f "$apt_sources"
  [ "$status" -eq 0 ] || [ -z "$build_log" ] || tail -n 40 "$build_log" >&2
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

write_apt_sources() {
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources
  else
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\n'
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
  fi >"$apt_sources"
}

# fetch_source PACKAGE UPSTREAM_VERSION: sets source_dir to the unpacked source, Debian's
# patches applied; fetched once, then kept under DEPS_DIR/src.
fetch_source() {
  local package=$1 version=$2
  source_dir=$(find "$deps/src" -maxdepth 1 -type d -name "$package-$version*" -print -quit)
  [ -z "$source_dir" ] || return 0
  if ! $apt_ready; then
    mkdir -p "$apt_lists/partial"
    write_apt_sources
    apt-get -qq update "${apt_options[@]}"
    apt_ready=true
  fi
  (cd "$deps/src" && apt-get -qq source "${apt_options[@]}" "$package")
  source_dir=$(find "$deps/src" -maxdepth 1 -type d -name "$package-$version*" -print -quit)
  [ -n "$source_dir" ] || { echo "windows-deps: Debian's $package is not version $version" >&2; return 1; }
}

# --- recipes: build_NAME PREFIX BUILD_DIR ----------------------------------------------
build_googletest() {
  cmake -S /usr/src/googletest -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_GMOCK=OFF
  cmake --build "$2" -j"$jobs"
  cmake --install "$2"
}

# Only the library target builds (the tests include <Windows.h>, which a case-sensitive
# file system lacks), and only src/ installs (Debian's tarball has no documentation).
build_xerces-c() {
  fetch_source xerces-c "$xerces_version"
  cmake -S "$source_dir" -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF \
    -Dtranscoder=windows -Dnetwork=OFF -Dmessage-loader=inmemory -Dmutex-manager=windows
  cmake --build "$2" -j"$jobs" --target xerces-c
  cmake --install "$2/src"
}

# Only C calls cross libcurl.dll's boundary, so it carries its own static libgcc.
build_curl() {
  fetch_source curl "$curl_version"
  cmake -S "$source_dir" -B "$2" "${cross[@]}" -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
  cmake --build "$2" -j"$jobs"
  cmake --install "$2"
}

# --- the cache -------------------------------------------------------------------------
# A prefix is current while its version, its recipe and the toolchain stay the same.
recipe_key() {
  local name=$1 version=$2
  { echo "$version"; declare -f "build_$name" fetch_source; cat "$toolchain"; } | sha256sum | cut -d' ' -f1
}

# ensure NAME VERSION: builds NAME into DEPS_DIR/NAME unless it is current.
ensure() {
  local name=$1 version=$2 prefix=$deps/$1 build=$deps/build/$1 key started=$SECONDS
  key=$(recipe_key "$name" "$version")
  [ "$(cat "$prefix/.recipe-key" 2>/dev/null)" = "$key" ] && return 0
  echo "windows-deps: building $name $version" >&2
  rm -rf "$prefix" "$build"
  mkdir -p "$deps/src" "$build"
  build_log=$build.log
  "build_$name" "$prefix" "$build" >"$build_log" 2>&1
  build_log=
  echo "$key" >"$prefix/.recipe-key"
  rm -rf "$build"
  echo "windows-deps: $name $version done in $((SECONDS - started)) s" >&2
}

ensure googletest "$(dpkg-query -W -f='${Version}' googletest)"
ensure xerces-c "$xerces_version"
ensure curl "$curl_version"

# The C++ runtime that our DLL, the tests and a host share (exceptions cross between them).
runtime_dlls=$(for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
  realpath "$(i686-w64-mingw32-g++-posix -print-file-name="$dll")"
done | paste -sd';')

cat >"$deps/windows-deps.cmake" <<EOF
# Written by scripts/windows-deps.sh: cmake -C this file to cross-build for 32-bit Windows.
set(CMAKE_TOOLCHAIN_FILE "$toolchain" CACHE FILEPATH "")
set(CMAKE_PREFIX_PATH "$deps/googletest;$deps/xerces-c;$deps/curl" CACHE PATH "")
set(XercesC_INCLUDE_DIR "$deps/xerces-c/include" CACHE PATH "")
set(XercesC_LIBRARY "$deps/xerces-c/lib/libxerces-c.a" CACHE FILEPATH "")
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "")
set(VAVEZOVA_LIBCURL_DLL "$deps/curl/bin/libcurl.dll" CACHE FILEPATH "")
set(VAVEZOVA_MINGW_RUNTIME_DLLS "$runtime_dlls" CACHE STRING "")
EOF
