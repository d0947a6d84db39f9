#!/usr/bin/env python3
"""The largest legal work of every output format of quorlane-cli.

Runs `compute` in every format (and `explain` with every cell and paths) on
the largest matrices the program accepts (12 x 12), each run under a 1 GiB
address-space limit as a small machine would give it, and prints per run the
elapsed time, the peak resident memory, the output's size and the exit
status, as a Markdown table.  No time is asserted: this is a measurement.

Usage: python3 bench/outputs/outputs.py BUILD_DIR [SECONDS [INPUT [WORDS]]]

BUILD_DIR holds quorlane-cli and its plug-ins; SECONDS (default 300) stops a
run that takes longer; INPUT (1 to 3, 0 for all) runs one input only; WORDS
runs only the commands that hold it ("explain" or "lesson", say).  The matrices are
generated in a temporary directory.
"""
import os
import random
import resource
import subprocess
import sys
import tempfile
import time

SIZE = 12
ADDRESS_SPACE = 1 << 30


def matrix_text(cells):
    rows = "".join(
        "<row>\n" + "".join(f"<item>{c}</item>\n" for c in row) + "</row>\n" for row in cells
    )
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<matrix size="{len(cells)}">\n{rows}</matrix>\n'


def digits(rng, count):
    return str(rng.randint(1, 9)) + "".join(str(rng.randint(0, 9)) for _ in range(count - 1))


def inputs(directory):
    """The three inputs of the reliability report, as (label, algorithm, semiring, path)."""
    rng = random.Random(7)
    made = []
    # Fractions of about 500 digits over and under the line.
    fractions = [[f"{digits(rng, 250)}/{digits(rng, 250)}" for _ in range(SIZE)] for _ in range(SIZE)]
    made.append(("12 x 12 fractions of ~500 digits", "pelvast", "invert", fractions))
    # Distances of about 23,000 digits: a file of about 3.4 MB.
    whole = [["0" if i == j else digits(rng, 23500) for j in range(SIZE)] for i in range(SIZE)]
    made.append(("12 x 12 whole numbers of ~23,500 digits (3.4 MB)", "kelvor", "frimmel", whole))
    # A dense matrix of word expressions, one letter per cell.
    letters = [[chr(ord("a") + (i * SIZE + j) % 26) for j in range(SIZE)] for i in range(SIZE)]
    made.append(("dense 12 x 12 word expressions, one letter each", "kelvor", "lexorin", letters))
    result = []
    for label, algorithm, semiring, cells in made:
        path = os.path.join(directory, f"Bench.{semiring}.matrix")
        with open(path, "w") as out:
            out.write(matrix_text(cells))
        result.append((label, algorithm, semiring, path))
    return result


def commands(algorithm, semiring, path):
    base = ["--max-size", str(SIZE), algorithm, semiring, path]
    runs = [
        (f"compute --steps --format {f}", ["compute", "--steps", "--format", f] + base)
        for f in ("text", "csv", "latex", "dot", "svg")
    ]
    runs.append(
        (
            "compute --format html --explain --paths",
            ["compute", "--format", "html", "--explain", "--paths"] + base,
        )
    )
    runs.append(("compute --format lesson", ["compute", "--format", "lesson"] + base))
    runs.append(
        ("explain --step final --every-cell --path", ["explain"] + base + ["--step", "final", "--every-cell", "--path"])
    )
    return runs


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def measure(cli, arguments, output, seconds):
    """(seconds, peak MiB, output bytes, status or 'stopped')."""
    start = time.monotonic()
    with open(output, "wb") as out:
        child = subprocess.Popen(
            [cli] + arguments,
            stdout=out,
            stderr=subprocess.DEVNULL,
            preexec_fn=limit_address_space,
        )
        status = None
        while status is None:
            done, wait_status, usage = os.wait4(child.pid, os.WNOHANG)
            if done:
                child.returncode = os.waitstatus_to_exitcode(wait_status)
                status = child.returncode
                break
            if time.monotonic() - start > seconds:
                child.kill()
                _, wait_status, usage = os.wait4(child.pid, 0)
                child.returncode = -9
                status = "stopped"
                break
            time.sleep(0.05)
    elapsed = time.monotonic() - start
    size = os.path.getsize(output)
    os.unlink(output)
    return elapsed, usage.ru_maxrss / 1024, size, status


def human(size):
    for unit in ("B", "KiB", "MiB", "GiB"):
        if size < 1024 or unit == "GiB":
            return f"{size:.0f} {unit}" if unit == "B" else f"{size:.1f} {unit}"
        size /= 1024


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = os.path.join(os.path.abspath(sys.argv[1]), "quorlane-cli")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 300
    only = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    words = sys.argv[4] if len(sys.argv) > 4 else ""
    print("| input | command | time | peak memory | output | exit |")
    print("|---|---|---:|---:|---:|---|")
    with tempfile.TemporaryDirectory() as directory:
        for number, (label, algorithm, semiring, path) in enumerate(inputs(directory), 1):
            if only and number != only:
                continue
            for name, arguments in commands(algorithm, semiring, path):
                if words not in name:
                    continue
                took, peak, size, status = measure(cli, arguments, os.path.join(directory, "out"), seconds)
                shown = f"stopped after {seconds:.0f} s" if status == "stopped" else str(status)
                print(
                    f"| {label} ({algorithm}, {semiring}) | `{name}` | {took:.1f} s | {peak:.0f} MiB | {human(size)} | {shown} |",
                    flush=True,
                )


if __name__ == "__main__":
    main()
