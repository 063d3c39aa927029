# Sourced by test.sh and fuzz/run.sh: sanitizer reports that name their frames.
#
# The leak suppressions of tests/lsan.supp name functions of system libraries that carry
# no debug information (vorbis_info_init in libvorbis). A sanitizer names such a frame
# only through an external symbolizer; without one the frame is a bare library offset,
# no suppression by function name matches, and a known leak fails the run.
#
#   use_symbolizer        exports ASAN_SYMBOLIZER_PATH (llvm-symbolizer, installed with
#                         the test packages of scripts/deps.sh), or fails saying so
#   check_symbolized CC   builds a stripped shared library whose exported function leaks,
#                         and a program that calls it, with the compiler CC and
#                         AddressSanitizer, then checks that the leak report names the
#                         function and that a suppression by that name hides it

use_symbolizer() {
  local found
  found=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer || true)}
  if [ -z "$found" ] || [ ! -x "$found" ]; then
    echo "llvm-symbolizer not found: sanitizer reports would not name their frames" \
      "and tests/lsan.supp would not match; run scripts/deps.sh test" >&2
    return 1
  fi
  export ASAN_SYMBOLIZER_PATH=$found
}

check_symbolized() {
  local cc=$1 dir status
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tavro-symbols.XXXXXX")
  status=0
  cat >"$dir/lib.c" <<'EOF'
#include <stdlib.h>
void* tavro_probe_leak(size_t n) {
  char* p = malloc(n);
  p[0] = 1;
  return p;
}
EOF
  cat >"$dir/main.c" <<'EOF'
#include <stddef.h>
void* tavro_probe_leak(size_t n);
void* volatile kept;
int main(void) {
  kept = tavro_probe_leak(4096);
  kept = NULL;
  return 0;
}
EOF
  echo "leak:tavro_probe_leak" >"$dir/named.supp"
  echo "leak:no_such_function" >"$dir/other.supp"
  if ! { "$cc" -x c -O1 -fPIC -shared -o "$dir/libprobe.so" "$dir/lib.c" &&
    strip --strip-unneeded "$dir/libprobe.so" &&
    "$cc" -x c -g -fsanitize=address -o "$dir/probe" "$dir/main.c" -L"$dir" -lprobe -Wl,-rpath,"$dir"; } \
    >"$dir/build.log" 2>&1; then
    echo "check_symbolized: cannot build the probe with $cc:" >&2
    cat "$dir/build.log" >&2
    status=1
  elif ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$dir/other.supp "$dir/probe" >"$dir/report" 2>&1; then
    echo "check_symbolized: the probe's leak was not reported by its $cc build" >&2
    status=1
  elif ! grep -q "in tavro_probe_leak" "$dir/report"; then
    echo "sanitizer reports of $cc builds do not name the frames of stripped libraries" \
      "(ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-unset}); the report:" >&2
    cat "$dir/report" >&2
    status=1
  elif ! ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$dir/named.supp:print_suppressions=0 \
    "$dir/probe" >"$dir/report" 2>&1; then
    echo "a leak suppressed by its function's name is still reported by $cc builds:" >&2
    cat "$dir/report" >&2
    status=1
  fi
  rm -rf "$dir"
  return $status
}
