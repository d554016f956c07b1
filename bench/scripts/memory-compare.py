#!/usr/bin/env python3
"""Peak memory while holding a browsable result (run by memory-compare.sh).

For each tree: quarrymap2-scan, the window (offscreen) scanning it, and ncdu and gdu browsing it
in tmux, as a person would run them. For a saved scan: quarrymap2-scan --import, the window
opening it and ncdu -f browsing it. A program that stays open is measured once it shows its
result and its CPU time has stopped growing: then its VmHWM (the peak resident set of its whole
life) is read from /proc and it is killed. quarrymap2-scan exits by itself; its peak comes from
GNU time, as in compare.py. Each round runs every program once, in a rotating order; the table
shows the largest and the median peak.
"""
import argparse
import os
import re
import shlex
import signal
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

sys.dont_write_bytecode = True  # no __pycache__ in the checkout for the import below
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402  (the timing script's helpers: one run, machine, versions, entries)

QUIET = 2.0  # seconds without CPU time growing that count as holding the result, idle
POLL = 0.2
TIMEOUT = 900  # a run that has not settled by then has failed
# Both terminal browsers show this in their bottom line once the result is browsable, never
# while they scan or read.
BROWSING = "Total disk usage:"
HEADING = "## Memory while holding the result"
FLOOR = "floor: quarrymap2 (window) on an empty directory"


def cpu_ticks(pid):
    """User and system CPU time of all the process's threads, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def vm_hwm(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise SystemExit("no VmHWM for process %d" % pid)


def wait_settled(pid, alive, shows_result, name):
    """Waits until the process shows its result and its CPU time has not grown for QUIET
    seconds; returns the seconds from the start to the last growth (the time to the result)."""
    start = time.monotonic()
    last, since = cpu_ticks(pid), start
    while True:
        time.sleep(POLL)
        if not alive():
            raise SystemExit("%s ended before it showed its result" % name)
        now, ticks = time.monotonic(), cpu_ticks(pid)
        if ticks != last:
            last, since = ticks, now
        elif now - since >= QUIET and shows_result():
            return since - start
        if now - start > TIMEOUT:
            raise SystemExit("%s did not settle within %d s" % (name, TIMEOUT))


def end(pid):
    """Ends a program this script started: asks, then insists."""
    for sig, wait in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            if not os.path.exists("/proc/%d" % pid) or zombie(pid):
                return
            time.sleep(0.05)


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def in_window(window, source, settings):
    """The Qt window opening SOURCE (a directory scans, a file loads), without a display."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=settings,
               XDG_DATA_HOME=settings, XDG_CACHE_HOME=settings)
    proc = subprocess.Popen([window, source], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        seconds = wait_settled(proc.pid, lambda: proc.poll() is None, lambda: True, "quarrymap2")
        return seconds, vm_hwm(proc.pid)
    finally:
        end(proc.pid)
        proc.wait()


def in_tmux(cmd, socket):
    """A terminal program in a detached tmux session of 200 x 50 on a socket of its own (a path
    in a temporary folder: tmux leaves the socket behind when the program ends first)."""
    tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "-x", "200", "-y", "50", "-s", "m",
                           "exec " + shlex.join(cmd)], check=True)
    pid = None
    try:
        pid = int(subprocess.run(tmux + ["list-panes", "-t", "m", "-F", "#{pane_pid}"],
                                 capture_output=True, text=True, check=True).stdout.split()[0])

        def screen():
            return subprocess.run(tmux + ["capture-pane", "-p", "-t", "m"], capture_output=True,
                                  text=True).stdout

        seconds = wait_settled(pid, lambda: not zombie(pid), lambda: BROWSING in screen(),
                               cmd[0])
        peak = vm_hwm(pid)
        items = re.search(r"Items: (\d+)", screen())
        return seconds, peak, int(items.group(1)) if items else None
    finally:
        if pid is not None:
            end(pid)
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)


class Subject:
    def __init__(self, name, run):
        self.name, self.run = name, run
        self.peaks, self.seconds, self.items = [], [], set()


def subjects(scan, window, tree, saved, work):
    """What runs for a tree, or for a saved scan; WORK is a temporary folder for settings, an
    empty directory and tmux's sockets."""
    settings, empty = os.path.join(work, "settings"), os.path.join(work, "empty")
    os.makedirs(settings, exist_ok=True)
    os.makedirs(empty, exist_ok=True)
    serial = iter(range(10**9))

    def exits(cmd):
        def run():
            wall, peak = compare.run_once(cmd, False)
            return wall, peak, None
        return run

    def windowed(source):
        return lambda: in_window(window, source, settings) + (None,)

    def browsed(cmd):
        return lambda: in_tmux(cmd, os.path.join(work, "tmux-%d" % next(serial)))

    if tree:
        return [Subject("quarrymap2-scan --list 10", exits([scan, "--list", "10", tree])),
                Subject("quarrymap2 (window, offscreen)", windowed(tree)),
                Subject("ncdu -x (browsing in tmux)", browsed(["ncdu", "-x", tree])),
                Subject("gdu (browsing in tmux)", browsed(["gdu", tree])),
                Subject(FLOOR, windowed(empty))]
    return [Subject("quarrymap2-scan --list 10 --import", exits([scan, "--list", "10",
                                                                 "--import", saved])),
            Subject("quarrymap2 FILE (window, offscreen)", windowed(saved)),
            Subject("ncdu -f FILE (browsing in tmux)", browsed(["ncdu", "-f", saved]))]


def measure(todo, rounds):
    for r in range(rounds):
        for s in todo[r % len(todo):] + todo[:r % len(todo)]:
            seconds, peak, items = s.run()
            s.seconds.append(seconds)
            s.peaks.append(peak)
            if items is not None:
                s.items.add(items)
            print("  round %d: %s: %.1f MiB after %.2f s" % (r + 1, s.name, peak / 2**20,
                                                             seconds), flush=True)


def table(title, entries, todo, against):
    lines = ["### %s (%d entries)" % (title, entries), "",
             "| program | largest peak | median peak | bytes/entry | median time to result "
             "| largest peak against %s |" % against, "|---|---|---|---|---|---|"]
    ref = max(next(s for s in todo if s.name.startswith(against)).peaks)
    for s in todo:
        top = max(s.peaks)
        per_entry, ratio = ("", "") if s.name == FLOOR else ("%.0f" % (top / entries),
                                                              "%.2f" % (top / ref))
        lines.append("| %s | %.1f MiB | %.1f MiB | %s | %.2f s | %s |" % (
            s.name, top / 2**20, statistics.median(s.peaks) / 2**20, per_entry,
            statistics.median(s.seconds), ratio))
    shown = ["%s %s" % (s.name.split()[0], " or ".join(format(n, ",") for n in sorted(s.items)))
             for s in todo if s.items]
    if shown:  # a check that they held the whole tree; neither counts the top directory
        lines += ["", "Items the terminal browsers showed: %s." % "; ".join(shown)]
    return lines + [""]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="a Release build with the window")
    ap.add_argument("--trees-dir", required=True)
    ap.add_argument("--trees", default="wide", help="trees to scan, by name")
    ap.add_argument("--saved", default="", help="a saved scan to open ('' for none)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--command", default="bench/scripts/memory-compare.sh")
    compare.add_write_args(ap)
    a = ap.parse_args()
    scan = os.path.join(a.build, "src", "cli", "quarrymap2-scan")
    window = os.path.join(a.build, "src", "app", "quarrymap2")
    load_before = os.getloadavg()

    body = []
    with tempfile.TemporaryDirectory(prefix="qm-memory-") as work:
        cases = [(t, os.path.join(a.trees_dir, t), None) for t in a.trees.split()]
        if a.saved:
            cases.append((os.path.basename(a.saved), None, a.saved))
        for name, tree, saved in cases:
            entries = (compare.count_entries(scan, tree) if tree else
                       compare.count_entries(scan, "--import", saved))
            todo = subjects(scan, window, tree, saved, work)
            print("measuring %s" % name, flush=True)
            measure(todo, a.rounds)
            t = table("Holding the %s tree" % name if tree else "Opening the saved scan %s"
                      % name, entries, todo, "ncdu")
            print("\n".join(t), flush=True)
            body += t
    load_after = os.getloadavg()

    section = [HEADING, ""] + textwrap.wrap(
               "The memory a program needs to hold a result one can browse, as a person sees it: "
               "each program opens the tree or the saved scan and shows its result; once its "
               "CPU time has not grown for %.0f s, its peak resident set (VmHWM in "
               "/proc/PID/status) is read and it is killed. ncdu and gdu run in a detached tmux "
               "session of 200 x 50, and count as done once their browser shows its totals; "
               "the window runs offscreen; quarrymap2-scan exits by itself (GNU time's "
               "maximum resident set). Rounds: %d, each program once a round in a rotating "
               "order; the largest peak, the median peak and the median time to the result "
               "(the last growth of CPU time) over the rounds. bytes/entry divides the largest "
               "peak by the entries (files and directories). The floor row is the window "
               "holding nothing: what the toolkit and the program cost before any entry." % (
                   QUIET, a.rounds), 100) + ["",
               *compare.run_facts(load_before, load_after),
               "- Peers: %s; %s" % (compare.version(["ncdu", "-v"]),
                                    compare.version(["gdu", "--version"])),
               "- Reproduce: `%s`" % a.command.strip(), ""] + body
    print("\n".join(section[:len(section) - len(body)]))
    if a.write:
        compare.write_section(a.out, section)
    return 0


if __name__ == "__main__":
    sys.exit(main())
