#!/bin/bash
# Builds the fuzz targets (build/fuzz, clang++) and runs them, each with its
# own corpus, seeds, dictionary and one folder of logs per run that nothing
# removes: libFuzzer's -jobs writes fuzz-N.log into the folder it runs in.
#
#   tests/fuzz/run.sh [-t SECONDS] [-j JOBS] [-d WORKDIR] [-u] [-n] [TARGET...]
#
# TARGET is one of: scopus-csv scopus-ris wos-plain wos-tab openalex crossref
# bibtex layouts reference tables run (default: all). Each runs -j jobs for -t
# seconds (default 2 jobs, 60 s). With -u the jobs run the build without the
# address sanitizer (build/fuzz-ub, undefined-behaviour checks only, faster
# on small inputs) and one job of the address-sanitized build runs beside
# them on the same corpus. WORKDIR (default /tmp/refyears-fuzz) keeps, per
# target, corpus/ (grown from run to run), seeds/, crashes/ and
# logs/<time>/fuzz-N.log (logs/<time>-asan/ for the job beside). -n runs
# the builds as they are (for runs side by side: one cmake at a time). A summary
# line per target and build (executions, exec/s of the wall clock and of the
# CPU time per job, edges, corpus) ends the output.
set -euo pipefail

seconds=60 jobs=2 work=/tmp/refyears-fuzz fast=0 build_first=1
while getopts "t:j:d:un" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) work=$OPTARG ;;
    u) fast=1 ;;
    n) build_first=0 ;;
    *) sed -n 2,19p "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
all="scopus-csv scopus-ris wos-plain wos-tab openalex crossref bibtex layouts reference tables run"
targets=${*:-$all}

repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$repo/build/fuzz
shared=${REFYEARS_SHARED:-$repo/../shared}
binaries=""
for target in $targets; do
  case $target in
    run) binaries+=" import_fuzz" ;;
    *) binaries+=" ${target//-/_}_fuzz" ;;
  esac
done
if [ $build_first = 1 ]; then
  CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFYEARS_FUZZ=ON >/dev/null
  cmake --build "$build" -j4 --target refyears $binaries >/dev/null
  if [ $fast = 1 ]; then
    CXX=clang++ cmake -S "$repo" -B "$build-ub" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFYEARS_FUZZ=ON \
      -DREFYEARS_FUZZ_ASAN=OFF >/dev/null
    cmake --build "$build-ub" -j4 --target $binaries >/dev/null
  fi
fi

# Seeds: the start of each real export, a header and a few records (small
# inputs keep a target at thousands of executions a second), and for the
# text entries single references and cells.
cut_seeds() {  # folder, files... (cut at $seed_bytes)
  local folder=$1 file
  shift
  for file in "$@"; do
    [ -f "$file" ] && head -c "$seed_bytes" "$file" >"$folder/$(basename "$file")"
  done
  return 0
}
make_seeds() {  # target folder
  local target=$1 folder=$2
  case $target in
    scopus-csv) cut_seeds "$folder" "$shared"/corpus-new/*scopus*.csv ;;
    scopus-ris) cut_seeds "$folder" "$shared"/corpus/*.ris "$repo"/examples/scopus.ris ;;
    wos-plain) cut_seeds "$folder" "$shared"/corpus-new/*_wos.txt "$shared"/corpus-free/*.ciw ;;
    wos-tab) cut_seeds "$folder" "$shared"/corpus-new/*wostab*.txt ;;
    openalex) cut_seeds "$folder" "$shared"/corpus-free/openalex*.json ;;
    crossref) cut_seeds "$folder" "$shared"/corpus-free/crossref*.json ;;
    bibtex) cut_seeds "$folder" "$shared"/corpus-free/*.bib ;;
    run) cut_seeds "$folder" "$repo"/examples/scopus.ris "$shared"/corpus/*.ris ;;
    layouts) python3 "$repo"/tests/fuzz/seeds.py cells "$folder" "$shared"/corpus-new/*scopus*.csv ;;
    reference) python3 "$repo"/tests/fuzz/seeds.py references "$folder" "$shared"/corpus/*.ris ;;
    tables)
      local export
      for export in "$repo"/examples/scopus.ris "$shared"/corpus/bibliomat.ris \
        "$shared"/corpus/synthesisr_example_2020.ris; do
        [ -f "$export" ] || continue
        local run_dir
        run_dir=$(mktemp -d)
        cp "$export" "$run_dir/scopus.ris"
        (cd "$run_dir" && "$build/refyears" </dev/null >/dev/null 2>&1) || true
        python3 "$repo"/tests/fuzz/seeds.py tables "$folder/$(basename "$export" .ris)" "$run_dir"
        rm -rf "$run_dir"
      done
      ;;
  esac
}
dictionary() {
  case $1 in
    run | scopus-ris) echo "$repo/tests/fuzz/ris.dict" ;;
    scopus-csv | layouts | reference) echo "$repo/tests/fuzz/references.dict" ;;
    openalex | crossref) echo "$repo/tests/fuzz/json.dict" ;;
    bibtex) echo "$repo/tests/fuzz/bibtex.dict" ;;
    wos-plain | wos-tab) echo "$repo/tests/fuzz/wos.dict" ;;
    tables) echo "$repo/tests/fuzz/tables.dict" ;;
  esac
}

# Allocation stacks of two frames: a report still shows where the fault
# happened, and unwinding at every allocation cost a third of the time.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2}
stamp=$(date -u +%Y%m%dT%H%M%S)
pids=()
# Runs `binary` with `count` jobs in logs/$stamp$suffix. The CPU time of the
# jobs (waited for, so counted with it) gives the executions per second of
# one core, whatever else the machine runs.
start() {  # binary count suffix
  local logs=$dir/logs/$stamp$3
  mkdir -p "$logs"
  (cd "$logs" && /usr/bin/time -f "%U %S" -o cpu-seconds \
    "$1" "${options[@]}" -jobs="$2" -workers="$2" "$dir/corpus" "$dir/seeds" >fuzzer.out 2>&1) &
  pids+=($!)
}
for target in $targets; do
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/seeds" "$dir/crashes"
  # The length of an input: an export's header and a few whole records
  # (OpenAlex and Crossref records are larger; for the whole run one or two,
  # since its cost is its tables), a References cell of about ten
  # references, one reference, a small run's tables.
  max_len=8192
  case $target in
    openalex | crossref) max_len=16384 ;;
    run) max_len=4096 ;;
    layouts) max_len=2048 ;;
    reference) max_len=4096 ;;
    tables) max_len=65536 ;;
  esac
  seed_bytes=$max_len
  [ -n "$(ls -A "$dir/seeds")" ] || make_seeds "$target" "$dir/seeds"
  name=${target//-/_}_fuzz
  [ "$target" = run ] && name=import_fuzz
  options=(-max_len=$max_len -timeout=30 -rss_limit_mb=2048 -max_total_time="$seconds"
    -print_final_stats=1 -artifact_prefix="$dir/crashes/")
  dict=$(dictionary "$target")
  [ -n "$dict" ] && [ -f "$dict" ] && options+=(-dict="$dict")
  if [ $fast = 1 ]; then
    start "$build-ub/tests/fuzz/$name" "$jobs" ""
    start "$build/tests/fuzz/$name" 1 -asan
  else
    start "$build/tests/fuzz/$name" "$jobs" ""
  fi
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-16s %12s %8s %9s %7s %7s %s\n' target executions exec/s cpu-exec/s edges corpus findings
for target in $targets; do
  for suffix in "" -asan; do
    logs=$work/$target/logs/$stamp$suffix
    [ -d "$logs" ] || continue
    python3 "$repo"/tests/fuzz/seeds.py summary "$logs" "$work/$target/corpus" \
      "$work/$target/crashes" "$target$suffix"
  done
done
exit $status
