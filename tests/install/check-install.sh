#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR and checks what lands there:
# exactly the program, its launcher, icons, page file type and AppStream
# entry, each passed through the desktop's own validator; then a direct
# install into a temporary prefix, which refreshes the desktop's caches.
# Usage: check-install.sh BUILD_DIR APP_ID VERSION MODULE_FROM_BIN
set -euo pipefail
build=$1 id=$2 version=$3
. "$(dirname "$0")/common.sh"
module=$(module_path "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/lm-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

root=$work/destdir
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install into DESTDIR"; }
diff -u <(expected_files "$id" "$module") <(installed_files "$root") || fail "installed files differ from the expected list"
share=$root/usr/share

for size in $ICON_SIZES; do
  png=$share/icons/hicolor/${size}x${size}/apps/$id.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
xmllint --noout "$share/icons/hicolor/scalable/apps/$id.svg"

desktop=$share/applications/$id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
for line in "Exec=lumeridge-page-editor %F" "Icon=$id" "MimeType=text/x-lumeridge-page;"; do
  grep -qxF "$line" "$desktop" || fail "$desktop lacks: $line"
done
# Russian text is all bytes past ASCII in UTF-8.
for key in 'Name\[ru\]' 'Comment\[ru\]'; do
  LC_ALL=C grep -q "^$key=.*[^ -~]" "$desktop" || fail "$desktop: no Russian $key"
done

metainfo=$share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root/usr" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo has no release entry for version $version"

# The page type on its own: well-formed, and read by the desktop's MIME
# database as *.lm, a kind of plain text.
package=$share/mime/packages/$id.xml
xmllint --noout "$package"
mime=$work/mime
mkdir -p "$mime/packages"
cp "$package" "$mime/packages/"
XDG_DATA_DIRS=$work update-mime-database "$mime" 2>"$work/mime.log" || { cat "$work/mime.log"; fail "update-mime-database"; }
[ ! -s "$work/mime.log" ] || { cat "$work/mime.log"; fail "update-mime-database complained"; }
grep -qxF "50:text/x-lumeridge-page:*.lm" "$mime/globs2" || fail "no *.lm glob in globs2"
grep -qxF "text/x-lumeridge-page text/plain" "$mime/subclasses" || fail "not a subclass of text/plain"

check_version_without_display "$root/usr/bin/lumeridge-page-editor" "$version"
check_engine_in_module_only "$root/usr/bin/lumeridge-page-editor" "$root/$module"

# A direct install (no DESTDIR) registers the type and the launcher for it.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/direct.log" 2>&1 \
  || { cat "$work/direct.log"; fail "cmake --install into a prefix"; }
grep -qxF "50:text/x-lumeridge-page:*.lm" "$prefix/share/mime/globs2" || fail "direct install: MIME database not refreshed"
grep -qxF "text/x-lumeridge-page=$id.desktop;" "$prefix/share/applications/mimeinfo.cache" \
  || fail "direct install: launcher not registered for the page type"
echo "install tree OK"
