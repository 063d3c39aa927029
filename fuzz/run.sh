#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan), seeds their corpora with
# the test fixtures and a few files of each kind, and runs the targets side by side: the
# module and stream loaders, the settings file, the skin reader, the hand-over's request
# line and the media-player service's arguments.
# Usage: fuzz/run.sh [SECONDS_EACH] [BUILD_DIR]   (defaults: 600, build-fuzz)
# Exits non-zero when a target finds a crash, leak, timeout or sanitizer report; the
# input that shows it is left in BUILD_DIR/artifacts/. Leaks of third-party libraries
# listed in tests/lsan.supp are not reported: they are matched by function name, which
# needs llvm-symbolizer (scripts/deps.sh test installs it; checked before the build).
set -euo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}
targets=(module stream settings skin hand_over mpris)
# Inputs may grow well past the seeds (the largest a few tens of KiB): long enough for
# whole module patterns and several stream frames, short enough to keep runs fast.
declare -A max_len=([module]=262144 [stream]=262144 [settings]=16384 [skin]=65536 [hand_over]=16384 [mpris]=4096)

# The leak suppressions match by function name: the reports must name their frames.
. "$root/scripts/sanitizer_symbols.sh"
use_symbolizer
check_symbolized clang
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_module fuzz_stream fuzz_settings fuzz_skin fuzz_hand_over fuzz_mpris fuzz_seeds -j 4
"$build/fuzz/fuzz_seeds" "$build/corpus/module" "$build/corpus/stream" "$build/corpus/settings" "$build/corpus/skin" \
  "$build/corpus/hand_over" "$build/corpus/mpris"

export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
status=0
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/artifacts/$target"
  "$build/fuzz/fuzz_$target" "$build/corpus/$target" -max_total_time="$seconds" -timeout=20 \
    -max_len="${max_len[$target]}" -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$target/" \
    >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
  fi
  # A target removes its input file after each input, except when the input kills it
  # (that input is kept in the artifacts).
  rm -f "/tmp/tavro-fuzz-${pids[$i]}".*
done
for target in "${targets[@]}"; do
  echo "fuzz_$target: $(grep -a -E '^Done [0-9]+ runs' "$build/fuzz_$target.log" || echo 'FAILED, see '"$build/fuzz_$target.log")"
done
exit $status
