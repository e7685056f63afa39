#!/bin/bash
# Builds the fuzz targets (build/fuzz, clang++) and runs them, each with its
# own corpus, seeds, dictionary and one folder of logs per run that nothing
# removes: libFuzzer's -jobs writes fuzz-N.log into the folder it runs in.
#
#   tests/fuzz/run.sh [-t SECONDS] [-j JOBS] [-d WORKDIR] [TARGET...]
#
# TARGET is one of: scopus-csv scopus-ris wos-plain wos-tab openalex crossref
# bibtex layouts reference tables run (default: all). Each runs -j jobs for -t
# seconds (default 2 jobs, 60 s). WORKDIR (default /tmp/refyears-fuzz) keeps,
# per target, corpus/ (grown from run to run), seeds/, crashes/ and
# logs/<time>/fuzz-N.log. A summary line per target (executions, exec/s of
# the wall clock and of the CPU time per job, edges, corpus) ends the output.
set -euo pipefail

seconds=60 jobs=2 work=/tmp/refyears-fuzz
while getopts "t:j:d:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    d) work=$OPTARG ;;
    *) sed -n 2,14p "$0" >&2; exit 2 ;;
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
CXX=clang++ cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREFYEARS_FUZZ=ON >/dev/null
cmake --build "$build" -j4 --target refyears $binaries >/dev/null

# Seeds: the start of each real export, a header and a few records (small
# inputs keep a target at thousands of executions a second), and for the
# text entries single references and cells.
cut_seeds() {  # folder, files...
  local folder=$1 file
  shift
  for file in "$@"; do
    [ -f "$file" ] && head -c 16384 "$file" >"$folder/$(basename "$file")"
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
for target in $targets; do
  dir=$work/$target
  mkdir -p "$dir/corpus" "$dir/seeds" "$dir/crashes" "$dir/logs/$stamp"
  [ -n "$(ls -A "$dir/seeds")" ] || make_seeds "$target" "$dir/seeds"
  binary=$build/tests/fuzz/${target//-/_}_fuzz
  [ "$target" = run ] && binary=$build/tests/fuzz/import_fuzz
  max_len=16384
  case $target in
    layouts | reference) max_len=4096 ;;
    tables) max_len=65536 ;;
  esac
  options=(-max_len=$max_len -timeout=30 -rss_limit_mb=2048 -max_total_time="$seconds"
    -jobs="$jobs" -workers="$jobs" -print_final_stats=1 -artifact_prefix="$dir/crashes/")
  dict=$(dictionary "$target")
  [ -n "$dict" ] && [ -f "$dict" ] && options+=(-dict="$dict")
  # Each run's logs in a folder of their own, the working folder of the jobs.
  # The CPU time of the jobs (waited for, so counted with it) gives the
  # executions per second of one core, whatever else the machine runs.
  (cd "$dir/logs/$stamp" && /usr/bin/time -f "%U %S" -o cpu-seconds \
    "$binary" "${options[@]}" "$dir/corpus" "$dir/seeds" >fuzzer.out 2>&1) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-11s %12s %8s %9s %7s %7s %s\n' target executions exec/s cpu-exec/s edges corpus findings
for target in $targets; do
  logs=$work/$target/logs/$stamp
  python3 "$repo"/tests/fuzz/seeds.py summary "$logs" "$work/$target/corpus" \
    "$work/$target/crashes" "$target"
done
exit $status
