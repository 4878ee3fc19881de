#!/usr/bin/env bash
# `make install`: cmake's install of the build, and a manifest of what it
# wrote for `make uninstall`: DESTDIR, the prefix, every file with its
# SHA-256, and the folders the install made (those that were not there).
# One manifest per destination, so a staged install (DESTDIR=stage) and a
# plain one never stand for each other.
#   DESTDIR=... tools/install.sh BUILD PREFIX
set -euo pipefail
build=${1:?build folder}
prefix=${2:?prefix}
destdir=${DESTDIR:-}
[[ -n $destdir ]] && destdir=$(realpath -m -- "$destdir")
manifests="$build/install-manifests"
key=$(printf '%s\n%s\n' "$destdir" "$prefix" | sha256sum | cut -c1-16)
manifest="$manifests/$key.txt"

# What the install will write: the same install into a scratch stage.
stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
mapfile -d '' files < <(cd "$stage" && find . \( -type f -o -type l \) -print0 | sort -z)

# The folders that are missing now are the install's own, and so are those
# an earlier install to this destination made (an install over it finds
# them there).
declare -A made=()
for file in "${files[@]}"; do
  dir=$(dirname -- "${file#.}")
  while [[ $dir != / && $dir != . && ! -d "$destdir$dir" ]]; do
    made[$dir]=1
    dir=$(dirname -- "$dir")
  done
done
if [[ -f $manifest ]]; then
  while IFS=$'\t' read -r kind dir _; do
    [[ $kind == dir && -d "$destdir$dir" ]] && made[$dir]=1
  done <"$manifest"
fi

DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"

mkdir -p -- "$manifests"
{
  printf 'destdir\t%s\n' "$destdir"
  printf 'prefix\t%s\n' "$prefix"
  for file in "${files[@]}"; do
    path=${file#.}
    sum=$(sha256sum -- "$destdir$path" | cut -d' ' -f1)
    printf 'file\t%s\t%s\n' "$sum" "$path"
  done
  for dir in "${!made[@]}"; do printf 'dir\t%s\n' "$dir"; done | sort
} >"$manifest.new"
mv -- "$manifest.new" "$manifest"
