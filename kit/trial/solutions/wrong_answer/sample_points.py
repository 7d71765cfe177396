# Wrong answer. Looks for the mirror about the centroid (exactly, as n*p against
# 2*sum - n*p) of the first ten points of the line only, to save time. Mistake: the
# points after the tenth are never checked.
import sys


def symmetric(pts):
    n = len(pts)
    s = [sum(p[k] for p in pts) for k in range(3)]
    scaled = set((n * x, n * y, n * z) for x, y, z in pts)
    for x, y, z in pts[:10]:
        if (2 * s[0] - n * x, 2 * s[1] - n * y, 2 * s[2] - n * z) not in scaled:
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
