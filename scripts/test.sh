#!/usr/bin/env bash
# Installs, builds everything and runs every test through CTest, then builds
# the unit and widget tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-sanitize/) and runs them once more.
# Both runs happen inside a private session bus with an unlocked keyring (the
# options keep their key there), so no test touches the real user's bus,
# keyring or files. Extra arguments go to ctest (both runs).
# LM_SANITIZE=0 skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

sanitize=${LM_SANITIZE:-1}
if [ "$sanitize" != 0 ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  # -O1 keeps the stacks readable and the build short; the tests' big pages
  # stay fast enough.
  [ -f build-sanitize/CMakeCache.txt ] ||
    cmake -S . -B build-sanitize "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
      -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
  cmake --build build-sanitize --parallel "$(nproc)" --target lm_tests
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/lm-ctest.XXXXXX")
trap 'rm -rf "$run"' EXIT
mkdir -p "$run/run" && chmod 700 "$run/run"
export LM_CTEST_ARGS="$*" LM_SANITIZE="$sanitize"
supp=$PWD/scripts/sanitizers
# new_delete_type_mismatch: Qt WebEngine frees some of its own objects
# through a base class of another size, inside its library (see lsan.supp
# for the leaks). The other settings make any report fail the test.
export LM_ASAN_OPTIONS="new_delete_type_mismatch=0:detect_leaks=1:abort_on_error=0:suppressions=$supp/asan.supp"
export LM_LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export LM_UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
HOME="$run" XDG_RUNTIME_DIR="$run/run" XDG_CONFIG_HOME="$run/.config" XDG_DATA_HOME="$run/.local/share" \
  dbus-run-session -- sh -c '
    printf %s "lumeridge-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    (cd build && ctest --output-on-failure --timeout 900 $LM_CTEST_ARGS) || exit 1
    [ "$LM_SANITIZE" = 0 ] && exit 0
    echo "== The unit and widget tests again, with AddressSanitizer and UndefinedBehaviorSanitizer"
    cd build-sanitize &&
      ASAN_OPTIONS=$LM_ASAN_OPTIONS LSAN_OPTIONS=$LM_LSAN_OPTIONS UBSAN_OPTIONS=$LM_UBSAN_OPTIONS \
      exec ctest --output-on-failure --timeout 1800 -L "unit|widget" $LM_CTEST_ARGS'
