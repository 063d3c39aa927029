#!/usr/bin/env bash
# Installs what Tavro needs, builds it and starts it: ./tavro.sh [file to play]
# File names are taken as the user gave them, relative to the folder the user is in.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_TESTS=OFF >/dev/null
cmake --build "$repo/build" --target tavro
exec "$repo/build/app/tavro" "$@"
