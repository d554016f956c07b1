#!/usr/bin/env bash
# Peak memory while holding a result one can browse: quarrymap2-scan, the window (offscreen) and
# ncdu and gdu browsing in tmux, on the wide benchmark tree, and the window, quarrymap2-scan
# --import and ncdu -f opening the huge tree's saved scan. Installs what is missing (the build's
# packages, tmux, the two peers and GNU time), builds a Release window and quarrymap2-scan, makes
# the trees and the saved scan if they are not there yet, then measures (memory-compare.py).
#
#   bench/scripts/memory-compare.sh [--rounds N] [--trees "wide huge"] [--saved FILE | --saved '']
#                                   [--write] [--out FILE]
#
# --write puts the tables into docs/PERFORMANCE.md (or --out) under a heading of their own. The
# trees live in $QM_BENCH_TREES (default: out/bench-trees in the checkout); the build in
# $QM_BENCH_UI_BUILD (default: build-bench-ui in the checkout).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
source "$QM_ROOT/bench/scripts/bench-lib.sh"
qm_install "${QM_PACKAGES[@]}" tmux ncdu gdu time
build="${QM_BENCH_UI_BUILD:-$QM_ROOT/build-bench-ui}"
cmake -S "$QM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_UI=ON \
  -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quarrymap2 quarrymap2-scan
trees="${QM_BENCH_TREES:-$QM_ROOT/out/bench-trees}"
python3 "$QM_ROOT/bench/scripts/make-trees.py" "$trees" wide huge
saved=$(qm_bench_saved_scan "$build/src/cli/quarrymap2-scan" "$trees")
command="${QM_BENCH_TREES:+QM_BENCH_TREES=$QM_BENCH_TREES }bench/scripts/memory-compare.sh $*"
exec python3 "$QM_ROOT/bench/scripts/memory-compare.py" --build "$build" --trees-dir "$trees" \
  --saved "$saved" --command "$command" "$@"
