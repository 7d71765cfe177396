# Placeholder wrong answer of the package tests: right about every case, but it answers
# "yes" and "no", which a package that tells case apart rejects.
import sys

lines = sys.stdin.read().split("\n")
for line in lines[1:int(lines[0]) + 1]:
    v = list(map(int, line.split()))
    points = sorted(zip(v[0::3], v[1::3], v[2::3]))
    first, last = points[0], points[-1]
    symmetric = all(
        p[d] + q[d] == first[d] + last[d] for p, q in zip(points, reversed(points)) for d in range(3)
    )
    print("yes" if symmetric else "no")
