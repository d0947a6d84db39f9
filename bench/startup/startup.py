#!/usr/bin/env python3
"""Start-up to a mapped window, side by side in one run.

    xvfb-run -a python3 bench/startup/startup.py [BUILD_DIR] [ROUNDS] [RUNS]

Times (BUILD_DIR/map_time: exec to the first mapped top-level window, in
elapsed milliseconds) the program, a bare GTK 2 window (bare_window) and a
GTK 2 window holding nothing but the main window's two 10 x 10 grids of
entries (grid_window).  The three take turns, ROUNDS times (default 7) with
RUNS starts each (default 5), so that a change of load on the machine
touches all alike; it prints the median of the rounds' medians and the
program's ratio to each reference.
"""
import os
import statistics
import subprocess
import sys


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    if not os.environ.get("DISPLAY"):
        sys.exit("startup.py: no display; run it under xvfb-run -a")
    map_time = os.path.join(build, "map_time")
    names = ("quorlane", "bare_window", "grid_window")
    medians = {name: [] for name in names}
    for _ in range(rounds):
        for name in names:
            out = subprocess.run([map_time, str(runs), os.path.join(build, name)],
                                 capture_output=True, text=True, check=True)
            medians[name].append(float(out.stdout))
    times = {name: statistics.median(values) for name, values in medians.items()}
    for name in names:
        print("%-12s %7.1f ms" % (name, times[name]))
    print("quorlane / bare_window  %.2f" % (times["quorlane"] / times["bare_window"]))
    print("quorlane / grid_window  %.2f" % (times["quorlane"] / times["grid_window"]))


if __name__ == "__main__":
    main()
