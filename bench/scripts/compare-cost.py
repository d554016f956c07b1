#!/usr/bin/env python3
"""The cost of comparing two saved scans (run by compare-cost.sh): quarrymap2-scan --compare
beside --import of each side alone, in alternation, and CompareScans alone (qm_compare_bench)."""
import argparse
import json
import os
import statistics
import textwrap
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the checkout for the import below
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402  (machine, write_doc)

HEADING = "## Comparing two saved scans"
SCAN_BENCH = (("src", "cli", "quarrymap2-scan"), ("bench", "engine", "qm_compare_bench"))


def run_once(cmd):
    """Wall, user and system seconds and peak RSS in bytes of one run, from GNU time."""
    with open(os.devnull, "wb") as null, tempfile.NamedTemporaryFile("r") as log:
        code = subprocess.call(["/usr/bin/time", "-f", "%e %U %S %M", "-o", log.name] + cmd,
                               stdout=null, stdin=subprocess.DEVNULL)
        wall, user, system, kib = log.read().split()[-4:]
    if code != 0:
        raise SystemExit("%s failed: %s" % (" ".join(cmd), code))
    return float(wall), float(user), float(system), int(kib) * 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--old", required=True)
    ap.add_argument("--new", required=True)
    ap.add_argument("--changes", required=True, help="what the generator said of the later scan")
    ap.add_argument("--command", default="bench/scripts/compare-cost.sh")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--bench-runs", type=int, default=2,
                    help="runs of qm_compare_bench (each of its 3 iterations), alternating with "
                         "--before's")
    ap.add_argument("--before", help="the build folder of an earlier commit: its comparison "
                                     "timed in the same rounds, its output checked to be the same")
    compare.add_write_args(ap)
    a = ap.parse_args()
    builds = [("", a.build)] + ([(" (before)", a.before)] if a.before else [])
    scan, bench = (os.path.join(a.build, *p) for p in SCAN_BENCH)
    load_before = os.getloadavg()
    n_old, n_new = (compare.count_entries(scan, "--import", f) for f in (a.old, a.new))
    with open(a.changes) as f:
        said = f.read().strip().splitlines()[-1]

    todo = [("quarrymap2-scan --compare OLD NEW --list 1000",
             [scan, "--compare", a.old, a.new, "--list", "1000"]),
            ("quarrymap2-scan --import NEW --list 1000",
             [scan, "--import", a.new, "--list", "1000"]),
            ("quarrymap2-scan --import OLD --list 1000",
             [scan, "--import", a.old, "--list", "1000"])]
    same = ""
    if a.before:
        before = os.path.join(a.before, *SCAN_BENCH[0])
        todo.append((todo[0][0] + " (before)", [before] + todo[0][1][1:]))
        every = [a.old, a.new, "--list", "999999999"]
        outs = [subprocess.run([s, "--compare"] + every, capture_output=True, check=True).stdout
                for s in (scan, before)]
        if outs[0] != outs[1]:
            raise SystemExit("the comparison's output differs from the one of " + a.before)
        same = ("Both builds print the same bytes for `--compare OLD NEW --list 999999999` "
                "(every change).")
    for _, cmd in todo:  # warm the cache and the programs
        run_once(cmd)
    results = {name: [] for name, _ in todo}
    for r in range(a.runs):
        for name, cmd in todo[r % len(todo):] + todo[:r % len(todo)]:
            print("run %d: %s" % (r + 1, name), flush=True)
            results[name].append(run_once(cmd))

    env = dict(os.environ, QM_BENCH_COMPARE_OLD=a.old, QM_BENCH_COMPARE_NEW=a.new)
    benched = []
    for r in range(a.bench_runs):
        for label, build in builds:
            print("bench run %d%s" % (r + 1, label), flush=True)
            out = subprocess.run([os.path.join(build, *SCAN_BENCH[1]), "--benchmark_format=json"],
                                 env=env, capture_output=True, text=True, check=True).stdout
            benched.append(("run %d%s" % (r + 1, label), json.loads(out)["benchmarks"][0]))
    load_after = os.getloadavg()

    med = {n: [statistics.median(run[k] for run in v) for k in range(4)]
           for n, v in results.items()}
    rows = ["| command | median wall | min wall | median user | median system | peak RSS |",
            "|---|---|---|---|---|---|"]
    for name, v in results.items():
        rows.append("| `%s` | %.2f s | %.2f s | %.2f s | %.2f s | %.1f MiB |" % (
            name, med[name][0], min(run[0] for run in v), med[name][1], med[name][2],
            max(run[3] for run in v) / 2**20))
    cmp_, new_, old_ = (med[n] for n, _ in todo[:3])
    peak = {n: max(run[3] for run in v) for n, v in results.items()}
    cmp_peak, new_peak, old_peak = (peak[n] for n, _ in todo[:3])
    section = [HEADING, ""] + textwrap.wrap(
               "Two saved scans of the same generated tree, the later one changed "
               "(`qm_generate_scan --entries %d --seed 1`, then the same with `--later 2`: "
               "%d and %d entries, plain JSON). The generator says of the later scan: "
               "\"%s\". Each command once a round in a rotating order, after one warm-up run "
               "each; medians of %d rounds, the largest peak RSS (GNU time). Then "
               "`qm_compare_bench` (bench/engine/CompareBench.cpp): `CompareScans` alone on the "
               "two results already read, %d iterations a run, with the heap it takes counted "
               "by operator new (the highest point above the two results, and all it asked "
               "for)." % (n_old, n_old, n_new, said, a.runs, benched[0][1]["iterations"]),
               100) + ["",
               *compare.run_facts(load_before, load_after),
               "- Reproduce: `%s`" % a.command.strip(), ""] + rows + [""] + textwrap.wrap(
               "The comparison beyond reading both files (the first row less the two "
               "imports): %.2f s of wall time, %.2f s of user time. Its peak RSS is %.1f MiB above "
               "the newer file's import, which holds one result where the comparison holds two "
               "(the older one alone: %.1f MiB)." % (
                   cmp_[0] - new_[0] - old_[0], cmp_[1] - new_[1] - old_[1],
                   (cmp_peak - new_peak) / 2**20, old_peak / 2**20), 100) + ["",
               "| `CompareScans` alone, %d + %d entries | mean wall | mean CPU | changes | peak "
               "heap | bytes per entry (both results) | heap asked for | allocations |" % (
                   n_old, n_new),
               "|---|---|---|---|---|---|---|---|"] + [
               "| %s | %.0f ms | %.0f ms | %d | %.1f MiB | %.1f | %.1f MiB | %d |" % (
                   label, b["real_time"], b["cpu_time"], b["changes"], b["peak_heap_MiB"],
                   b["peak_bytes_per_entry"], b["allocated_MiB"], b["allocations"])
               for label, b in benched] + ([""] + ([same] if same else []) + [""])
    print("\n".join(section))
    if a.write:
        compare.write_section(a.out, section)
    return 0


if __name__ == "__main__":
    sys.exit(main())
