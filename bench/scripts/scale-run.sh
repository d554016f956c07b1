#!/usr/bin/env bash
# Opens a generated saved scan of ENTRIES entries (100,000,000 by default) with
# `quarrymap2-scan --import` and in the window, and prints what each costs: wall time, peak
# resident memory and bytes per entry; for the window also the time from its start to the list
# and the diagram painted, and the time of a delete and a rescan on the loaded result.
#
#   bench/scripts/scale-run.sh [ENTRIES]
#
# Builds Release (with the benchmarks and the window) in build-scale ($QM_SCALE_BUILD), writes the file with
# qm_generate_scan into out/scale/ unless it is there (its size and the time to write it are
# printed), and creates the small real directory (out/scale/root/rescan-here, 100 files) that the
# window's rescan scans in place of the generated one. Memory grows with ENTRIES: make sure the
# machine holds the result before asking for a large one.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
qm_install "${QM_PACKAGES[@]}" time
entries=${1:-100000000}
build="${QM_SCALE_BUILD:-$QM_ROOT/build-scale}"
cmake -S "$QM_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_UI=ON \
  -DQM_BUILD_BENCH=ON -DQM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 2 --target quarrymap2-scan qm_generate_scan qm_window_open
scan="$build/src/cli/quarrymap2-scan"
generate="$build/bench/engine/qm_generate_scan"
window="$build/bench/ui/qm_window_open"

out="$QM_ROOT/out/scale"
root="$out/root"
file="$out/scan-$entries.zst"
mkdir -p "$root/rescan-here"
for ((i = 0; i < 100; i++)); do
  head -c 1000 /dev/zero >"$root/rescan-here/$(printf 'file%03d.dat' "$i")"
done
# The file names the real directory by its path: a file written for another checkout is written
# again.
if [ ! -s "$file" ] || [ "$(cat "$file.root" 2>/dev/null)" != "$root" ]; then
  log=$(mktemp)
  /usr/bin/time -f "%e %M" -o "$log" "$generate" --entries "$entries" --root "$root" "$file"
  echo "$root" >"$file.root"
  read -r gen_wall gen_kib <"$log"
  rm -f "$log"
  echo "generated in $gen_wall s (peak RSS $((gen_kib / 1024)) MiB)"
fi
echo "$file: $entries entries, $(du -h --apparent-size "$file" | cut -f1)"

log=$(mktemp)
/usr/bin/time -f "%e %M" -o "$log" "$scan" --import "$file" --list 10 >/dev/null
read -r cli_wall cli_kib < <(tail -n 1 "$log")
report=$(mktemp)
window_status=0
/usr/bin/time -f "%e %M" -o "$log" "$window" --root "$root" "$file" >"$report" || window_status=$?
read -r win_wall win_kib < <(tail -n 1 "$log")
rm -f "$log"
figure() { awk -v k="$1" '$1 == k { print $2 }' "$report"; }
[ "$(figure entries)" = "$entries" ] || {
  echo "the window read $(figure entries) entries instead of $entries" >&2
  exit 1
}

per_entry() { echo $(($1 * 1024 / entries)); }
echo
echo "| $entries entries | wall | peak RSS | bytes/entry | first paint (list, diagram) | remove (edit) | rescan (edit) |"
echo "|---|---|---|---|---|---|---|"
echo "| quarrymap2-scan --import FILE --list 10 | $cli_wall s | $((cli_kib / 1024)) MiB |" \
  "$(per_entry "$cli_kib") | | | |"
echo "| window (qm_window_open) | $win_wall s | $((win_kib / 1024)) MiB | $(per_entry "$win_kib") |" \
  "$(figure list_painted_s) s, $(figure diagram_painted_s) s |" \
  "$(figure remove_with_redraw_s) s ($(figure remove_edit_s) s) |" \
  "$(figure rescan_with_redraw_s) s ($(figure rescan_edit_s) s) |"
echo
echo "Window at its first paint: peak RSS $(($(figure peak_at_paint_kib) / 1024)) MiB;" \
  "$(figure list_rows) rows, $(figure diagram_blocks) blocks."
rm -f "$report"
[ "$window_status" -eq 0 ] || echo "the window's edits failed (exit $window_status): see above" >&2
exit "$window_status"
