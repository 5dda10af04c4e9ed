#!/usr/bin/env bash
# Builds the DLLs and import libraries a second time, from a copy of the sources in another
# folder with a build folder of another name, and checks that:
# - every one of them is the same, byte for byte, as the build's own;
# - neither they nor libcurl.dll hold the source, build or dependency folder's path.
#   reproducible-build-test.sh BUILD_DIR SOURCE_DIR WORK_DIR DEPS_DIR
set -euo pipefail
build=$1 source=$2 work=$3 deps=$4

fail() { echo "reproducible-build-test: $*" >&2; exit 1; }

binaries=(bin/vavezova.dll bin/vavezova_host.dll libvavezova.dll.a host/libvavezova_host.dll.a capi/vavezova.lib)
rm -rf "$work"
mkdir -p "$work/sources"
# The sources as the repository has them (tracked and new files, no build folders).
git -C "$source" ls-files -z --cached --others --exclude-standard \
  | (cd "$source" && xargs -0 cp --parents -t "$work/sources" 2>/dev/null || true)
[ -f "$work/sources/CMakeLists.txt" ] || fail "the sources could not be copied"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$work/sources" -B "$work/other-build" -C "$deps/windows-deps.cmake" \
  -DCMAKE_BUILD_TYPE="$build_type" -DVAVEZOVA_TESTS=OFF -DVAVEZOVA_BENCH=OFF >"$work/build.log" 2>&1 \
  && cmake --build "$work/other-build" --target vavezova vavezova_host vavezova_c_import_library >>"$work/build.log" 2>&1 \
  || { cat "$work/build.log"; fail "the second build failed"; }
for file in "${binaries[@]}"; do
  cmp -s "$build/$file" "$work/other-build/$file" || fail "$file differs between the two folders"
done
for file in "${binaries[@]/#/$build/}" "$build/bin/libcurl.dll"; do
  for folder in "$source" "$build" "$deps"; do
    ! grep -q -a -F "$folder" "$file" || fail "$(basename "$file") holds the path $folder"
  done
done
echo "reproducible-build-test: ${#binaries[@]} binaries the same in two folders; none of them, nor libcurl.dll, holds a path of this machine"
