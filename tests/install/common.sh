# Shared by the install checks: failure reports and the files the program
# installs, relative to the root of the tree they land in.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expected_files ID MODULE: every file of an install, sorted; MODULE is the
# web engine module's path from the root.
expected_files() {
  local id=$1 module=$2 size
  {
    echo "usr/bin/lumeridge-page-editor"
    echo "$module"
    echo "usr/share/applications/$id.desktop"
    echo "usr/share/metainfo/$id.metainfo.xml"
    echo "usr/share/mime/packages/$id.xml"
    echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
    for size in $ICON_SIZES; do
      echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
  } | LC_ALL=C sort
}

ICON_SIZES="16 22 24 32 48 64 128 256"

# installed_files ROOT: every file under ROOT, relative to it, sorted.
installed_files() {
  (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

# module_path FROM_BIN: the module's path from the root of an install, found
# from the program's folder as the program finds it.
module_path() {
  realpath -m --relative-to=/ "/usr/bin/$1"
}

# check_engine_in_module_only PROGRAM MODULE: the program loads no part of
# the web engine at start (not even through a library it links); the module
# is what needs it.
check_engine_in_module_only() {
  local program=$1 module=$2
  if readelf -d "$program" | grep -i 'NEEDED.*webengine'; then fail "$program needs the web engine"; fi
  if ldd "$program" | grep -i webengine; then fail "$program loads the web engine at start"; fi
  readelf -d "$module" | grep -q 'NEEDED.*libQt6WebEngineWidgets' || fail "$module does not need the web engine"
}

# check_version_without_display PROGRAM VERSION: --version and --help print
# and exit with no display to open (an X connection would fail loudly).
check_version_without_display() {
  local program=$1 version=$2 out
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version 2>&1) \
    || fail "$program --version failed: $out"
  [ "$out" = "Lumeridge Page Editor $version" ] || fail "$program --version printed: $out"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --help 2>&1) \
    || fail "$program --help failed: $out"
  grep -q -- '--version' <<<"$out" || fail "$program --help printed: $out"
}
