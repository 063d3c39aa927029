#!/usr/bin/env bash
# Installs what Tavro needs, builds it with its tests and runs every test headless:
#   0. every C++ file must be as .clang-format lays it out, and every build treats
#      warnings as errors (TAVRO_WERROR);
#   1. the whole suite (unit, player, browser, reliability and end-to-end tests);
#   2. the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the playback layer's stress and device tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== C++ layout (clang-format)"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t cxx < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t cxx < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)
fi
present=()
for f in "${cxx[@]}"; do [ -f "$f" ] && present+=("$f"); done
if ! clang-format --dry-run --Werror "${present[@]}"; then
  echo "clang-format would change the files above: run clang-format -i on them" >&2
  exit 1
fi

echo "== tests"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=ON -DTAVRO_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=ON -DTAVRO_WERROR=ON \
  -DTAVRO_SANITIZE=address,undefined >/dev/null
# The leak suppressions match by function name: the reports must name their frames.
. scripts/sanitizer_symbols.sh
use_symbolizer
check_symbolized "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build-asan/CMakeCache.txt)"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^install[.]package$'  # built from source, as in 1.

echo "== playback layer stress and device tests under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_TESTS=ON -DTAVRO_WERROR=ON \
  -DTAVRO_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target audio_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 SDL_AUDIODRIVER=dummy \
  build-tsan/tests/audio/audio_tests --gtest_filter='Stress.*:DeviceTest.*:DiskOutput.*:OutputLoss.*:OutputSleep*'
