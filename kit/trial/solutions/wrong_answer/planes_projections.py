# Wrong answer. Projects the points onto the three coordinate planes (xy, yz, zx) and
# asks whether each projection is symmetric about the centroid's projection (exactly, as
# n*p against 2*sum - n*p, counting repeated projections). Mistake: three symmetric
# shadows do not make a symmetric solid.
import sys
from collections import Counter


def symmetric(pts):
    n = len(pts)
    s = [sum(p[k] for p in pts) for k in range(3)]
    for a, b in ((0, 1), (1, 2), (2, 0)):
        shadow = Counter((n * p[a], n * p[b]) for p in pts)
        mirror = Counter((2 * s[a] - n * p[a], 2 * s[b] - n * p[b]) for p in pts)
        if shadow != mirror:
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
