#!/usr/bin/env bash
# The recipe of docs/SERVERS.md, run here with local jobs: GNU parallel scans several subtrees at
# once (through its ssh machinery with the local host, -S :), each export goes through a pipe as
# it would over ssh, and each saved scan read back reports what a scan of its subtree reports.
# Usage: server-recipe.sh QUARRYMAP2-SCAN
set -euo pipefail
scan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/hosts/alpha/var/log" "$work/hosts/beta/home/u" "$work/hosts/gamma" "$work/saved"
head -c 300000 /dev/zero >"$work/hosts/alpha/var/log/syslog"
head -c 4000 /dev/zero >"$work/hosts/beta/home/u/notes"
printf 'x' >"$work/hosts/beta/home/u/name with"$'\n'"newline"
touch "$work/hosts/gamma/empty"

# One job a host: the export written to standard output and kept compressed here.
parallel --will-cite -S : -j 3 \
  "'$scan' --export - '$work/hosts/{}' | gzip >'$work/saved/{}.json.gz'" ::: alpha beta gamma

status=0
for host in alpha beta gamma; do
  # The volume lines may differ between the runs (free space); the rest must not.
  imported=$("$scan" --import "$work/saved/$host.json.gz" --list 50 | sed '1,/^Cluster size/d')
  direct=$("$scan" "$work/hosts/$host" --list 50 | sed '1,/^Cluster size/d')
  if [ "$imported" != "$direct" ]; then
    echo "server-recipe: $host: the saved scan reports differently from a scan" >&2
    diff <(echo "$direct") <(echo "$imported") >&2 || true
    status=1
  fi
done

# What grew on a host between two nightly exports.
"$scan" --export "$work/saved/alpha-before.json.zst" "$work/hosts/alpha" >/dev/null
head -c 900000 /dev/zero >"$work/hosts/alpha/var/log/syslog.1"
changes=$("$scan" --compare "$work/saved/alpha-before.json.zst" "$work/hosts/alpha" --list 5)
if ! grep -q 'syslog.1' <<<"$changes"; then
  echo "server-recipe: --compare does not show the new file:" >&2
  echo "$changes" >&2
  status=1
fi
exit $status
