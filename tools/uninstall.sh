#!/usr/bin/env bash
# `make uninstall`: removes what the install to this DESTDIR and PREFIX
# wrote (tools/install.sh's manifest), and the folders it made once they are
# empty. Nothing is removed when a file is no longer the one installed (its
# SHA-256 differs): another installation, or a file changed since; nor when
# the manifest names a file outside DESTDIR/PREFIX, or a folder that is
# neither there nor on the way to it (the manifest lives in a build tree
# anyone may have written to, and this may run as root).
#   DESTDIR=... tools/uninstall.sh BUILD PREFIX
set -euo pipefail
build=${1:?build folder}
prefix=${2:?prefix}
destdir=${DESTDIR:-}
[[ -n $destdir ]] && destdir=$(realpath -m -- "$destdir")
key=$(printf '%s\n%s\n' "$destdir" "$prefix" | sha256sum | cut -c1-16)
manifest="$build/install-manifests/$key.txt"
where="${destdir:+DESTDIR=$destdir }PREFIX=$prefix"
if [[ ! -f $manifest ]]; then
  echo "uninstall: nothing was installed to $where from $build; nothing removed" >&2
  exit 1
fi

# The place, once normalised (no symbolic link followed), and whether an
# entry of the manifest may be touched: absolute, without "..", and under
# it; a folder may also be one on the way to it (the install made it for
# the prefix), though never the root nor above DESTDIR.
root=$(realpath -m -s -- "$destdir$prefix")
outside=()
entry_fits() {
  local kind=$1 entry=$2 real
  [[ $entry == /* && /$entry/ != */../* ]] || return 1
  real=$(realpath -m -s -- "$destdir$entry")
  [[ $real == "$root"/* ]] && return 0
  [[ $kind == dir ]] || return 1
  [[ $real == "$root" ]] && return 0
  [[ $real != / && $root == "$real"/* && ( -z $destdir || $real == "$destdir"/* ) ]]
}

files=() dirs=() changed=()
recorded_destdir='' recorded_prefix=''
while IFS=$'\t' read -r kind a b; do
  case $kind in
    destdir) recorded_destdir=$a ;;
    prefix) recorded_prefix=$a ;;
    file)
      path="$destdir$b"
      if ! entry_fits file "$b"; then
        outside+=("$b")
      elif [[ -e $path || -L $path ]]; then
        [[ $(sha256sum -- "$path" 2>/dev/null | cut -d' ' -f1) == "$a" ]] || changed+=("$path")
        files+=("$path")
      fi ;;
    dir)
      if entry_fits dir "$a"; then dirs+=("$destdir$a"); else outside+=("$a"); fi ;;
  esac
done <"$manifest"
if [[ $recorded_destdir != "$destdir" || $recorded_prefix != "$prefix" ]]; then
  echo "uninstall: $manifest is not the manifest of $where; nothing removed" >&2
  exit 1
fi
if ((${#outside[@]})); then
  for entry in "${outside[@]}"; do
    echo "uninstall: refused: $entry is not a path under $root/ (manifest $manifest)" >&2
  done
  echo "uninstall: nothing removed" >&2
  exit 1
fi
if ((${#changed[@]})); then
  echo "uninstall: not the file that was installed: ${changed[0]}${changed[1]:+ (and $((${#changed[@]} - 1)) more)}; nothing removed" >&2
  exit 1
fi

for path in "${files[@]}"; do
  rm -f -- "$path"
  echo "Removed $path"
done
# Deepest first; a folder that holds something else stays.
if ((${#dirs[@]})); then
  while IFS= read -r dir; do
    rmdir -- "$dir" 2>/dev/null && echo "Removed $dir/" || true
  done < <(printf '%s\n' "${dirs[@]}" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
fi
rm -f -- "$manifest"
