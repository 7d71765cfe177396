# Wrong answer. Takes the doubled centre from the lexicographically least and greatest
# points, files each point's z under its (x, y) in a dictionary, and asks for every
# point whether the mirror's (x, y) is filed with the mirror's z. Mistake: two points
# that share x and y share a slot, the later one's z replacing the earlier one's.
import sys


def symmetric(pts):
    lo, hi = min(pts), max(pts)
    d = (lo[0] + hi[0], lo[1] + hi[1], lo[2] + hi[2])
    z_at = {}
    for x, y, z in pts:
        z_at[(x, y)] = z
    for x, y, z in pts:
        if z_at.get((d[0] - x, d[1] - y)) != d[2] - z:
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
