#!/usr/bin/env bash
# Runs two builds of tarvik-drawscan over every drawing of the corpus and of examples/ (and any
# further drawings or folders given) with DRAFTKIT_THREADS 1, 2 and 8, and compares their output
# (report and exit status) byte for byte. Prints each difference and a count; fails on any.
#   bench/same_reports.sh BEFORE AFTER [drawing or folder ...]
# DRAFTKIT_CORPUS names the corpus (default ../shared/corpus beside the repository); THREADS
# the thread counts (default "1 2 8").
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
before=${1:?usage: same_reports.sh BEFORE AFTER [drawing or folder ...]}
after=${2:?usage: same_reports.sh BEFORE AFTER [drawing or folder ...]}
shift 2
corpus=${DRAFTKIT_CORPUS:-$root/../shared/corpus}
threads=${THREADS:-1 2 8}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
drawings=()
while IFS= read -r -d '' file; do drawings+=("$file"); done < <(
  find "$corpus" "$root/examples" "$@" -type f \( -iname '*.dwg' -o -iname '*.dxf' \) -print0 2>/dev/null | sort -z)
compared=0
differ=0
for file in "${drawings[@]}"; do
  for n in $threads; do
    DRAFTKIT_THREADS=$n "$before" "$file" >"$scratch/before" 2>/dev/null
    before_status=$?
    DRAFTKIT_THREADS=$n "$after" "$file" >"$scratch/after" 2>/dev/null
    after_status=$?
    compared=$((compared + 1))
    if [ "$before_status" != "$after_status" ] || ! cmp -s "$scratch/before" "$scratch/after"; then
      differ=$((differ + 1))
      echo "differs ($n threads, status $before_status/$after_status): $file"
    fi
  done
done
echo "${#drawings[@]} drawings, $compared runs compared, $differ differ"
[ "$differ" -eq 0 ]
