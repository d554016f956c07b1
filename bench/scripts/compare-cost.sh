#!/usr/bin/env bash
# The cost of comparing two saved scans of ENTRIES entries each (2,000,000 by default): a tree
# written by qm_generate_scan and a later scan of the same tree (--later: a few percent of the
# entries gone, new or resized). Times `quarrymap2-scan --compare OLD NEW --list 1000` beside
# `quarrymap2-scan --import OLD|NEW --list 1000` alone, in alternation, so that the comparison's
# own cost is the difference; then CompareScans alone on the two results already read
# (qm_compare_bench: its time, and the heap it takes counted by operator new).
#
#   bench/scripts/compare-cost.sh [--entries N] [--runs N] [--bench-runs N] [--before BUILD]
#                                 [--write] [--out FILE]
#
# Builds Release in build-bench ($QM_BENCH_BUILD) and writes the pair, plain JSON, into
# $QM_BENCH_TREES (default: out/bench-trees in the checkout) unless it is there and newer than
# the generator. --write puts the section into docs/PERFORMANCE.md (or --out), leaving the
# file's other sections as they are. --before BUILD also times the comparison of an earlier
# commit's build folder (and its qm_compare_bench) in the same rounds, and checks that it prints
# the same.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
qm_install "${QM_PACKAGES[@]}" time python3
entries=2000000
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --entries) entries=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
build="${QM_BENCH_BUILD:-$QM_ROOT/build-bench}"
cmake -S "$QM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_UI=OFF \
  -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 2 --target quarrymap2-scan qm_generate_scan qm_compare_bench
generate="$build/bench/engine/qm_generate_scan"
trees="${QM_BENCH_TREES:-$QM_ROOT/out/bench-trees}"
mkdir -p "$trees"
old="$trees/compare-$entries-old.json"
new="$trees/compare-$entries-new.json"
# The seeds stay fixed: the figures of one run are comparable with the last one's.
for side in old new; do
  file="$trees/compare-$entries-$side.json"
  if [ ! -s "$file" ] || [ "$file" -ot "$generate" ]; then
    later=()
    [ "$side" = new ] && later=(--later 2)
    "$generate" --entries "$entries" --seed 1 "${later[@]}" "$file" 2>"$file.txt"
  fi
  cat "$file.txt"
done
command="${QM_BENCH_TREES:+QM_BENCH_TREES=$QM_BENCH_TREES }bench/scripts/compare-cost.sh"
[ "$entries" = 2000000 ] || command+=" --entries $entries"
exec python3 "$QM_ROOT/bench/scripts/compare-cost.py" --build "$build" --old "$old" --new "$new" \
  --changes "$new.txt" --command "$command ${args[*]}" "${args[@]}"
