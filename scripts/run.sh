#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments are passed on ("/AUTO").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIMONDEL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quarrimondel
exec "$build/bin/quarrimondel" "$@"
