#!/usr/bin/env python3
"""Instructions per derive of the core benchmark's inputs, counted by callgrind.

    bench/core_counts.py BUILD [--before BUILD] [--filter REGEX]

Runs each benchmark of BUILD/core_bench (a CMake build folder) under valgrind's callgrind,
collecting only inside the derive (the C entry `shadecast_derive`; the derive function itself
for the benchmark that hands it tokens), and prints the instructions per derive: what was
collected, over the number of calls that callgrind saw. Unlike the benchmark's times, the
figure does not move with the load of a shared machine. With `--before`, a second build's
counts stand beside them, and the change. Each benchmark runs once per build, about a second's
worth of derives under valgrind; the throughput benchmarks are left out.
"""

import argparse
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

SERIES = [
    "BM_DeriveExampleTokens", "BM_DeriveExampleWire", "BM_DeriveExpansionRowWire",
    *(f"BM_Fields/{n}" for n in (10, 100, 1000, 10000)),
    *(f"BM_Variants/{n}" for n in (10, 100, 1000, 5000)),
    *(f"BM_NestingTuples/{n}" for n in (1, 10, 100, 1000)),
    *(f"BM_NestingGenerics/{n}" for n in (1, 10, 100, 500)),
]

# The derive function of the tokens benchmark.
DERIVE_FUNCTION = "shadecast::derive::sc_derive(*"


def counts(binary, name):
    """(instructions, calls) of the derive in benchmark `name` of `binary`."""
    function = DERIVE_FUNCTION if name.endswith("Tokens") else "shadecast_derive"
    target = function.rstrip("*")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["valgrind", "--tool=callgrind", f"--toggle-collect={function}",
                        "--compress-strings=no", "--compress-pos=no",
                        f"--callgrind-out-file={folder}/%p.out", str(binary),
                        f"--benchmark_filter=^{re.escape(name)}$", "--benchmark_min_time=0.01"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        instructions = calls = 0
        for output in Path(folder).glob("*.out"):
            text = output.read_text(errors="replace")
            total = re.search(r"^totals: (\d+)", text, re.MULTILINE)
            instructions += int(total.group(1)) if total else 0
            # Calls into the derive: a `cfn=` line naming it, then `calls=N`.
            called = None
            for line in text.splitlines():
                if line.startswith("cfn="):
                    called = line[4:]
                elif line.startswith("calls=") and called is not None:
                    if called.startswith(target):
                        calls += int(line[6:].split()[0])
                    called = None
    return instructions, calls


def measure(build):
    binary = Path(build) / "core_bench"
    if not binary.exists():
        sys.exit(f"core_counts: no {binary}: build the core_bench target first")
    with ThreadPoolExecutor(4) as pool:
        return dict(zip(SERIES, pool.map(lambda name: counts(binary, name), SERIES)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("--before", type=Path)
    parser.add_argument("--filter", default="", help="only benchmarks whose name matches")
    args = parser.parse_args()
    global SERIES
    SERIES = [name for name in SERIES if re.search(args.filter, name)]
    after = measure(args.build)
    before = measure(args.before) if args.before else None
    header = "| benchmark | instructions per derive |"
    rule = "| --- | ---: |"
    if before:
        header += " before | change |"
        rule += " ---: | ---: |"
    print(header)
    print(rule)
    for name in SERIES:
        instructions, calls = after[name]
        per = instructions / calls if calls else float("nan")
        line = f"| {name} | {per:,.0f} |"
        if before:
            b_instructions, b_calls = before[name]
            b_per = b_instructions / b_calls if b_calls else float("nan")
            line += f" {b_per:,.0f} | {(per / b_per - 1) * 100:+.2f}% |"
        print(line)


if __name__ == "__main__":
    main()
