#!/bin/bash
# Builds a small tree with what the tables must get right (extensions in any case, none, hidden
# files, versioned libraries, a file with two links under names of two types, a link, times in
# this month, earlier months and earlier years, another owner where it can be given) and checks
# the scanner's tables against find's count with tables-find.sh.
#
# Usage: tables-find-tree.sh SCANNER
set -euo pipefail
here=$(dirname "$0")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/media/old" "$tree/lib" "$tree/empty"
fill() { head -c "$2" /dev/zero >"$tree/$1"; }
fill media/Movie.MKV 50000
fill media/clip.mkv 9000
fill media/old/song.mp3 4000
fill media/old/notes.TXT 100
fill lib/libz.so.1.2.13 70000
fill lib/libz.so 0
fill README 3000
fill .hidden 10
fill "Screenshot at 10.22.33 PM" 5000
fill data.bin 12000
ln "$tree/data.bin" "$tree/lib/same-data.so.7"
ln -s data.bin "$tree/link.to"
touch -d "$(date +%Y-%m-01) 12:00" "$tree/media/Movie.MKV"
touch -d "$(date -d '-2 months' +%Y-%m-15)" "$tree/media/clip.mkv"
touch -d 2019-06-01 "$tree/media/old/song.mp3"
touch -d 2015-12-31T23:59:59 "$tree/media/old/notes.TXT"
touch -d 2021-03-04 "$tree/lib/libz.so.1.2.13" "$tree/data.bin"
touch -h -d 2020-01-01 "$tree/link.to"
# Another owner, where this user may give files away.
chown 4000000 "$tree/README" 2>/dev/null || true
bash "$here/tables-find.sh" "$1" "$tree"
