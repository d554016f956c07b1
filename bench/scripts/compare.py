#!/usr/bin/env python3
"""Interleaved timing of quarrymap2-scan against du, ncdu and gdu (run by compare.sh).

Each round runs every tool once, in a rotating order, so that drift in the machine's load
touches all of them alike; the table shows medians. Peak memory is the child's maximum
resident set (getrusage). Cold rounds drop the page cache before every single run.
"""
import argparse
import datetime
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def run_once(cmd, cold):
    """Wall time and peak RSS of one run. The peak comes from GNU time, whose small process
    forks the tool: a child forked from Python would count Python's pages as its own."""
    if cold:
        drop_caches()
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as rss:
        start = time.perf_counter()
        code = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", rss.name] + cmd, stdout=null,
                               stderr=null, stdin=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        peak = int(rss.read().split()[-1]) * 1024
    if code not in (0, 1):
        raise SystemExit("%s failed: %s" % (cmd[0], code))
    return wall, peak


FLOOR = "floor: qm_bare_walk"


BEFORE = "quarrymap2-scan (before)"


def tools(scan, bare, tree, before=None):
    return [
        ("quarrymap2-scan", [scan, tree]),
    ] + ([(BEFORE, [before, tree])] if before else []) + [
        ("du -s", ["du", "-s", tree]),
        ("ncdu -x -o /dev/null", ["ncdu", "-0", "-x", "-o", "/dev/null", tree]),
        ("gdu -n", ["gdu", "-n", tree]),
        (FLOOR, [bare, tree]),
    ]


def count_entries(scan, *source):
    """Entries of a tree, or of a saved scan with ("--import", FILE)."""
    out = subprocess.run([scan, "--list", "0", *source], capture_output=True, text=True,
                         errors="replace", check=True).stdout
    return int(re.search(r"^Files: (\d+)$", out, re.M).group(1)) + 1


def measure(scan, bare, tree, runs, cold, before=None):
    todo = tools(scan, bare, tree, before)
    if not cold:
        for _, cmd in todo:  # warm the cache and the programs
            run_once(cmd, False)
    results = {name: [] for name, _ in todo}
    for r in range(runs):
        order = todo[r % len(todo):] + todo[:r % len(todo)]
        for name, cmd in order:
            results[name].append(run_once(cmd, cold))
    return results


def table(tree, entries, cache, results):
    lines = ["### %s tree, %s cache (%d entries)" % (tree, cache, entries), "",
             "| tool | median wall | min wall | entries/s | peak RSS | bytes/entry "
             "| quarrymap2-scan time ratio |", "|---|---|---|---|---|---|---|"]
    med = {n: statistics.median(w for w, _ in v) for n, v in results.items()}
    ours = med["quarrymap2-scan"]
    for name, v in results.items():
        rss = max(m for _, m in v)
        ratio = "" if name == "quarrymap2-scan" else "%.2f" % (ours / med[name])
        lines.append("| %s | %.2f s | %.2f s | %s | %.1f MiB | %.0f | %s |" % (
            name, med[name], min(w for w, _ in v), format(int(entries / med[name]), ","),
            rss / 2**20, rss / entries, ratio))
    fastest = min((med[n], n) for n in med if n not in ("quarrymap2-scan", FLOOR, BEFORE))
    lines += ["", "Against the fastest peer (%s): **%.2f**." % (fastest[1], ours / fastest[0])]
    if FLOOR in med:
        lines += ["The floor against the same peer: %.2f." % (med[FLOOR] / fastest[0])]
    lines += [""]
    return lines


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return "%s, %d cores, %.0f GiB RAM, Linux %s" % (model, os.cpu_count(), mem,
                                                     platform.release())


def run_facts(load_before, load_after):
    """The lines every section of measurements opens with: when, where and how busy."""
    return ["- Run: %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
            "- Machine: %s" % machine(),
            "- Load average (1, 5, 15 min) before: %.2f %.2f %.2f; after: %.2f %.2f %.2f" % (
                load_before + load_after)]


def version(cmd):
    try:
        out = subprocess.run(cmd, capture_output=True, text=True).stdout.strip()
    except OSError:
        return "?"
    first = out.splitlines()[0] if out else "?"
    # gdu prints "Version:\t v5.22.0..." on its first line
    return re.sub(r"^Version:\s*", cmd[0] + " ", first)


def split_sections(lines):
    """The lines before the first "## " heading, and each section from its heading on."""
    lead, sections = [], []
    for line in lines:
        if line.startswith("## "):
            sections.append([line])
        elif sections:
            sections[-1].append(line)
        else:
            lead.append(line)
    return lead, sections


def write_doc(path, sections, lead=None):
    """Puts SECTIONS (each from its "## " heading on) into PATH in place of those of the same
    heading, new ones at the end, and LEAD, when given, before them. The file's other sections
    stay as they are: PERFORMANCE.md also holds sections other scripts and people write."""
    try:
        with open(path) as f:
            old_lead, old_sections = split_sections(f.read().splitlines())
    except FileNotFoundError:
        old_lead, old_sections = [], []
    new = {s[0]: s for s in sections}
    chunks = [old_lead if lead is None else lead]
    chunks += [new.pop(s[0], s) for s in old_sections]
    chunks += [s for s in sections if s[0] in new]
    text = []
    for chunk in chunks:
        chunk = list(chunk)
        while chunk and chunk[-1] == "":
            chunk.pop()
        if chunk:
            text += ([""] if text else []) + chunk
    with open(path, "w") as f:
        f.write("\n".join(text) + "\n")


def add_write_args(ap):
    """--write and --out of a script that puts its section into PERFORMANCE.md."""
    ap.add_argument("--write", action="store_true",
                    help="also put the tables into --out under their own heading")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "docs", "PERFORMANCE.md"))


def write_section(path, section):
    """Puts one section into PATH as write_doc does, and says so."""
    write_doc(path, [section])
    print("wrote", os.path.normpath(path))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--trees-dir", required=True)
    ap.add_argument("--command", default="bench/scripts/compare.sh")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=3)
    ap.add_argument("--trees", default="wide huge")
    ap.add_argument("--cold-trees", default="wide")
    ap.add_argument("--no-cold", action="store_true")
    ap.add_argument("--no-check", action="store_true")
    ap.add_argument("--before", help="another quarrymap2-scan to time in the same rounds "
                                     "(an earlier build), shown as its own row")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "..",
                                                  "docs", "PERFORMANCE.md"))
    a = ap.parse_args()
    scan = os.path.join(a.build, "src", "cli", "quarrymap2-scan")
    check = os.path.join(a.build, "bench", "engine", "qm_scan_check")
    bare = os.path.join(a.build, "bench", "engine", "qm_bare_walk")
    cold_ok = not a.no_cold and os.geteuid() == 0
    load_before = os.getloadavg()

    check_lines = []
    if not a.no_check:
        paths = [os.path.join(a.trees_dir, t) for t in ("wide", "deep", "huge")] + ["/usr"]
        out = subprocess.run([check] + paths, capture_output=True, text=True, errors="replace")
        print(out.stdout, end="")
        check_lines = ["## Same scan through both listers", "",
                       "`qm_scan_check` scans each tree through the plain and the prefetching "
                       "lister and compares the entries in order, their sizes, the counters and "
                       "the skipped directories:", "", "```"] + out.stdout.splitlines() + [
                       "```", ""]
        if out.returncode != 0:
            print("the listers disagree", file=sys.stderr)
            return 1

    body = []
    for tree in a.trees.split():
        path = os.path.join(a.trees_dir, tree)
        entries = count_entries(scan, path)
        caches = ["warm"] + (["cold"] if cold_ok and tree in a.cold_trees.split() else [])
        for cache in caches:
            print("measuring %s, %s cache" % (tree, cache), flush=True)
            res = measure(scan, bare, path, a.runs if cache == "warm" else a.cold_runs,
                          cache == "cold", a.before)
            t = table(tree, entries, cache, res)
            print("\n".join(t))
            body += t
    load_after = os.getloadavg()

    doc = ["# Performance", "",
           "Scan speed and memory of `quarrymap2-scan` against du, ncdu and gdu, measured by "
           "`bench/scripts/compare.sh` on the benchmark trees of `bench/scripts/make-trees.py` "
           "(wide: 400,000 files in 20,000 directories; huge: 2,000,000 files in 100,000 "
           "directories; deep: a chain of 1,500 directories). Each round runs every tool once "
           "in a rotating order; times are medians of %d warm rounds (after one warm-up run "
           "each) and %d cold rounds (page cache dropped before every run). Peak RSS is the "
           "largest maximum resident set over the runs; bytes/entry divides it by the tree's "
           "entries (files and directories)." % (a.runs, a.cold_runs), "",
           *run_facts(load_before, load_after),
           "- Peers: %s; %s; %s" % (version(["du", "--version"]), version(["ncdu", "-v"]),
                                    version(["gdu", "--version"])),
           "- Reproduce: `%s`" % a.command.strip(), "",
           "du and `ncdu -o` stream what they find and keep no tree; gdu and quarrymap2-scan "
           "hold every entry of the tree in memory, as a browser of the result must. The floor "
           "row is `qm_bare_walk` (bench/engine/BareWalk.cpp): as many threads as cores read "
           "and measure the tree the way the scanner's lister does, but keep nothing, order "
           "nothing and never wait for one another; no scan that keeps the tree can be faster "
           "on the machine.", ""]
    if not cold_ok:
        doc += ["Cold-cache rounds were skipped (they need root to drop the page cache).", ""]
    doc += body
    if a.before:
        doc += ["The row \"%s\" is `%s`, timed in the same rounds." % (BEFORE, a.before), ""]
    write_doc(a.out, [check_lines] if check_lines else [], lead=doc)
    print("wrote", os.path.normpath(a.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
