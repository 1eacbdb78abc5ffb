#!/usr/bin/env bash
# Makes the Debian package of the build tree with CPack and checks it with
# dpkg-deb: its fields, dependencies from the linked libraries, exactly the
# installed files; then unpacks it into a temporary folder and runs the
# unpacked program. Nothing is installed on this machine.
# Usage: check-deb.sh BUILD_DIR APP_ID VERSION MODULE_FROM_BIN
set -euo pipefail
build=$1 id=$2 version=$3
. "$(dirname "$0")/common.sh"
module=$(module_path "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/lm-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
arch=$(dpkg --print-architecture)
deb=$work/out/lumeridge-page-editor_${version}_$arch.deb
[ -f "$deb" ] || { ls "$work/out"; fail "no $deb"; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = lumeridge-page-editor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Versioned entries only dpkg-shlibdeps writes, one per kind of library linked
# (the web engine by the module).
for library in libc6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libsodium23; do
  grep -qE "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

diff -u <(expected_files "$id" "$module") <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort) \
  || fail "package files differ from the expected list"

dpkg -x "$deb" "$work/root"
program=$work/root/usr/bin/lumeridge-page-editor
file -b "$program" | grep -q ', stripped' || fail "program not stripped: $(file -b "$program")"
check_version_without_display "$program" "$version"
check_engine_in_module_only "$program" "$work/root/$module"
echo "package OK: $(basename "$deb")"
