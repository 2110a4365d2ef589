#!/usr/bin/env python3
"""Writes step_table.h, the mixer's band-limited step: how a square wave's jump from one level
to the other is spread over the samples around it, so that its partials stop below the
highest pitch 48 kHz can hold instead of folding back down as false, inharmonic tones; and
the same for a triangle wave's corners, the band-limited ramp.

The step is the running integral of a low-pass filter's impulse response: a sinc cut off at
20 kHz, under a Kaiser window (beta 8, about 80 dB down past the cut) 32 samples wide. It is
tabled at 64 fractions of a sample, plus the next whole sample so that the mixer can
interpolate between neighbours, in 32768ths of the jump. The mixer works from these whole
numbers alone, so its samples are the same everywhere; this script only makes them.

    make_step_table.py            rewrites step_table.h beside this script
    make_step_table.py --check    fails unless step_table.h is what this script writes
"""

import math
import os
import sys

RATE = 48000
CUTOFF = 20000  # Hz
WIDTH = 32      # samples the step is spread over, half before its middle and half after
PHASES = 64     # fractions of a sample tabled
BETA = 8.0      # the window's shape: higher is cleaner past the cut, but wider a transition
ONE = 32768
RAMP_ONE = 1 << 20
STEPS_PER_SAMPLE = 512  # the integral's resolution


def bessel_i0(x):
    total, term, k = 1.0, 1.0, 1
    while term > 1e-17 * total:
        term *= (x / (2 * k)) ** 2
        total += term
        k += 1
    return total


def impulse(t):
    """The windowed sinc at `t` samples from the step's middle."""
    half = WIDTH / 2
    if abs(t) >= half:
        return 0.0
    fc = CUTOFF / RATE
    x = 2 * fc * t
    sinc = 1.0 if x == 0 else math.sin(math.pi * x) / (math.pi * x)
    window = bessel_i0(BETA * math.sqrt(1 - (t / half) ** 2)) / bessel_i0(BETA)
    return 2 * fc * sinc * window


def tables():
    """The step's table and the ramp's: the ramp is the step's own running integral, less
    the plain ramp's, for the corners of a triangle wave."""
    half = WIDTH // 2
    # The integral of the impulse from the window's start, by the trapezium rule at every
    # 1/512 of a sample; the step is normalised to end at exactly one.
    n = WIDTH * STEPS_PER_SAMPLE
    h = 1.0 / STEPS_PER_SAMPLE
    integral = [0.0]
    for i in range(n):
        integral.append(integral[-1] + h * (impulse(-half + i * h) + impulse(-half + (i + 1) * h)) / 2)
    steps = [v / integral[n] for v in integral]
    # What the smoothed step adds to a plain one, summed from the window's start: it comes
    # back to nothing at the window's end, the step being as much above the plain one after
    # its middle as below it before.
    ramp = [0.0]
    for i in range(n):
        plain = lambda j: 1.0 if j > n // 2 else 0.5 if j == n // 2 else 0.0  # noqa: E731
        ramp.append(ramp[-1] + h * (steps[i] - plain(i) + steps[i + 1] - plain(i + 1)) / 2)
    at = lambda values, t: values[round((t + half) * STEPS_PER_SAMPLE)]  # noqa: E731
    step_rows, ramp_rows = [], []
    for phase in range(PHASES + 1):
        # Row `phase`: a jump `phase`/64 of a sample before the first sample of the row, which
        # the mixer hears `half` samples late.
        f = phase / PHASES
        step_rows.append([round(ONE * at(steps, k + f - half)) for k in range(WIDTH)])
        ramp_rows.append([round(RAMP_ONE * at(ramp, k + f - half)) for k in range(WIDTH)])
    return step_rows, ramp_rows


def table_lines(name, rows):
    lines = ["inline constexpr std::array<std::array<int32_t, kStepWidth>, kStepPhases + 1> %s = {{"
             % name]
    for row in rows:
        line = "    {"
        out = []
        for cell in [str(v) for v in row]:
            piece = cell + ","
            if len(line) + len(piece) + 1 > 99:
                out.append(line.rstrip())
                line = "     "
            line += piece + " "
        out.append(line.rstrip().rstrip(",") + "},")
        lines.extend(out)
    lines.append("}};")
    return lines


def text():
    step_rows, ramp_rows = tables()
    lines = [
        "// Made by make_step_table.py: do not edit.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace vorlimba::sound {",
        "",
        "inline constexpr int kStepWidth = %d;" % WIDTH,
        "inline constexpr int kStepPhases = %d;" % PHASES,
        "",
        "// clang-format off",
        "// A square wave's band-limited jump from one level to the other, in 32768ths of the",
        "// jump: row f is the jump f/64 of a sample before the row's first sample, spread over",
        "// the %d samples around its middle, which sounds %d samples after the jump; row %d is"
        % (WIDTH, WIDTH // 2, PHASES),
        "// row 0 a sample later.",
    ]
    lines += table_lines("kStepTable", step_rows)
    lines += [
        "",
        "// A triangle wave's band-limited corner: what it adds to a plain corner, a change of",
        "// slope of one a sample, in %dths, on the same rows." % RAMP_ONE,
    ]
    lines += table_lines("kRampTable", ramp_rows)
    lines += ["// clang-format on", "", "}  // namespace vorlimba::sound", ""]
    return "\n".join(lines)


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "step_table.h")
    if sys.argv[1:] == ["--check"]:
        with open(path, encoding="utf-8") as f:
            if f.read() != text():
                sys.exit("%s is not what %s writes" % (path, os.path.basename(__file__)))
        return
    if sys.argv[1:]:
        sys.exit(__doc__)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text())


if __name__ == "__main__":
    main()
