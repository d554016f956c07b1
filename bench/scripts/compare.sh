#!/usr/bin/env bash
# Times quarrymap2-scan against du, ncdu and gdu on the benchmark trees and writes the table to
# docs/PERFORMANCE.md. Installs what is missing (the build's packages and the three peers),
# builds a Release quarrymap2-scan, makes the trees if they are not there yet, checks that the
# prefetching and the plain lister give identical scans, then measures.
#
#   bench/scripts/compare.sh [--runs N] [--cold-runs N] [--trees "wide huge"] [--no-cold]
#                            [--no-check] [--out FILE]
#
# The trees live in $QM_BENCH_TREES (default: out/bench-trees in the checkout). Cold-cache
# runs drop the page cache before every run and need root.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
qm_install "${QM_PACKAGES[@]}" ncdu gdu hyperfine time
build="$QM_ROOT/build-bench"
cmake -S "$QM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_UI=OFF \
  -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quarrymap2-scan qm_scan_check qm_bare_walk
trees="${QM_BENCH_TREES:-$QM_ROOT/out/bench-trees}"
python3 "$QM_ROOT/bench/scripts/make-trees.py" "$trees" wide deep huge
exec python3 "$QM_ROOT/bench/scripts/compare.py" --build "$build" --trees-dir "$trees" \
  --command "${QM_BENCH_TREES:+QM_BENCH_TREES=$QM_BENCH_TREES }bench/scripts/compare.sh $*" "$@"
