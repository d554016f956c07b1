#!/bin/bash
# The tables of quarrymap2-scan --types (by extension), --ages and --owners against a count of
# the same tree made independently from find's listing: each file's size by the program's rule
# (its length rounded up to whole clusters; a file with several hard links counted by the first
# link the walk meets, as du counts), its extension, modification month and year in local time,
# and owner from find itself. The category table is left out: it only sums the extensions'
# rows by a table of the program's own.
#
# Usage: tables-find.sh SCANNER TREE   (prints the differences; exits 1 when there are any)
set -euo pipefail
export LC_ALL=C
scanner=$1
tree=${2%/}/
cluster=$(stat -f -c %S "$tree")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$scanner" --bytes --types --ages --owners "$tree" >"$work/program" 2>"$work/errors" || true
# The program's blocks, one file each, heading included.
awk -v dir="$work" '
  /^Size\tFiles\tShare\t/ { split($0, H, "\t"); out = dir "/program." H[4] }
  /^$/ { out = "" }
  out != "" { print > out }
' "$work/program"

# find's walk meets entries in the order the scanner's does (depth first, each directory's
# entries as the system lists them), so the first link of a file is the same for both.
find "$tree" -xdev -mindepth 1 -printf '%y\t%s\t%n\t%D:%i\t%u\t%TY\t%TY-%Tm\t%f\n' 2>/dev/null |
  awk -F '\t' -v cluster="$cluster" -v dir="$work" -v year="$(date +%Y)" -v month="$(date +%m)" '
  function typeof(n,    p, v, e) {
    p = index(n, ".so.")
    if (p > 1) { v = substr(n, p + 4); if (v ~ /^[0-9]+(\.[0-9]+)*$/) return ".so" }
    if (!match(n, /\.[^.]*$/) || RSTART == 1 || RSTART == length(n)) return ""
    e = substr(n, RSTART)
    if (length(e) > 17 || index(e, " ")) return ""
    return tolower(e)
  }
  function share(p) { p = int(p * 1000 / used + 0.5); return int(p / 10) "." (p % 10) " %" }
  function block(name, heading, keys, n,    k, out) {
    out = dir "/expected." name
    print "Size\tFiles\tShare\t" heading > out
    for (k = 1; k <= n; k++) print sprintf("%.0f", size[name, keys[k]]) "\t" files[name, keys[k]] + 0 "\t" share(size[name, keys[k]]) "\t" keys[k] > out
    close(out)
  }
  function add(name, key, s) {
    if (!((name, key) in files)) { known[name] = known[name] SUBSEP key }
    size[name, key] += s; files[name, key]++
  }
  BEGIN { used = cluster }  # the scanned directory itself
  {
    if ($1 == "d") { used += cluster; next }
    s = $2 % cluster ? $2 + cluster - $2 % cluster : $2
    if ($3 > 1) { if ($4 in seen) s = 0; seen[$4] = 1 }
    used += s
    t = typeof($8); add("Type", t == "" ? "(no extension)" : t, s)
    add("Year", $6, s); add("Month", $7, s); add("Owner", $5, s)
    if (oldest == "" || $6 < oldest) oldest = $6
    if (newest == "" || $6 > newest) newest = $6
  }
  END {
    # Types and owners by size, then files, then name (sorted by the caller); months and years
    # newest first, every one in the range.
    for (name in known) if (name == "Type" || name == "Owner") {
      n = split(substr(known[name], 2), keys, SUBSEP); out = dir "/unsorted." name
      for (k = 1; k <= n; k++) print sprintf("%.0f", size[name, keys[k]]) "\t" files[name, keys[k]] + 0 "\t" share(size[name, keys[k]]) "\t" keys[k] > out
      close(out)
    }
    n = 0; y = year + 0; m = month + 0
    for (k = 0; k < 12; k++) { keys[++n] = sprintf("%04d-%02d", y, m); if (--m == 0) { m = 12; y-- } }
    block("Month", "Month", keys, n)
    n = 0
    if (newest != "") for (y = newest + 0; y >= oldest + 0; y--) keys[++n] = y ""
    block("Year", "Year", keys, n)
  }'
for name in Type Owner; do
  { printf 'Size\tFiles\tShare\t%s\n' "$name"
    sort -t "$(printf '\t')" -k1,1nr -k2,2nr -k4 "$work/unsorted.$name" 2>/dev/null || true
  } >"$work/expected.$name"
done

status=0
for name in Type Month Year Owner; do
  if ! diff -u "$work/expected.$name" "$work/program.$name"; then status=1; fi
done
[ "$status" = 0 ] && echo "tables-find: the Type, Month, Year and Owner tables of $tree agree with find"
exit "$status"
