# Accepted. The centre of a symmetric set is the centre of its bounding box, so the
# doubled centre is min + max on each axis; the set is symmetric when the mirror
# D - p of every point p is in the set (a hash set of tuples). Whole numbers only.
import sys


def symmetric(pts):
    d = tuple(min(p[k] for p in pts) + max(p[k] for p in pts) for k in range(3))
    present = set(pts)
    for x, y, z in pts:
        if (d[0] - x, d[1] - y, d[2] - z) not in present:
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
