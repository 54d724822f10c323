#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Every C++ file as clang-format writes it.
bash scripts/check-format.sh
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
build=${BUILD_DIR:-build}
jobs=$(nproc)
# Ninja where a build folder is new (a folder keeps the generator it was made with): it adds far less
# work of its own per file than make does.
generator_for() { [[ -f "$1/CMakeCache.txt" ]] || echo "-GNinja"; }
# Tests build without debug information and without optimisation: compiling is most of the run's time,
# and the tests behave the same.
# Every setting the builds rely on is passed each time, so that nothing cached by another build in the
# folder changes them.
test_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DNDEBUG" -DQUARRIMONDEL_TESTS=ON
    -DQUARRIMONDEL_SANITIZE=OFF)
cmake -S . -B "$build" $(generator_for "$build") "${test_flags[@]}" >/dev/null
# The windows, their tests and the program are built (and their tests run) in the sanitizer build below.
cmake --build "$build" -j "$jobs" --target unit_tests benchmarks

# A second build with AddressSanitizer and UndefinedBehaviorSanitizer, where any finding ends the process
# and so fails its test. Only what runs there is built: the tests of windows, the end-to-end test (with the
# program it runs) and the page parser's robustness harness, run with more rounds. That harness runs
# thousands of rounds, so the build keeps some optimisation.
sanitize_build="$build-sanitize"
cmake -S . -B "$sanitize_build" $(generator_for "$sanitize_build") -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
    -DQUARRIMONDEL_TESTS=ON -DQUARRIMONDEL_SANITIZE=ON >/dev/null
cmake --build "$sanitize_build" -j "$jobs" --target window_tests e2e_tests parser_robustness_tests
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ASAN_OPTIONS=detect_leaks=1 QUARRIMONDEL_ROBUSTNESS_ROUNDS=3000 \
    "$sanitize_build/bin/parser_robustness_tests"
ASAN_OPTIONS=detect_leaks=1 \
    ctest --test-dir "$sanitize_build" -L '^(window|e2e)$' --output-on-failure -j "$jobs" --timeout 300
unset UBSAN_OPTIONS

# Every other test, in the plain build; its summary is the closing line.
ctest --test-dir "$build" -L '^unit$' --output-on-failure -j "$jobs" --timeout 300
