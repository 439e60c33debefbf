"""Per-call cost of shape-pair collision queries against python-fcl.

Run after `pip install '.[bench]'`:  python benchmarks/bench_collision.py [--repeat 7] [--number 100000]

Each row times `a.collides(b)` on prebuilt tarnwick shapes and `fcl.collide(oa, ob, request, result)` on
prebuilt `fcl.CollisionObject`s with one reused request (a result object per call, as the binding needs),
in the same process and run: timeit, best of --repeat runs, no wrapper function around the call. Every
pair is timed in a touching and a separated configuration; both libraries must agree on the answer. The
ratio column is fcl time / tarnwick time, so a value above 1 means tarnwick is faster. fcl has no flat
polygon; the polygon rows compare against an fcl convex prism of negligible thickness.
"""
import argparse
import math
import timeit

import fcl
import numpy as np
from scipy.spatial import ConvexHull

import tarnwick as tw


def fcl_rotation_z_to(direction):
    """The rotation taking local z onto `direction` (fcl's capsules and cylinders lie along local z)."""
    d = np.asarray(direction, float)
    d = d / np.linalg.norm(d)
    z = np.array([0.0, 0.0, 1.0])
    v = np.cross(z, d)
    c = float(z @ d)
    if np.linalg.norm(v) < 1e-12:
        return np.eye(3) if c > 0 else np.diag([1.0, -1.0, -1.0])
    vx = np.array([[0, -v[2], v[1]], [v[2], 0, -v[0]], [-v[1], v[0], 0]])
    return np.eye(3) + vx + vx @ vx * (1 / (1 + c))


def fcl_axis_object(kind, p1, p2, radius):
    p1, p2 = np.asarray(p1, float), np.asarray(p2, float)
    length = float(np.linalg.norm(p2 - p1))
    geom = fcl.Capsule(radius, length) if kind == "capsule" else fcl.Cylinder(radius, length)
    return fcl.CollisionObject(geom, fcl.Transform(fcl_rotation_z_to(p2 - p1), (p1 + p2) / 2))


def fcl_box(center, rotation, half):
    return fcl.CollisionObject(fcl.Box(*(2 * np.asarray(half, float))), fcl.Transform(rotation, np.asarray(center, float)))


def fcl_thin_prism(ring, thickness=2e-4):
    """fcl has no flat polygon: the closest peer is a convex prism of negligible thickness around z = 0."""
    ring = np.asarray(ring, float)
    n = len(ring)
    half = thickness / 2
    verts = np.vstack([np.c_[ring, np.full(n, -half)], np.c_[ring, np.full(n, half)]])
    faces = [n, *range(n - 1, -1, -1), n, *range(n, 2 * n)]
    for i in range(n):
        j = (i + 1) % n
        faces += [4, i, j, n + j, n + i]
    return fcl.CollisionObject(fcl.Convex(verts, n + 2, np.array(faces)), fcl.Transform())


def polytope_and_fcl(points, offset=(0, 0, 0)):
    """A tarnwick ConvexPolytope (hull faces as planes) and an fcl.Convex object of the same point set."""
    pts = np.asarray(points, float) + np.asarray(offset, float)
    hull = ConvexHull(pts)
    planes = [(tuple(e[:3]), -e[3]) for e in np.unique(np.round(hull.equations, 12), axis=0)]
    faces = np.hstack([np.full((len(hull.simplices), 1), 3), hull.simplices]).ravel()
    return (tw.ConvexPolytope(planes, [tuple(v) for v in pts]),
            fcl.CollisionObject(fcl.Convex(pts, len(hull.simplices), faces), fcl.Transform()))


def icosahedron(rotation=np.eye(3)):
    """The twelve vertices of a regular icosahedron with circumradius 1, turned by `rotation`."""
    g = (1 + math.sqrt(5)) / 2
    base = [(0, a, b * g) for a in (-1, 1) for b in (-1, 1)]
    pts = np.array([np.roll(v, k) for v in base for k in range(3)], float)
    return pts / np.linalg.norm(pts[0]) @ rotation.T


def rot_z(angle):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def cuboid(center, rotation, half):
    axes = [tuple(rotation[:, k]) for k in range(3)]
    return tw.Cuboid(center, axes, half)


def pairs():
    """(label, tarnwick a, tarnwick b, fcl a, fcl b) for each pair in a touching and a separated layout."""
    rows = []
    for gap, tag in ((-0.1, "touching"), (0.5, "separated")):
        d = 2.0 + gap
        rows.append((f"sphere-sphere {tag}", tw.Sphere((0, 0, 0), 1.0), tw.Sphere((d, 0, 0), 1.0),
                     fcl.CollisionObject(fcl.Sphere(1.0), fcl.Transform()),
                     fcl.CollisionObject(fcl.Sphere(1.0), fcl.Transform(np.eye(3), [d, 0, 0]))))
        rows.append((f"capsule-capsule {tag}", tw.Capsule((0, 0, 0), (0, 0, 2), 1.0),
                     tw.Capsule((d, -1, 1), (d, 1, 1), 1.0),
                     fcl_axis_object("capsule", (0, 0, 0), (0, 0, 2), 1.0),
                     fcl_axis_object("capsule", (d, -1, 1), (d, 1, 1), 1.0)))
        r1, r2 = rot_z(0.3), rot_z(-0.5)
        # two unit boxes turned about z; their gap along x is measured from the rotated extents
        ext1 = abs(r1[0, 0]) + abs(r1[0, 1])
        ext2 = abs(r2[0, 0]) + abs(r2[0, 1])
        cx = ext1 + ext2 + gap
        rows.append((f"cuboid-cuboid rotated {tag}", cuboid((0, 0, 0), r1, (1, 1, 1)), cuboid((cx, 0, 0), r2, (1, 1, 1)),
                     fcl_box((0, 0, 0), r1, (1, 1, 1)), fcl_box((cx, 0, 0), r2, (1, 1, 1))))
        rows.append((f"capsule-cuboid {tag}", tw.Capsule((0, -1, 0), (0, 1, 0.5), 1.0),
                     cuboid((1 + 1 + gap, 0, 0), np.eye(3), (1, 1, 1)),
                     fcl_axis_object("capsule", (0, -1, 0), (0, 1, 0.5), 1.0),
                     fcl_box((2 + gap, 0, 0), np.eye(3), (1, 1, 1))))
        rows.append((f"cylinder-cylinder {tag}", tw.Cylinder((0, 0, -1), (0, 0, 1), 1.0),
                     tw.Cylinder((d, 0, -1), (d, 0.5, 1), 1.0),
                     fcl_axis_object("cylinder", (0, 0, -1), (0, 0, 1), 1.0),
                     fcl_axis_object("cylinder", (d, 0, -1), (d, 0.5, 1), 1.0)))
    hexagon = [(math.cos(k * math.pi / 3), math.sin(k * math.pi / 3)) for k in range(6)]
    for h, tag in ((0.4, "touching"), (1.0, "separated")):
        rows.append((f"polygon-capsule {tag}", tw.ConvexPolygon((0, 0, 0), (0, 0, 1), hexagon),
                     tw.Capsule((-1, 0, h), (1, 0.5, h), 0.5), fcl_thin_prism(hexagon),
                     fcl_axis_object("capsule", (-1, 0, h), (1, 0.5, h), 0.5)))
    # 12-vertex polytopes (20 faces); the gaps are measured along x between the vertex extents
    # the second copy is turned about z and then has its axes cycled, so no face pairs up with the first
    ico1, ico2 = icosahedron(rot_z(0.3)), icosahedron(rot_z(-0.5) @ rot_z(0.2).T[[2, 0, 1]])
    for gap, tag in ((-0.1, "touching"), (0.5, "separated")):
        cx = ico1[:, 0].max() - ico2[:, 0].min() + gap
        (pa, fa), (pb, fb) = polytope_and_fcl(ico1), polytope_and_fcl(ico2, (cx, 0, 0))
        rows.append((f"polytope-polytope {tag}", pa, pb, fa, fb))
        sx = ico1[:, 0].max() + 0.5 + gap
        rows.append((f"polytope-sphere {tag}", pa, tw.Sphere((sx, 0, 0), 0.5), fa,
                     fcl.CollisionObject(fcl.Sphere(0.5), fcl.Transform(np.eye(3), [sx, 0, 0]))))
    rows.sort(key=lambda r: r[0])
    return rows


def best(stmt, names, repeat, number):
    return min(timeit.repeat(stmt, globals=names, repeat=repeat, number=number)) / number * 1e9


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--number", type=int, default=100_000)
    args = parser.parse_args()
    request = fcl.CollisionRequest()
    print(f"{'pair':<34} {'tarnwick ns':>12} {'fcl ns':>10} {'ratio':>8}  result")
    for label, a, b, fa, fb in pairs():
        ours = a.collides(b)
        theirs = fcl.collide(fa, fb, request, fcl.CollisionResult()) > 0
        names = dict(a=a, b=b, fa=fa, fb=fb, fcl=fcl, request=request, CollisionResult=fcl.CollisionResult)
        t_ours = best("a.collides(b)", names, args.repeat, args.number)
        t_fcl = best("fcl.collide(fa, fb, request, CollisionResult())", names, args.repeat, args.number // 4)
        agree = "agree" if ours == theirs else f"DISAGREE (fcl says {theirs})"
        print(f"{label:<34} {t_ours:12.1f} {t_fcl:10.1f} {t_fcl / t_ours:8.1f}  {ours} ({agree})")
    # sweeps have no fcl counterpart: tarnwick's cost per call alone
    print(f"\n{'stretch (per call)':<34} {'tarnwick ns':>12}")
    for label, stmt, names in [
        ("Capsule.stretch along its axis", "c.stretch(t)", dict(c=tw.Capsule((0, 0, 0), (0, 0, 2), 0.5), t=(0, 0, 1))),
        ("Capsule.stretch sideways", "c.stretch(t)", dict(c=tw.Capsule((0, 0, 0), (0, 0, 2), 0.5), t=(1, 2, 0))),
    ]:
        print(f"{label:<34} {best(stmt, names, args.repeat, args.number // 4):12.1f}")


if __name__ == "__main__":
    main()
