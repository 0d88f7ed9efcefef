#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer and warnings as errors,
# then runs every test. BUILD_DIR picks another build folder (default build/test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# libclang-rt-19-dev: the fuzz targets' input helper header (their replays run with the tests).
scripts/deps.sh ccache libclang-rt-19-dev
build=${BUILD_DIR:-build/test}
# Lets ccache share compiled objects between checkouts in different folders.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  # -g1: line tables for the sanitizers' stack traces without the costly variable locations; the
  # tests' own code goes without (GoogleTest's messages carry their file and line; keeping the
  # optimisation matters, as the library's inline code is compiled into the tests too).
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
        -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
        -DDRAFTKIT_SANITIZE=ON -DDRAFTKIT_WERROR=ON -DDRAFTKIT_TESTS=ON \
        -DDRAFTKIT_UNITY_BATCH_SIZE=8 -DDRAFTKIT_TEST_CXX_FLAGS=-g0 \
        -DDRAFTKIT_BUILD_LINGUA="${DRAFTKIT_BUILD_LINGUA:-ON}"
fi
# In a build folder from before, files may have been added or moved since: let the build
# regenerate itself first, so that the check below reads the current compile database.
cmake --build "$build" --target build.ninja >/dev/null
# Every source and header must compile on its own: the unity build below may hide a missing
# include that breaks the plain build (one object per source). A syntax-only pass from the compile
# database proves it (cmake/self_contained.cmake): only the sources a unit compiles behind others
# and the headers no source includes first, each result kept under a hash of its preprocessed
# input, so a checkout with a warm cache pays about a twentieth of the cold pass.
# DRAFTKIT_SELF_CONTAINED=0 skips it.
if [ "${DRAFTKIT_SELF_CONTAINED:-1}" = 1 ]; then
  cmake -DBUILD_DIR="$build" -DSOURCE_DIR="$root" -P cmake/self_contained.cmake
  ninja --quiet -C "$build/self_contained" -j "$(nproc)"
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
# The fuzz targets' kept inputs replay in ctest above (one run over each target's seeds and
# findings, built with the compiler and sanitizers of the tests). FUZZ_SECONDS > 0 also fuzzes each
# target that long with libFuzzer: a second, clang-instrumented build of the whole package, about
# as costly as everything above, so it is not part of the default run; longer runs: scripts/fuzz.sh.
cd "$root"
fuzz_seconds=${FUZZ_SECONDS:-0}
if [ "$fuzz_seconds" -gt 0 ]; then
  FUZZ_JOBS=${FUZZ_JOBS:-$(nproc)} \
    FUZZ_SEED_COUNT=${FUZZ_SEED_COUNT:-100} scripts/fuzz.sh "$fuzz_seconds"
fi
