# Wrong answer. Computes the centroid in floating point and, wary of rounding errors,
# rounds each mirror 2c - p to the nearest lattice point before looking it up.
# Mistake: the rounding lets mirrors that miss by up to half a unit count as found.
import sys


def symmetric(pts):
    n = len(pts)
    c = [sum(p[k] for p in pts) / n for k in range(3)]
    present = set(pts)
    for p in pts:
        if tuple(round(2 * c[k] - p[k]) for k in range(3)) not in present:
            return False
    return True


def main():
    lines = sys.stdin.buffer.read().split(b"\n")
    cases = int(lines[0])
    out = []
    for c in range(1, cases + 1):
        v = [int(t) for t in lines[c].split()]
        pts = [(v[i], v[i + 1], v[i + 2]) for i in range(0, len(v), 3)]
        out.append("YES" if symmetric(pts) else "NO")
    sys.stdout.write("\n".join(out) + "\n")


main()
