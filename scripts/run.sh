#!/usr/bin/env bash
# Builds tarvik-drawscan (release build) and runs it on the given drawing, or on the sample in
# examples/ when no path is given. Installs missing Debian packages first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
drawing=${1:-$root/examples/sample.dxf}
case "$drawing" in /*) ;; *) drawing="$PWD/$drawing" ;; esac
cd "$root"
scripts/deps.sh ccache >&2
build=${BUILD_DIR:-build/release}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAFTKIT_TESTS=OFF >&2
fi
cmake --build "$build" --parallel "$(nproc)" --target tarvik-drawscan >&2
exec "$build/tarvik-drawscan/tarvik-drawscan" "$drawing"
