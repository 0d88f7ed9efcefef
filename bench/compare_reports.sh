#!/usr/bin/env bash
# Runs two builds of tarvik-drawscan over every drawing of the corpus (DRAFTKIT_CORPUS) and of
# examples/ (and any further drawings named after the two programs), with 1, 2 and 8 threads and
# with both heap settings, and compares their outputs and exit statuses byte for byte. Prints
# each drawing whose runs differ and ends with status 1 if any does.
#
#   bench/compare_reports.sh BEFORE/tarvik-drawscan AFTER/tarvik-drawscan [drawing ...]
#
# JOBS runs that many drawings at once (default 3); THREADS overrides the thread counts.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 before-program after-program [drawing ...]" >&2
  exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${DRAFTKIT_CORPUS:-$root/../shared/corpus}
list=$(mktemp)
trap 'rm -f "$list"' EXIT
{
  if [ -d "$corpus" ]; then find "$corpus" -type f \( -iname '*.dxf' -o -iname '*.dwg' \) -print0; fi
  find "$root/examples" -type f \( -iname '*.dxf' -o -iname '*.dwg' \) -print0
  for drawing in "$@"; do printf '%s\0' "$drawing"; done
} | sort -z > "$list"

export before after THREADS="${THREADS:-1 2 8}"
# One drawing: every configuration of both programs; a line for each one that differs.
compare_one() {
  local drawing=$1 threads heap a b
  for threads in $THREADS; do
    for heap in huge default; do
      local env=(env "DRAFTKIT_THREADS=$threads")
      if [ "$heap" = default ]; then env+=("TARVIK_DRAWSCAN_RESTARTED=1"); fi
      a=$("${env[@]}" "$before" "$drawing" 2>/dev/null | sha256sum; echo "status ${PIPESTATUS[0]}")
      b=$("${env[@]}" "$after" "$drawing" 2>/dev/null | sha256sum; echo "status ${PIPESTATUS[0]}")
      if [ "$a" != "$b" ]; then echo "DIFFERS threads=$threads heap=$heap: $drawing"; fi
    done
  done
  echo "compared: $drawing"
}
export -f compare_one
results=$(xargs -0 -n 1 -P "${JOBS:-3}" bash -c 'compare_one "$0"' < "$list")
compared=$(grep -c '^compared: ' <<< "$results" || true)
differing=$(grep '^DIFFERS ' <<< "$results" || true)
echo "$compared drawings compared, threads: $THREADS, heap: huge and default"
if [ -n "$differing" ]; then
  echo "$differing"
  exit 1
fi
echo "all outputs identical"
