# shellcheck shell=bash
# Shared by the benchmark scripts in this folder; sourced after scripts/lib.sh.

# qm_bench_saved_scan SCAN TREES: prints the path of the huge tree's saved scan, which SCAN
# (quarrymap2-scan) exports once, and again whenever the tree has been made anew.
qm_bench_saved_scan() {
  local scan=$1 trees=$2
  local file="$trees/huge.json"
  if [ ! -s "$file" ] || [ "$file" -ot "$trees/.huge.done" ]; then
    "$scan" --export "$file" "$trees/huge" >/dev/null
  fi
  echo "$file"
}
