# Wrong answer. Computes each point's squared distance to the centroid (exactly, as
# |n*p - sum|^2) and says YES when every non-zero distance occurs an even number of
# times and zero at most once. Mistake: equal distances need not come from mirrored
# points (four corners of a tetrahedron pass).
import sys
from collections import Counter


def symmetric(pts):
    n = len(pts)
    s = [sum(p[k] for p in pts) for k in range(3)]
    counts = Counter(sum((n * p[k] - s[k]) ** 2 for k in range(3)) for p in pts)
    for d, m in counts.items():
        if (d == 0 and m > 1) or (d != 0 and m % 2 != 0):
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
