#!/usr/bin/env python3
"""Generates the benchmark trees reproducibly (fixed seed, sparse files).

  make-trees.py DEST [wide|deep|huge ...]

wide: 400,000 files in 20,000 directories below the root, depth up to 12.
deep: a chain of 1,500 directories with one-letter names, one file in each.
huge: 2,000,000 files in 100,000 directories, depth up to 12.
A tree that already exists with its completion marker is left as it is.
"""
import os
import random
import sys


def make_branching(root, n_dirs, n_files, max_depth, seed):
    rnd = random.Random(seed)
    os.makedirs(root, exist_ok=True)
    dirs = [(root, 0)]
    for i in range(n_dirs):
        while True:
            parent, depth = dirs[rnd.randrange(len(dirs))]
            if depth < max_depth:
                break
        path = os.path.join(parent, "d%05d" % i)
        os.mkdir(path)
        dirs.append((path, depth + 1))
    for i in range(n_files):
        parent, _ = dirs[rnd.randrange(len(dirs))]
        # Lengths spread over several clusters' worth; sparse, so the disk stays empty.
        length = int(rnd.paretovariate(1.2) * 2000) if rnd.random() < 0.97 else 0
        with open(os.path.join(parent, "f%06d.dat" % i), "wb") as f:
            if length:
                f.truncate(length)


def make_deep(root, levels):
    os.makedirs(root, exist_ok=True)
    path = root
    for i in range(levels):
        path = os.path.join(path, "d")
        os.mkdir(path)
        with open(os.path.join(path, "f"), "wb") as f:
            f.truncate(i + 1)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    dest = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or ["wide", "deep", "huge"]
    for name in names:
        root = os.path.join(dest, name)
        marker = os.path.join(dest, "." + name + ".done")
        if os.path.exists(marker):
            continue
        if os.path.exists(root):
            os.system("rm -rf '%s'" % root.replace("'", "'\\''"))
        print("making", root, flush=True)
        if name == "wide":
            make_branching(root, 20000, 400000, 12, 1)
        elif name == "huge":
            make_branching(root, 100000, 2000000, 12, 2)
        elif name == "deep":
            make_deep(root, 1500)
        else:
            print("unknown tree", name)
            return 2
        open(marker, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
