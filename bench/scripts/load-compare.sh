#!/usr/bin/env bash
# Times loading a saved scan of the huge benchmark tree: `quarrymap2-scan --import FILE` against
# `ncdu -f FILE -o /dev/null`, which reads the same file. Builds a Release quarrymap2-scan, makes
# the huge tree if it is not there yet, has quarrymap2-scan export it once (FILE), then runs both
# readers in alternation, warm cache, after one warm-up run each, and prints for each the median
# and the smallest wall time, the median user and system CPU time and the peak RSS. Without ncdu only quarrymap2-scan is timed.
#
#   bench/scripts/load-compare.sh [RUNS]    (5 by default)
#
# The trees live in $QM_BENCH_TREES (default: out/bench-trees in the checkout).
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
source "$QM_ROOT/bench/scripts/bench-lib.sh"
qm_install "${QM_PACKAGES[@]}" time  # ncdu is optional: without it only the load is timed
runs=${1:-5}
build="$QM_ROOT/build-bench"
cmake -S "$QM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_UI=OFF \
  -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 2 --target quarrymap2-scan qm_scan_file_bench
trees="${QM_BENCH_TREES:-$QM_ROOT/out/bench-trees}"
python3 "$QM_ROOT/bench/scripts/make-trees.py" "$trees" huge
scan="$build/src/cli/quarrymap2-scan"
file=$(qm_bench_saved_scan "$scan" "$trees")
echo "$file: $(grep -c '"name"' "$file") entries, $(du -h --apparent-size "$file" | cut -f1)"

readers=("quarrymap2-scan --import" "ncdu -f")
if ! command -v ncdu >/dev/null 2>&1; then
  echo "ncdu is not installed: only quarrymap2-scan is timed"
  readers=("quarrymap2-scan --import")
fi
run() {  # prints "wall-seconds peak-KiB user-seconds system-seconds" of one load
  local log
  log=$(mktemp)
  case $1 in
    quarrymap2*) /usr/bin/time -f "%e %M %U %S" -o "$log" "$scan" --list 1 --import "$file" >/dev/null ;;
    ncdu*) /usr/bin/time -f "%e %M %U %S" -o "$log" ncdu -f "$file" -o /dev/null >/dev/null 2>&1 ;;
  esac
  tail -n 1 "$log"
  rm -f "$log"
}
declare -A times peaks users systems
for r in "${readers[@]}"; do run "$r" >/dev/null; done  # warm-up
for ((i = 0; i < runs; i++)); do
  for r in "${readers[@]}"; do
    read -r wall kib user system < <(run "$r")
    times[$r]+="$wall "
    peaks[$r]+="$kib "
    users[$r]+="$user "
    systems[$r]+="$system "
  done
done
echo
echo "| reader | median wall | min wall | median user | median system | peak RSS |"
echo "|---|---|---|---|---|---|"
for r in "${readers[@]}"; do
  read -r median min user system peak < <(python3 -c '
import statistics, sys
t, u, s = ([float(x) for x in a.split()] for a in sys.argv[1:4])
p = [int(x) for x in sys.argv[4].split()]
print("%.2f %.2f %.2f %.2f %.1f" % (statistics.median(t), min(t), statistics.median(u),
                                    statistics.median(s), max(p) / 1024))' \
    "${times[$r]}" "${users[$r]}" "${systems[$r]}" "${peaks[$r]}")
  echo "| $r FILE | $median s | $min s | $user s | $system s | $peak MiB |"
done
