#!/usr/bin/env bash
# `make uninstall`: removes exactly the files the last `make install` wrote,
# as cmake listed them in install_manifest.txt. The list leaves DESTDIR out:
# give the same DESTDIR as to the install.
#   tools/uninstall.sh [build/release/install_manifest.txt]
set -euo pipefail
manifest=${1:-build/release/install_manifest.txt}
if [[ ! -f $manifest ]]; then
  echo "uninstall: no $manifest; nothing was installed from this build" >&2
  exit 1
fi
while IFS= read -r file || [[ -n $file ]]; do
  [[ -z $file ]] && continue
  file="${DESTDIR:-}$file"
  if [[ -e $file || -L $file ]]; then
    rm -f -- "$file"
    echo "Removed $file"
  fi
done <"$manifest"
