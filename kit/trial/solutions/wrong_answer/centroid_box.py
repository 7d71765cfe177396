# Wrong answer. Says YES when the centroid of the points is the centre of their
# bounding box (2 * sum == n * (min + max) on each axis, in whole numbers). Mistake:
# that holds for every symmetric set, but also for many sets that are not symmetric.
import sys


def symmetric(pts):
    n = len(pts)
    for k in range(3):
        c = [p[k] for p in pts]
        if 2 * sum(c) != n * (min(c) + max(c)):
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
