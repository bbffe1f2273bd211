#!/usr/bin/env python3
"""The Python baseline: one edit in the mil card as the tool is commonly
written in Python, float() and format(x, '.6f') with the trailing zeros and
point removed. Prints, as JSON, the median time of one call per input, in
nanoseconds. The inputs are those of bench/inputs.hpp.

Usage: python_baseline.py [REPETITIONS]
"""
import gc
import json
import platform
import statistics
import sys
import time

MIL_TO_MM = 0.0254
PLACEHOLDER = "\u2014"


def mil_card(text):
    try:
        mil = float(text)
    except ValueError:
        return PLACEHOLDER
    return format(mil * MIL_TO_MM, ".6f").rstrip("0").rstrip(".")


def long_number(size):
    digits = "0123456789" * (size // 10 + 1)
    return ("1." + digits)[:size]


def inputs():
    return {
        "25.4": "25.4",
        "0.00001": "0.00001",
        "fullwidth_1000": "\uff11\uff10\uff10\uff10",
        "ideographic_spaces_12": "\u300012\u3000",
        "abc": "abc",
        "12,5": "12,5",
        "400_digits": "1" * 400,
        "1e308": "1e308",
        "1MB": long_number(1 << 20),
        "10MB": long_number(10 << 20),
    }


def time_per_call(text, repetitions, target_seconds=0.1):
    """Median over repetitions of the mean time of one call, in ns."""
    loops = 1
    while True:  # find a loop count that takes about target_seconds
        start = time.perf_counter_ns()
        for _ in range(loops):
            mil_card(text)
        elapsed = time.perf_counter_ns() - start
        if elapsed >= target_seconds * 1e9 or loops >= 1 << 24:
            break
        loops *= 2 if elapsed == 0 else max(2, min(10, int(target_seconds * 1e9 / elapsed) + 1))
    samples = []
    for _ in range(repetitions):
        start = time.perf_counter_ns()
        for _ in range(loops):
            mil_card(text)
        samples.append((time.perf_counter_ns() - start) / loops)
    return statistics.median(samples)


def main():
    repetitions = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    gc.disable()  # as timeit does: no collections inside the timed loops
    results = {name: time_per_call(text, repetitions) for name, text in inputs().items()}
    json.dump({"python": f"{platform.python_implementation()} {platform.python_version()}",
               "executable": sys.executable, "ns_per_call": results}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
