#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments are passed on ("/AUTO").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A folder of its own, apart from the test builds, and every setting it relies on passed each time: the
# program is built the same whatever was built before in this checkout.
build=${BUILD_DIR:-build-run}
generator=()
[[ -f "$build/CMakeCache.txt" ]] || generator=(-GNinja)
# The first build takes several minutes: configure and build say what they do as they go.
echo "Configuring the build in $build ..."
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG" -DQUARRIMONDEL_TESTS=OFF -DQUARRIMONDEL_SANITIZE=OFF
echo "Building the program (the first build takes a few minutes) ..."
cmake --build "$build" -j "$(nproc)" --target quarrimondel
echo "Starting $build/bin/quarrimondel"
exec "$build/bin/quarrimondel" "$@"
