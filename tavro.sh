#!/usr/bin/env bash
# Installs what Tavro needs, builds it and starts it: ./tavro.sh [file to play]
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
cmake --build build --target tavro
exec build/app/tavro "$@"
