#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this project needs to build, test, fuzz and
# benchmark. Idempotent: quiet and quick when everything is already there.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  clang libclang-rt-14-dev
  libcurl4-openssl-dev libxerces-c-dev zlib1g-dev
  libgtest-dev
  nlohmann-json3-dev libcli11-dev
  python3 zip unzip valgrind
  default-jdk-headless libaxis-java
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
