#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this project needs to build, test, fuzz and
# benchmark. Idempotent: quiet and quick when everything is already there.
#   scripts/bootstrap.sh           the Linux builds
#   scripts/bootstrap.sh windows   also the 32-bit and 64-bit Windows cross builds: mingw-w64
#                                  (posix thread model, i686 and x86-64), its zlib, wine32 and
#                                  wine64 to run the tests, LLVM's dlltool and lld-link for
#                                  hosts of MSVC's kind, and what scripts/windows-deps.sh
#                                  needs to build from Debian's sources
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  clang libclang-rt-14-dev
  libcurl4-openssl-dev libxerces-c-dev zlib1g-dev
  libgtest-dev
  nlohmann-json3-dev libcli11-dev
  python3 zip unzip valgrind openssl
  default-jdk-headless libaxis-java gsoap libgsoap-dev
)
windows=false
case ${1-} in
  '') ;;
  windows) windows=true
           packages+=(
             gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
             gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             libz-mingw-w64-dev
             wine wine32:i386 wine64
             lld llvm
             dpkg-dev
           ) ;;
  *) echo "usage: $0 [windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# What installs them, run as root: wine32 is an i386 package, so the architecture must be
# known before the package lists are read, and the lists must be read at all on a machine
# that has never run apt-get update.
steps=()
if $windows && ! dpkg --print-foreign-architectures | grep -qx i386; then
  steps+=("dpkg --add-architecture i386")
fi
steps+=("apt-get update -qq" "apt-get install -y -qq --no-install-recommends ${missing[*]}")

# Installing needs root: as root directly, otherwise through sudo, where there is one.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    command=$(printf ' && %s' "${steps[@]}")
    echo "bootstrap: packages are missing and this user is neither root nor has sudo; have root run: ${command# && }" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "bootstrap: installing ${missing[*]}" >&2
for step in "${steps[@]}"; do
  # Through env, since sudo does not pass the caller's environment on.
  # shellcheck disable=SC2086
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive $step >/dev/null
done
