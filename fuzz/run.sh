#!/usr/bin/env bash
# Builds the playback layer's fuzz targets with clang (libFuzzer, ASan, UBSan), seeds
# their corpora with the test fixtures and runs both loaders' targets side by side.
# Usage: fuzz/run.sh [SECONDS_EACH] [BUILD_DIR]   (defaults: 600, build-fuzz)
# Exits non-zero when either target finds a crash, leak, timeout or sanitizer report;
# the input that shows it is left in BUILD_DIR/artifacts/.
set -euo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_module fuzz_stream fuzz_seeds -j 4
"$build/fuzz/fuzz_seeds" "$build/corpus/module" "$build/corpus/stream"
mkdir -p "$build/artifacts/module" "$build/artifacts/stream"

status=0
pids=()
for target in module stream; do
  "$build/fuzz/fuzz_$target" "$build/corpus/$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$target/" >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
  fi
done
for target in module stream; do
  echo "fuzz_$target: $(grep -a -E '^Done [0-9]+ runs' "$build/fuzz_$target.log" || echo 'FAILED, see '"$build/fuzz_$target.log")"
done
exit $status
