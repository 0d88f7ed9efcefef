#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, separate build folder) and runs each for a given time:
#   scripts/fuzz.sh [seconds] [targets...]
# Default: 60 seconds, every target. Seeds come from the shared corpus of real drawings
# (DRAFTKIT_CORPUS, default ../shared/corpus beside the repository), read where they lie, plus
# the small drawings in examples/, the seeds of our own in fuzz/seeds/<target>/ (small DXF drawings
# written by fuzz/seed_writer.cpp, and the inputs of the targets that read no drawing) and the
# kept inputs of fuzz/findings/<target>/.
# Environment: FUZZ_KEEP_GOING=1 goes on after a timeout (kept, still a failure), FUZZ_BUILD_DIR (default build/fuzz), FUZZ_JOBS parallel targets (default 1),
# FUZZ_SEED_MAX_BYTES / FUZZ_SEED_COUNT bound the corpus seeds per target (default 16 KB / all:
# a mutation of a seed costs about as much as the seed, and a public drawing of 30-130 KB reads
# 30-100 times slower than our own seeds of 0.5-2 KB), FUZZ_SEED_MIN_COUNT (default 4) the
# smallest drawings of each DWG release family a target takes however large (up to 128 KB: every
# family from AC1012 on is larger than the bound, and we have no drawings of our own for them);
# the section targets cut their records from every drawing up to 128 KB,
# FUZZ_BUILD_PARALLEL build jobs (default nproc).
# Inputs the fuzzer finds go to <build>/runs/<target>/corpus, crashes to <build>/runs/<target>/;
# a finding makes the script fail after every target ran.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
[ $# -gt 0 ] && shift
all_targets=(fuzz_dxf_text fuzz_dxf_binary fuzz_dwg_ac15 fuzz_dwg_ac18 fuzz_dwg_ac21 fuzz_dwg_ac24
             fuzz_dwg_r12 fuzz_bit_reader fuzz_code_page fuzz_report fuzz_sat fuzz_sab
             fuzz_ole_frame fuzz_embedded_entity fuzz_dwg_record fuzz_dxf_objects
             fuzz_dxf_entities)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

scripts/deps.sh ccache clang-19 libclang-rt-19-dev
build=${FUZZ_BUILD_DIR:-build/fuzz}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only" -DDRAFTKIT_FUZZ=ON \
    -DDRAFTKIT_UNITY_BATCH_SIZE=8 \
    -DDRAFTKIT_TESTS=OFF >/dev/null
fi
# A build folder from before regenerates first when files were added or moved since.
cmake --build "$build" --target build.ninja >/dev/null
# The harnesses and their headers compile on their own (the test build checks the rest).
cmake -DBUILD_DIR="$build" -DSOURCE_DIR="$root" -DDIRS=fuzz -P cmake/self_contained.cmake >/dev/null
ninja --quiet -C "$build/self_contained" -j "${FUZZ_BUILD_PARALLEL:-$(nproc)}"
cmake --build "$build" --parallel "${FUZZ_BUILD_PARALLEL:-$(nproc)}" --target "${targets[@]}"

corpus=${DRAFTKIT_CORPUS:-$root/../shared/corpus}
max_bytes=${FUZZ_SEED_MAX_BYTES:-16384}
max_count=${FUZZ_SEED_COUNT:-100000}
min_count=${FUZZ_SEED_MIN_COUNT:-4}
largest_bytes=$((max_bytes > 131072 ? max_bytes : 131072))

# The kind of one drawing from its first bytes: a DWG release tag, "dxf-binary" or "dxf-text".
kind_of() {
  local head=""
  LC_ALL=C read -r -N 22 head <"$1" 2>/dev/null || true
  case "$head" in
    "AutoCAD Binary DXF"*) echo dxf-binary ;;
    AC1012* | AC1014* | AC1015*) echo ac15 ;;
    AC1018*) echo ac18 ;;
    AC1021*) echo ac21 ;;
    AC1024* | AC1027* | AC1032*) echo ac24 ;;
    AC10* | AC2.* | AC1.*) echo r12 ;;
    *) case "${1,,}" in *.dxf) echo dxf-text ;; *) echo other ;; esac ;;
  esac
}

# One line per corpus drawing up to 128 KB (or the bound when larger), smallest first: its kind,
# its size, its path, tab-separated.
# Paths with commas are left out (the fuzzer's seed list is comma-separated).
mkdir -p "$build/runs"
kinds_file="$build/runs/corpus-kinds"
: >"$kinds_file"
if [ -d "$corpus" ]; then
  find "$corpus" -type f -size -"$((largest_bytes + 1))"c -printf '%s\t%p\n' | sort -n |
    grep -v ',' | while IFS=$'\t' read -r size path; do
      printf '%s\t%s\t%s\n' "$(kind_of "$path")" "$size" "$path"
    done >"$kinds_file"
fi

# Corpus files for a target, one path a line.
corpus_seeds() {
  local target=$1 kinds
  case "$target" in
    fuzz_dxf_text | fuzz_dxf_objects | fuzz_dxf_entities) kinds="dxf-text" ;;
    fuzz_dxf_binary) kinds="dxf-binary" ;;
    fuzz_dwg_*) kinds=${target#fuzz_dwg_} ;;
    fuzz_report) kinds="dxf-text dxf-binary ac15 ac18 ac21 ac24 r12" ;;
    *) return 0 ;;
  esac
  # Up to the bound, and the smallest few of each DWG release family whatever their size.
  declare -A taken=()
  while IFS=$'\t' read -r kind size path; do
    case " $kinds " in *" $kind "*) ;; *) continue ;; esac
    taken[$kind]=$((${taken[$kind]:-0} + 1))
    if [ "$size" -le "$max_bytes" ]; then
      echo "$path"
    else
      case "$kind" in ac*) if [ "${taken[$kind]}" -le "$min_count" ]; then echo "$path"; fi ;; esac
    fi
  done <"$kinds_file" | head -n "$max_count"
}

# The records of one section of DXF text drawings, one file each, into a folder: the seeds of
# the section targets, cut from the drawings they would otherwise read whole. At most 4,000
# records of up to 8 KB.
section_records() {
  local section=$1 out=$2
  rm -rf "$out" && mkdir -p "$out"
  while IFS= read -r path; do
    case "${path,,}" in *.dxf) cat "$path" ;; esac
  done | LC_ALL=C awk -v sec="$section" -v out="$out" '
    { sub(/\r$/, "") }
    NR % 2 == 1 { raw = $0; code = $0; gsub(/[ \t]/, "", code); next }
    {
      if (code == "0" && ($0 == "SECTION" || $0 == "ENDSEC" || $0 == "EOF")) {
        if (file != "") close(file); file = ""; inside = 0; named = ($0 == "SECTION"); next
      }
      if (named) { named = 0; inside = (code == "2" && $0 == sec); next }
      if (!inside) next
      if (code == "0") {
        if (file != "") close(file)
        if (++count > 4000) exit
        file = out "/r" count; size = 0
      }
      size += length(raw) + length($0) + 2
      if (file != "" && size <= 8192) print raw "\n" $0 > file
    }'
}

run_target() {
  local target=$1 work="$build/runs/$1"
  mkdir -p "$work/corpus"
  local records=()
  case "$target" in
    fuzz_dxf_objects | fuzz_dxf_entities)
      { max_bytes=$largest_bytes corpus_seeds "$target"; find examples -maxdepth 1 -type f; } |
        section_records "$(tr a-z A-Z <<<"${target#fuzz_dxf_}")" "$work/records"
      records=("$work/records") ;;
  esac
  {
    case "$target" in
      fuzz_dxf_objects | fuzz_dxf_entities) ;;
      *) corpus_seeds "$target" ;;
    esac
    case "$target" in
      fuzz_bit_reader | fuzz_code_page | fuzz_sat | fuzz_sab | fuzz_embedded_entity | \
        fuzz_dwg_record | fuzz_dxf_objects | fuzz_dxf_entities) ;;
      *) find examples -maxdepth 1 -type f 2>/dev/null || true ;;
    esac
    find "fuzz/seeds/$target" -type f 2>/dev/null || true
    # The report reads what the DXF targets read: their seeds of our own.
    if [ "$target" = fuzz_report ]; then
      find fuzz/seeds/fuzz_dxf_text fuzz/seeds/fuzz_dxf_binary -type f 2>/dev/null || true
    fi
    find "fuzz/findings/$target" -type f 2>/dev/null || true
  } | paste -sd, >"$work/seeds"
  local seeds=()
  [ -s "$work/seeds" ] && seeds=("-seed_inputs=@$work/seeds")
  case "$target" in
    fuzz_dxf_text | fuzz_dxf_objects | fuzz_dxf_entities) seeds+=("-dict=fuzz/dxf.dict") ;;
  esac
  echo "== $target: ${seconds}s, $(tr ',' '\n' <"$work/seeds" | grep -c .) seeds" \
    "$( [ ${#records[@]} -gt 0 ] && echo "+ $(find "${records[0]}" -type f | wc -l) section records")" >&2
  # With FUZZ_KEEP_GOING=1 a timeout is kept and the run goes on for the time left (from the
  # corpus found so far); anything else ends it.
  local start=$SECONDS left=$seconds status=0 timeouts=0 run=0
  : >"$work/log"
  while [ "$left" -gt 0 ]; do
    run=$((run + 1))
    "$build/fuzz/$target" -max_total_time="$left" -timeout=1 -rss_limit_mb=512 \
      -purge_allocator_interval=5 \
      -max_len=1048576 -print_final_stats=1 -artifact_prefix="$work/" "${seeds[@]}" \
      "$work/corpus" "${records[@]}" >>"$work/log" 2>&1 && status=0 || status=$?
    [ "$status" -eq 70 ] && [ "${FUZZ_KEEP_GOING:-0}" = 1 ] || break
    timeouts=$((timeouts + 1))
    left=$((seconds - (SECONDS - start)))
  done
  grep -E '^stat::' "$work/log" | awk -v t="$target" -v r="$run" -v to="$timeouts" '
    { split($0, f, ":"); key = f[3]; gsub(/ /, "", f[4]); v = f[4] + 0
      if (key ~ /peak_rss|slowest|average/) { if (v > m[key]) m[key] = v } else m[key] += v }
    END { for (k in m) printf "%s %s %s\n", t, k, m[k] + 0; printf "%s runs %d timeouts_kept %d\n", t, r, to }' >&2
  grep -E '^#[0-9]+ .*(pulse|NEW|REDUCE|DONE)' "$work/log" | tail -n 1 | sed "s/^/$target last: /" >&2 || true
  if [ "$status" -ne 0 ] || [ "$timeouts" -gt 0 ]; then
    echo "== $target FAILED (status $status, $timeouts timeouts kept), see $work/log:" >&2
    grep -E 'ERROR|SUMMARY|^    #[0-9] ' "$work/log" | head -n 20 >&2 || true
    return 1
  fi
}

# A smaller quarantine of freed memory than the sanitizer's 256 MB, so the memory limit measures
# the reader rather than the sanitizer. At 32 MB a run of the DXF targets stays under half the
# limit, past which libFuzzer hands the allocator's free memory back to the system (every five
# seconds here, `-purge_allocator_interval=5` in run_target): the reads after each purge fault
# fresh pages in, which on a virtual machine costs more than the reads; purging every second, the
# default, halved their speed.
asan_options=${ASAN_OPTIONS:-detect_leaks=1}
case "$asan_options" in *quarantine_size_mb*) ;; *) asan_options+=":quarantine_size_mb=32" ;; esac
# Nor does the sanitizer hand freed memory back to the system as it goes: on a loaded virtual
# machine one such call stalled for more than the one-second limit inside an ordinary free, and
# the run reported a timeout that no input causes. The peak stays what the memory limit checks.
case "$asan_options" in *allocator_release_to_os_interval_ms*) ;; *) asan_options+=":allocator_release_to_os_interval_ms=-1" ;; esac
export ASAN_OPTIONS=$asan_options
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export -f run_target corpus_seeds section_records
export build kinds_file max_bytes largest_bytes max_count min_count seconds
failed=0
printf '%s\n' "${targets[@]}" |
  xargs -P "${FUZZ_JOBS:-1}" -I{} bash -c 'run_target "$@"' _ {} || failed=1
exit "$failed"
