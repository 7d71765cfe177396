# Wrong answer. Looks for the mirror about the centroid (exactly, as n*p against
# 2*sum - n*p) of every point, but compares x and y only, as in the plane version of
# the task. Mistake: z is never checked.
import sys


def symmetric(pts):
    n = len(pts)
    sx = sum(p[0] for p in pts)
    sy = sum(p[1] for p in pts)
    scaled = set((n * x, n * y) for x, y, _ in pts)
    for x, y, _ in pts:
        if (2 * sx - n * x, 2 * sy - n * y) not in scaled:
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
