#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments are passed on ("/AUTO").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
# The first build takes several minutes: configure and build say what they do as they go.
echo "Configuring the build in $build ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIMONDEL_TESTS=OFF
echo "Building the program (the first build takes a few minutes) ..."
cmake --build "$build" -j "$(nproc)" --target quarrimondel
echo "Starting $build/bin/quarrimondel"
exec "$build/bin/quarrimondel" "$@"
