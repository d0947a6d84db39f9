#!/usr/bin/env python3
"""Times Quorlane's plug-ins against native loops and peer programs on the
same inputs, and prints the ratio table.

    python3 bench/peers.py [BUILD_DIR]      (default: build; use a release build)

Every figure is processor time, not elapsed time, so that other work on a
shared machine disturbs the ratios as little as possible.  The Quorlane and
native figures come from one run of BUILD_DIR/algorithm_bench
(cases "peer/" and "native/"), which also writes its inputs to a temporary
directory.  From the very same files this script times NetworkX
(transitive_closure, floyd_warshall on floats), sympy (DomainMatrix over QQ,
inverse of I - A) and FLINT (fmpq_mat_inv, through BUILD_DIR/flint_inverse).
Then quorlane-cli runs kelvor over word expressions on a 10 x 10 matrix of
long cells, with its time and peak memory.  Last, with a display (run it
under xvfb-run), BUILD_DIR/map_time times start-up to a mapped window, in
elapsed time, against a bare GTK 2 window and one with the program's grids
of entries only.
"""
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def median_ms(function, runs):
    times = []
    for _ in range(runs):
        start = time.process_time()
        function()
        times.append((time.process_time() - start) * 1e3)
    return statistics.median(times)


def read_input(path):
    with open(path) as f:
        n = int(f.readline())
        rows = [f.readline().split() for _ in range(n)]
    return n, rows


def networkx_times(directory):
    import networkx as nx

    n, rows = read_input(os.path.join(directory, "boolean_200.txt"))
    graph = nx.DiGraph()
    graph.add_nodes_from(range(n))
    graph.add_edges_from((i, j) for i in range(n) for j in range(n) if rows[i][j] == "1")
    closure = median_ms(lambda: nx.transitive_closure(graph, reflexive=False), 5)

    n, rows = read_input(os.path.join(directory, "frimmel_200.txt"))
    weighted = nx.DiGraph()
    weighted.add_nodes_from(range(n))
    for i in range(n):
        for j in range(n):
            if rows[i][j] != "-oo":
                weighted.add_edge(i, j, weight=float(rows[i][j]))
    paths = median_ms(lambda: nx.floyd_warshall(weighted, weight="weight"), 3)
    return closure, paths


def sympy_time(directory, n):
    from sympy import QQ
    from sympy.polys.matrices import DomainMatrix

    n, rows = read_input(os.path.join(directory, "invert_%d.txt" % n))

    def value(text):
        k, _, m = text.partition("/")
        return QQ(int(k), int(m or 1))

    entries = [[(QQ(1) if i == j else QQ(0)) - value(rows[i][j]) for j in range(n)] for i in range(n)]
    matrix = DomainMatrix(entries, (n, n), QQ)
    return median_ms(lambda: matrix.inv(), 5 if n <= 20 else 3)


def flint_time(build, directory, n):
    program = os.path.join(build, "flint_inverse")
    if not os.path.exists(program):
        return None
    out = subprocess.run([program, os.path.join(directory, "invert_%d.txt" % n), "21"],
                         check=True, capture_output=True, text=True).stdout
    return float(out)


def high_water_kib(pid):
    """The peak resident memory of a running process in KiB (0 when unknown)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


def long_cells_run(build, directory, limit_s=60):
    """kelvor over word expressions on 10 x 10 cells of about 3,000 characters
    through quorlane-cli: seconds, peak MiB, cells whose text was cut."""
    generator = random.Random(12)
    letters = "abcdefghijklmnopqrstuvwxyz"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<matrix size="10">']
    for _ in range(10):
        lines.append("<row>")
        for _ in range(10):
            words = []
            while sum(len(w) + 1 for w in words) < 3000:
                word = "".join(generator.choice(letters) for _ in range(generator.randint(2, 6)))
                words.append("(%s)*" % word if generator.random() < 0.2 else word)
            lines.append("<item>%s</item>" % "+".join(words))
        lines.append("</row>")
    lines.append("</matrix>")
    path = os.path.join(directory, "long.lexorin.matrix")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    out_path = os.path.join(directory, "long.out")
    start = time.perf_counter()
    with open(out_path, "w") as out:
        child = subprocess.Popen([os.path.join(build, "quorlane-cli"), "compute", "kelvor",
                                  "lexorin", path], stdout=out, stderr=subprocess.DEVNULL)
        timer = threading.Timer(limit_s, child.kill)
        timer.start()
        # The child's own high-water mark: the peak wait4 reports also counts
        # this Python process, whose memory the child had before exec.
        peak_kib = 0
        while True:
            peak_kib = max(peak_kib, high_water_kib(child.pid))
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid != 0:
                break
            time.sleep(0.005)
        timer.cancel()
        child.returncode = status
    seconds = time.perf_counter() - start
    finished = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0
    seconds = "%.1f s elapsed, %.1f s processor" % (seconds, usage.ru_utime + usage.ru_stime)
    peak_mib = (peak_kib or usage.ru_maxrss) / 1024
    cut = 0
    if finished:
        with open(out_path, "rb") as f:
            for line in f:
                cut += line.count(b"[cut:")
    return finished, seconds, peak_mib, cut


def startup_times(build, rounds=5, runs=5):
    """Start-up to a mapped window (elapsed ms, median over rounds of the
    median of RUNS starts) of the program, a bare GTK 2 window and a window
    with the program's grids of entries only; the three take turns, so that
    a change of load on the machine touches all alike.  None without a
    display or without build/map_time."""
    map_time = os.path.join(build, "map_time")
    if not os.environ.get("DISPLAY") or not os.path.exists(map_time):
        return None
    programs = {name: os.path.join(build, name) for name in ("quorlane", "bare_window", "grid_window")}
    medians = {name: [] for name in programs}
    for _ in range(rounds):
        for name, program in programs.items():
            out = subprocess.run([map_time, str(runs), program], capture_output=True, text=True)
            if out.returncode != 0:
                return None
            medians[name].append(float(out.stdout))
    return {name: statistics.median(times) for name, times in medians.items()}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory(prefix="quorlane-peers-") as directory:
        env = dict(os.environ, QUORLANE_BENCH_INPUTS=directory)
        # Kept in the build directory for a closer look.
        report = os.path.join(build, "peers-bench.json")
        subprocess.run([os.path.join(build, "algorithm_bench"),
                        "--benchmark_filter=^(peer|native)/",
                        "--benchmark_out=" + report, "--benchmark_out_format=json"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        with open(report) as f:
            # Names without the run settings ("/min_time:0.500").
            ours = {re.sub(r"/(min_time|iterations):[^/]*", "", b["name"]): b["cpu_time"]
                    for b in json.load(f)["benchmarks"] if b.get("error_occurred") is not True}
        closure, paths = networkx_times(directory)
        peers = {n: (sympy_time(directory, n), flint_time(build, directory, n)) for n in (20, 40)}
        long_run = long_cells_run(build, directory)
    startup = startup_times(build)

    def q(name):
        return ours.get(name)

    byte_loop = q("native/trisket_bytes/200")
    double_loop = q("native/min_plus_doubles/200")
    rows = []
    for algorithm in ("trisket", "pelvast", "kelvor"):
        t = q("peer/%s/boolean/200" % algorithm)
        rows.append(("boolean n=200, %s" % algorithm, t,
                     "%.1fx native bytes, NetworkX/ours %.1f" % (t / byte_loop, closure / t)))
    for semiring in ("frimmel", "capacity", "probability"):
        for algorithm in ("trisket", "kelvor", "pelvast"):
            t = q("peer/%s/%s/200" % (algorithm, semiring))
            if t is None:
                continue
            rows.append(("%s n=200, %s" % (semiring, algorithm), t,
                         "%.0fx native doubles, NetworkX/ours %.2f" % (t / double_loop, paths / t)))
    for n in (20, 40):
        sympy_ms, flint_ms = peers[n]
        for algorithm in ("pelvast", "dunmere"):
            t = q("peer/%s/invert/%d" % (algorithm, n))
            flint_text = "%.1fx FLINT" % (t / flint_ms) if flint_ms else "FLINT not built"
            rows.append(("invert n=%d, %s" % (n, algorithm), t,
                         "sympy/ours %.1f, %s" % (sympy_ms / t, flint_text)))
    texts = q("peer/kelvor/lexorin_texts/10")
    copy = q("native/memcpy_texts")
    rows.append(("lexorin kelvor 10x10, all texts", texts, "%.1fx memcpy of the same bytes" % (texts / copy)))
    if startup is not None:
        ms = startup["quorlane"]
        rows.append(("start-up to a mapped window (elapsed)", ms,
                     "%.1fx a bare GTK 2 window, %.1fx a window with the grids of entries only"
                     % (ms / startup["bare_window"], ms / startup["grid_window"])))

    print("| work | Quorlane ms | ratio |")
    print("|---|---:|---|")
    for name, t, ratio in rows:
        print("| %s | %.1f | %s |" % (name, t, ratio))
    print()
    print("| reference | ms |")
    print("|---|---:|")
    print("| native byte loop n=200 | %.2f |" % byte_loop)
    print("| native double loop n=200 | %.2f |" % double_loop)
    print("| NetworkX transitive_closure n=200 | %.1f |" % closure)
    print("| NetworkX floyd_warshall n=200 | %.1f |" % paths)
    for n in (20, 40):
        sympy_ms, flint_ms = peers[n]
        print("| sympy DomainMatrix(QQ).inv n=%d | %.1f |" % (n, sympy_ms))
        if flint_ms:
            print("| FLINT fmpq_mat_inv n=%d | %.2f |" % (n, flint_ms))
    print("| memcpy of the lexorin text bytes | %.1f |" % copy)
    if startup is not None:
        print("| start-up to a mapped window, bare GTK 2 window (elapsed) | %.1f |" % startup["bare_window"])
        print("| start-up, GTK 2 window with the two 10 x 10 grids of entries (elapsed) | %.1f |"
              % startup["grid_window"])
    finished, seconds, peak_mib, cut = long_run
    print()
    print("long word expressions (kelvor, 10 x 10 cells of ~3,000 characters, quorlane-cli): "
          + ("finished in %s, peak %.0f MiB, %d cells cut" % (seconds, peak_mib, cut)
             if finished else "stopped after %s, peak %.0f MiB" % (seconds, peak_mib)))


if __name__ == "__main__":
    main()
