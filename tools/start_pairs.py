#!/usr/bin/env python3
"""Start-up of several programs launched in turns (the order flipped every round), as the
start-up benchmark launches them: fork, exec, wait4. Prints the medians of wall and processor
time and the largest peak memory of each.
  tools/start_pairs.py [--fresh-cache] ROUNDS "PROGRAM ARGS" ["PROGRAM ARGS" ...]
e.g. tools/start_pairs.py 40 "build-bench/herorun --headless --frames 1" build-bench/minimal_sdl
--fresh-cache gives every launch an empty art cache of its own (XDG_CACHE_HOME a new folder): a
build's first start, with nothing launched in between.
"""
import os
import shutil
import statistics
import sys
import tempfile
import time


def run(argv, devnull, fresh=False):
    cache = tempfile.mkdtemp(prefix="start_pairs_") if fresh else None
    t = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        if cache:
            os.environ["XDG_CACHE_HOME"] = cache
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, _, ru = os.wait4(pid, 0)
    elapsed = time.perf_counter() - t
    if cache:
        shutil.rmtree(cache, ignore_errors=True)
    return elapsed * 1000, (ru.ru_utime + ru.ru_stime) * 1000, ru.ru_maxrss


def main():
    args = sys.argv[1:]
    fresh = bool(args) and args[0] == "--fresh-cache"
    if fresh:
        args = args[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    rounds = int(args[0])
    progs = [a.split() for a in args[1:]]
    devnull = os.open(os.devnull, os.O_WRONLY)
    for p in progs:  # one start each first: art painted into the cache, files in memory
        run(p, devnull)
    got = [[] for _ in progs]
    for r in range(rounds):
        order = range(len(progs)) if r % 2 == 0 else reversed(range(len(progs)))
        for i in order:
            got[i].append(run(progs[i], devnull, fresh))
    for p, g in zip(progs, got):
        wall = statistics.median(x[0] for x in g)
        cpu = statistics.median(x[1] for x in g)
        print(f"{' '.join(p)}: wall {wall:.2f} ms, processor {cpu:.2f} ms, "
              f"peak {max(x[2] for x in g)} KB")


main()
