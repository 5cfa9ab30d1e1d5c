#!/usr/bin/env python3
"""Writes a dot file for the benchmark: a helix of several strands.

    make_dots.py DOTS OUTPUT [--strands N]

Each strand winds around its own axis and rises steadily, so no dot repeats
the one before it. The radii come in runs: two equal radii (a cylinder
between them), then two that differ (tapered pieces). Lines are about
30 characters long; a blank line separates the strands.
"""
import argparse
import math


def radius_of(index):
    # 0.5, 0.5, 0.7, 0.8, 0.5, 0.5, 0.7, 0.8, ...
    return (0.5, 0.5, 0.7, 0.8)[index % 4]


def write_dots(dots, strands, out):
    per_strand = [dots // strands + (1 if s < dots % strands else 0) for s in range(strands)]
    for s, count in enumerate(per_strand):
        if s > 0:
            out.write("\n")
        centre_x = 30.0 * (s % 2) - 15.0
        centre_y = 30.0 * (s // 2 % 2) - 15.0
        lines = []
        for i in range(count):
            angle = 0.3 * i + s
            x = centre_x + 10.0 * math.cos(angle)
            y = centre_y + 10.0 * math.sin(angle)
            z = 0.01 * i
            lines.append("%.4f %.4f %.4f %.1f\n" % (x, y, z, radius_of(i)))
            if len(lines) == 10000:
                out.write("".join(lines))
                lines = []
        out.write("".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dots", type=int)
    parser.add_argument("output")
    parser.add_argument("--strands", type=int, default=4)
    args = parser.parse_args()
    with open(args.output, "w", newline="\n") as out:
        write_dots(args.dots, max(1, args.strands), out)


if __name__ == "__main__":
    main()
