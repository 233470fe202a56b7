#!/usr/bin/env bash
# Long fuzzing: scripts/fuzz.sh [minutes] [target...] runs every fuzz target (or the
# ones named, such as png_decode_fuzz) for the given minutes each (default 10), one
# after the other, with the same options and seeds as the test command's short runs.
#   fuzz/corpus/<target>/   the kept corpus: after each run it is merged anew from
#                           itself and the run's new inputs (libFuzzer's -merge=1),
#                           so it stays small and without duplicates; commit it
#   fuzz/crashes/<target>/  inputs that crashed, leaked or ran out of memory or time,
#                           to reproduce with build/fuzz/fuzz/<target> <file>; once
#                           fixed, move the file into fuzz/corpus/<target>/crashes/
#                           so the test command replays it (merging leaves it there)
# At the end a table gives each target's number of inputs run and its crashes.
# 0 minutes only merges the corpus anew. MIRVO_FUZZ_KEEP_BYTES (default 1024) is the
# largest input the corpus keeps.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
minutes=${1:-10}
keep_bytes=${MIRVO_FUZZ_KEEP_BYTES:-1024}
shift || true
case $minutes in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [minutes] [target...]" >&2; exit 2 ;; esac

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset fuzz "${launcher[@]}" > /dev/null || exit 1
cmake --build --preset fuzz || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ctest --test-dir build/fuzz -N | sed -n 's/.*Test *#[0-9]*: fuzz\.\([A-Za-z0-9_]*\)$/\1/p')
fi

summary=()
failed=0
for target in "${targets[@]}"; do
  # The short run's command line: its options and seed folders.
  command=$(ctest --test-dir build/fuzz -N -V -R "^fuzz\.${target}\$" | sed -n 's/.*Test command: //p' | head -1)
  if [ -z "$command" ]; then
    echo "fuzz.sh: no fuzz target '$target'" >&2
    failed=1
    continue
  fi
  read -r -a words <<< "$command"
  binary=
  options=()
  seeds=()
  for word in "${words[@]}"; do
    word=${word//\"/}
    case $word in
      */$target) [ -z "$binary" ] && binary=$word ;;
      -runs=*) ;;
      -*) [ -n "$binary" ] && options+=("$word") ;;
      "$(dirname "$binary")/${target}_corpus") ;;  # the short run's scratch folder
      "$root/fuzz/corpus/$target") ;;              # given below
      *) [ -n "$binary" ] && [ -d "$word" ] && seeds+=("$word") ;;
    esac
  done
  corpus=$root/fuzz/corpus/$target
  crashes=$root/fuzz/crashes/$target
  work=$root/build/fuzz/long/$target
  mkdir -p "$corpus" "$crashes" "$work/new"
  log=$work/run.log
  echo "== $target: $minutes minute(s), log $log"
  # The first folder receives new inputs; the corpus and seeds are read.
  status=0
  if [ "$minutes" -gt 0 ]; then
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp "$binary" "${options[@]}" -max_total_time=$((minutes * 60)) \
      -print_final_stats=1 -artifact_prefix="$crashes/" "$work/new" "$corpus" "${seeds[@]}" \
      > "$log" 2>&1
    status=$?
  else
    : > "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Merge anew: what the corpus and the run found, inputs of at most $keep_bytes
  # bytes, reduced to those that add coverage, replaces the corpus. The size limit
  # keeps the committed corpus small; the seeds stay the large inputs.
  rm -rf "$work/merged" "$work/small" && mkdir -p "$work/merged" "$work/small"
  # The inputs of fixed crashes, in crashes/ of the corpus, stay as they are.
  # Names are content hashes: a name in both folders is the same input.
  for from in "$corpus" "$work/new"; do
    find "$from" -maxdepth 1 -type f -size -$((keep_bytes + 1))c -exec cp -n -t "$work/small" {} +
  done
  if "$binary" "${options[@]}" -merge=1 "$work/merged" "$work/small" > "$work/merge.log" 2>&1; then
    [ -d "$corpus/crashes" ] && mv "$corpus/crashes" "$work/merged/crashes"
    rm -rf "$corpus" && mv "$work/merged" "$corpus"
  fi
  count=$(find "$crashes" -type f | wc -l)
  [ $status -ne 0 ] && failed=1
  summary+=("$(printf '%-24s %12s inputs  %3d crash file(s)  exit %d  corpus %s files' \
    "$target" "${runs:-?}" "$count" "$status" "$(ls "$corpus" | wc -l)")")
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
