#!/usr/bin/env bash
# Installs the build into a folder of its own and checks what a desktop needs
# to start the program from its menu: the program with its two libraries
# found from the prefix alone, the menu entry, the icon, and the licences.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }
for file in bin/obdtorvane share/applications/obdtorvane.desktop \
            share/icons/hicolor/64x64/apps/obdtorvane.png \
            share/doc/obdtorvane/LICENSE share/doc/obdtorvane/THIRD-PARTY-NOTICES; do
  [ -s "$prefix/$file" ] || fail "$file is missing"
done
ls "$prefix"/lib*/libobd.so.* >/dev/null 2>&1 || fail "libobd is missing"
ls "$prefix"/lib*/libtvn.so.* >/dev/null 2>&1 || fail "libtvn is missing"

entry=$prefix/share/applications/obdtorvane.desktop
grep -qx 'Exec=obdtorvane' "$entry" || fail "the menu entry does not start obdtorvane"
grep -qx 'Icon=obdtorvane' "$entry" || fail "the menu entry does not name the icon"
grep -qx 'Type=Application' "$entry" || fail "the menu entry is not an application"

# Found from the prefix, not from the build tree or a library path.
libraries=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/obdtorvane")
for library in libobd libtvn; do
  line=$(grep "$library\.so" <<<"$libraries") || fail "$library is not linked"
  [[ $line == *"=> $prefix/"* ]] || fail "$library is not found in the prefix: $line"
done
echo "installed and complete"
