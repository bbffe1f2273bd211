#!/usr/bin/env python3
"""Compares parse() and fmt() with Python's float() and format(x, '.6f').

Python is an independent implementation of the same rules: str.strip()
removes exactly our 29 white-space characters, float() reads Unicode Nd
digits and PEP 515 underscores, and both directions are correctly rounded.
Usage: differential.py PATH_TO_ORACLE [CASES]
"""
import math
import random
import struct
import subprocess
import sys
import unicodedata

SEED = 20261218
MIL_TO_MM = 0.0254
PLACEHOLDER = "\u2014"

# Python's Unicode database may be older than ICU's: only characters that
# it knows are generated, so a digit new to ICU cannot tell them apart.
WHITE_SPACE = [chr(c) for c in range(0x110000) if chr(c).isspace()]
DIGITS = [chr(c) for c in range(0x110000) if unicodedata.category(chr(c)) == "Nd"]
ASCII_DIGITS = "0123456789"
NEAR_MISSES = ["\u200b", "\ufeff", "\u180e", "\uff0e", "\uff0b", "\uff0d", ",", "\u066b",
               "\u00b2", "\u00bd", "x", "X", "(", ")", "\u0000", "\u00a0", "\U0001d7d9",
               "\uff49", "\u0130", "\u017f", "\u212a"]
WORDS = ["inf", "infinity", "nan", "INF", "Infinity", "NaN", "iNf", "nan(1)", "in", "infin"]


def expected_card(text):
    try:
        value = float(text.strip())
    except ValueError:
        return None
    return value


def fmt(value):
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    text = format(value, ".6f").rstrip("0")
    return text[:-1] if text.endswith(".") else text


def bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def random_digits(rng, n):
    pool = ASCII_DIGITS if rng.random() < 0.7 else None
    out = []
    for _ in range(n):
        out.append(rng.choice(pool) if pool else rng.choice(DIGITS))
        if rng.random() < 0.05:
            out.append("_")
    return "".join(out)


def random_number_text(rng):
    """Mostly well-formed numbers, with one random edit in a fraction of them."""
    parts = []
    if rng.random() < 0.3:
        parts.append(rng.choice("+-"))
    if rng.random() < 0.08:
        parts.append(rng.choice(WORDS))
    else:
        length = rng.choice([1, 1, 2, 3, 5, 8, 17, 20, 40, 120, 800])
        integer = random_digits(rng, rng.randint(0, length))
        fraction = random_digits(rng, rng.randint(0, length))
        parts.append(integer)
        if not integer or fraction or rng.random() < 0.3:
            parts.append(".")
        parts.append(fraction)
        if rng.random() < 0.4:
            parts.append(rng.choice("eE"))
            if rng.random() < 0.5:
                parts.append(rng.choice("+-"))
            parts.append(random_digits(rng, rng.choice([1, 2, 3, 3, 4, 25])))
    text = "".join(parts)
    if text and rng.random() < 0.25:
        i = rng.randrange(len(text) + 1)
        edit = rng.choice(NEAR_MISSES + WHITE_SPACE + ["_", ".", "e", "-", "+", "__"])
        text = text[:i] + edit + text[i + rng.randint(0, 1):]
    if rng.random() < 0.3:
        text = "".join(rng.choices(WHITE_SPACE, k=rng.randint(0, 3))) + text
        text += "".join(rng.choices(WHITE_SPACE, k=rng.randint(0, 3)))
    return text


def boundary_texts():
    """Values just beside the places where rounding changes its mind."""
    out = []
    for value in [5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1.0, 0.1,
                  9007199254740993.0, 0.0254, 25.4, 39.37007874015748]:
        out.append(repr(value))
        out.append(f"{value:.40e}")
    for exponent in [-400, -325, -324, -323, 308, 309, 310, 400]:
        for mantissa in ["1", "2.4703282292062327", "2.4703282292062328", "1.7976931348623158",
                         "1.7976931348623159", "9" * 30]:
            out.append(f"{mantissa}e{exponent}")
    return out


def random_double(rng):
    kind = rng.random()
    if kind < 0.3:
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
    if kind < 0.6:  # amounts users type, at the sixth-decimal rounding point
        return round(rng.uniform(-1e4, 1e4), rng.randint(0, 9))
    if kind < 0.8:  # exact ties at the seventh decimal: k / 2^n
        return rng.randint(-(1 << 20), 1 << 20) / (1 << rng.randint(1, 30))
    return rng.uniform(-1, 1) * 10.0 ** rng.randint(-10, 30)


def main():
    oracle = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 300_000
    rng = random.Random(SEED)
    texts = boundary_texts() + [random_number_text(rng) for _ in range(cases // 2)]
    doubles = [random_double(rng) for _ in range(cases // 2)]

    questions = [f"P {t.encode('utf-8', 'surrogatepass').hex()}" for t in texts]
    questions += [f"F {bits(d):x}" for d in doubles]
    run = subprocess.run([oracle], input="\n".join(questions) + "\n", capture_output=True,
                         text=True, check=True)
    answers = run.stdout.split("\n")

    mismatches = 0
    for i, text in enumerate(texts):
        value = expected_card(text)
        if value is None:
            expected = f"none {PLACEHOLDER} {PLACEHOLDER}"
        else:
            expected = f"{bits(value):x} {fmt(value * MIL_TO_MM)} {fmt(value / MIL_TO_MM)}"
        if answers[i] != expected:
            mismatches += 1
            if mismatches <= 20:
                print(f"parse {text!r}: got {answers[i]!r}, expected {expected!r}")
    for j, value in enumerate(doubles):
        got = answers[len(texts) + j]
        if got != fmt(value):
            mismatches += 1
            if mismatches <= 20:
                print(f"fmt {value!r}: got {got!r}, expected {fmt(value)!r}")

    accepted = sum(1 for t in texts if expected_card(t) is not None)
    print(f"compared {len(texts)} texts ({accepted} numbers) and {len(doubles)} doubles: "
          f"{mismatches} mismatches")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
