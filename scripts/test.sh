#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCHRONEL_SANITIZE=ON -DCHRONEL_BUILD_TESTS=ON
cmake --build build-test
# Every step below runs even when one before it failed, so one run shows every failure; the script
# fails at the end if any did.
status=0
# The browser tests' node packages (playwright-core drives the system's chromium; no browser download).
if ! (cd tests/viewer && npm ci --no-audit --no-fund); then
    echo "test.sh: npm ci failed in tests/viewer: the viewer page's browser tests will fail" >&2
    status=1
fi
# The Companion module's node packages: its tests run in ctest against this build's program.
if ! (cd integrations/companion && npm ci --no-audit --no-fund); then
    echo "test.sh: npm ci failed in integrations/companion: the Companion module's tests will fail" >&2
    status=1
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j2 || status=1
# The Companion module, checked and packaged by Companion's own tools into the .tgz users import.
bash scripts/companion-module.sh || status=1

# Coverage-guided fuzzing of the pure decoders and readers (clang's libFuzzer), bounded in time.
CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure || status=1
exit $status
