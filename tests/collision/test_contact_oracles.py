"""No missed contact between the primitives, at every scale, in both argument orders.

Random placements (fixed seeds) at scales 1e-3, 1 and 1e3, with axis-aligned and degenerate shapes mixed
in, are judged against float64 distances of the stored single-precision shapes (tests/collision/
exact_distance.py) and, at unit scale, against python-fcl. A pair must collide when the shapes overlap by
more than a single-precision margin, must not when they are apart by more than it, and must answer the
same in both orders. The two pairs judged as if the cylinder's caps were rounded (cylinder-cuboid,
cylinder-cylinder) are held to the rounded shape instead: never below it, never beyond it.
"""
import math

import numpy as np
import pytest
from scipy.spatial import ConvexHull
from scipy.spatial.transform import Rotation

from tarnwick import (Capsule, ConvexPolytope, Cuboid, Cylinder, Line, LineSegment, Plane, Pointcloud, Ray,
                      Sphere)

from .exact_distance import (linelike_distance, point_box_distance, point_cylinder_distance,
                             point_segment_distance, segment_box_distance, segment_cylinder_distance, segment_segment_distance)

SCALES = (1e-3, 1.0, 1e3)
# Relative to the scale of a case: a few hundred single-precision roundings of its coordinates.
MARGIN = 2e-5


def both(a, b):
    ab, ba = a.collides(b), b.collides(a)
    assert ab == ba, ("order dependent", a, b)
    return ab


EPS32 = 2.0 ** -23


def ends(s, short_is_point=True):
    """The axis of a capsule, cylinder or segment. By the library-wide rule an axis shorter than
    sqrt(2^-23) is the point p1 (a cylinder that short is the ball of its radius); the tests that sample
    or clip the axis itself use it as it is (`short_is_point=False`)."""
    p1, p2 = np.array(s.p1), np.array(s.p2)
    d = np.float32(p2 - p1)
    return (p1, p1) if short_is_point and float(np.dot(d, d)) <= EPS32 else (p1, p2)


def box_parts(b):
    return np.array(b.center), np.array(b.axes), np.array(b.half_extents)


def judge(got, gap, margin, case, clear_gap=None):
    """`gap` is the float64 distance minus the reach: below -margin a contact, above margin none. Where a
    short axis may be judged as its point or as itself, `gap` is the point's and `clear_gap` the axis's."""
    clear_gap = gap if clear_gap is None else clear_gap
    if gap < -margin:
        assert got, ("missed contact", gap, case)
        return "deep"
    if clear_gap > margin:
        assert not got, ("false contact", clear_gap, case)
        return "clear"
    return "near"


# ---- random shapes ---------------------------------------------------------------------------------------


def rotation(rng):
    if rng.random() < 0.25:
        return np.eye(3)  # axis-aligned boxes and axes along x, y, z
    return Rotation.random(random_state=rng).as_matrix()


def random_axis(rng, scale, kind, spread=1.0):
    p1 = rng.uniform(-spread, spread, 3) * scale
    pick = rng.random()
    if pick < 0.1:
        d = np.zeros(3)  # zero length
    elif pick < 0.3:
        d = np.zeros(3)
        d[rng.integers(3)] = rng.uniform(-1.6, 1.6)  # along a coordinate axis (z-aligned fast paths)
    else:
        d = rotation(rng)[:, 0] * rng.uniform(0.2, 1.6)
    radius = 0.0 if rng.random() < 0.1 else rng.uniform(0.02, 0.6)
    return kind(p1, p1 + d * scale, radius * scale)


def random_box(rng, scale, spread=1.0):
    r = rotation(rng)
    h = rng.uniform(0.02, 0.8, 3)
    if rng.random() < 0.1:
        h[rng.integers(3)] = 0.0  # a flat box
    return Cuboid(rng.uniform(-spread, spread, 3) * scale, [tuple(r[k]) for k in range(3)], tuple(h * scale))


def polytope(points):
    hull = ConvexHull(points)
    planes = [(tuple(e[:3]), -e[3]) for e in hull.equations]
    return ConvexPolytope(planes, [tuple(p) for p in points[hull.vertices]])


def cases(seed, count, make_a, make_b):
    rng = np.random.default_rng(seed)
    for i in range(count):
        scale = SCALES[i % len(SCALES)]
        yield scale, make_a(rng, scale), make_b(rng, scale)


def capsule(rng, scale):
    return random_axis(rng, scale, Capsule)


def cylinder(rng, scale):
    return random_axis(rng, scale, Cylinder)


def box(rng, scale):
    return random_box(rng, scale)


# ---- pairs with a capsule or cylinder --------------------------------------------------------------------


def assert_spread(counts):
    # the random placements must exercise both sides of contact
    assert counts["deep"] > 40 and counts["clear"] > 40, counts


def test_capsule_cuboid_is_exact():
    counts = {"deep": 0, "clear": 0, "near": 0}
    for scale, cap, b in cases(161, 600, capsule, box):
        dist = segment_box_distance(*ends(cap, False), *box_parts(b))
        counts[judge(both(cap, b), dist - cap.radius, MARGIN * scale, (cap, b))] += 1
    assert_spread(counts)


def test_capsule_cylinder_is_exact():
    counts = {"deep": 0, "clear": 0, "near": 0}
    for scale, cap, cyl in cases(162, 450, capsule, cylinder):
        p1, p2 = ends(cyl)
        dist = segment_cylinder_distance(*ends(cap), p1, p2, cyl.radius)
        raw = segment_cylinder_distance(*ends(cap, False), p1, p2, cyl.radius)
        counts[judge(both(cap, cyl), dist - cap.radius, MARGIN * scale, (cap, cyl), raw - cap.radius)] += 1
    assert_spread(counts)


def test_cylinder_cuboid_answers_for_the_rounded_cylinder():
    counts = {"deep": 0, "clear": 0, "near": 0}
    for scale, cyl, b in cases(163, 450, cylinder, box):
        rounded = segment_box_distance(*ends(cyl, False), *box_parts(b)) - cyl.radius
        counts[judge(both(cyl, b), rounded, MARGIN * scale, (cyl, b))] += 1
    assert_spread(counts)


def test_same_kind_pairs_are_exact_and_symmetric():
    counts = {"deep": 0, "clear": 0, "near": 0}
    for kind, seed in ((capsule, 221), (cylinder, 222)):
        for scale, a, b in cases(seed, 450, kind, kind):
            # two cylinders are judged as the capsules around their axes, which hold them
            gap = segment_segment_distance(*ends(a), *ends(b)) - (a.radius + b.radius)
            clear = gap
            if kind is cylinder:  # the sample points run along each axis as it is
                clear = min(segment_segment_distance(*ends(a, False), *ends(b)),
                            segment_segment_distance(*ends(a), *ends(b, False))) - (a.radius + b.radius)
            counts[judge(both(a, b), gap, MARGIN * scale, (a, b), clear)] += 1
    assert_spread(counts)


def test_nearly_parallel_and_crossing_axes_at_every_scale():
    """The parallel decisions of the segment distances are about angles, not sizes."""
    rng = np.random.default_rng(223)
    counts = {"deep": 0, "clear": 0, "near": 0}
    for i in range(300):
        scale = SCALES[i % 3]
        u = Rotation.random(random_state=rng).as_matrix()[:, 0]
        tilt = 10.0 ** rng.uniform(-6, 0)
        w = Rotation.random(random_state=rng).as_matrix()[:, 0]
        v = u + tilt * np.cross(u, w)
        c1 = rng.uniform(-1, 1, 3) * scale
        c2 = c1 + rng.uniform(-0.3, 0.3, 3) * scale
        la, lb = rng.uniform(0.5, 5) * scale, rng.uniform(0.5, 5) * scale
        kind = (Capsule, Cylinder)[i % 2]
        a = kind(c1 - u * la / 2, c1 + u * la / 2, rng.uniform(0.01, 0.2) * scale)
        b = kind(c2 - v * lb / 2, c2 + v * lb / 2, rng.uniform(0.01, 0.2) * scale)
        gap = segment_segment_distance(*ends(a), *ends(b)) - (a.radius + b.radius)
        counts[judge(both(a, b), gap, MARGIN * 5 * scale, (a, b))] += 1
        seg = LineSegment(*ends(b))
        gap = segment_segment_distance(*ends(a), *ends(b)) - a.radius
        if kind is Capsule:
            counts[judge(both(a, seg), gap, MARGIN * 5 * scale, (a, seg))] += 1
    assert_spread(counts)


# ---- lines, rays and segments ----------------------------------------------------------------------------

LINE_KINDS = (("line", -math.inf, math.inf), ("ray", 0.0, math.inf), ("segment", 0.0, 1.0))


def random_line_like(rng, scale, which):
    o = rng.uniform(-1.2, 1.2, 3) * scale
    d = rotation(rng)[:, 0] * rng.uniform(0.3, 2.0) * scale
    if rng.random() < 0.5:  # aimed through the middle, where the other shapes are
        d = (rng.uniform(-0.5, 0.5, 3) * scale - o) * rng.uniform(0.5, 2.0)
    if which == "line":
        # the length of a line's direction is no part of it
        d = d / scale * 10.0 ** rng.uniform(-4, 1)
        return Line(o, d), o, d
    if which == "ray":
        d = d / scale * 10.0 ** rng.uniform(-4, 1)
        return Ray(o, d), o, d
    s = LineSegment(o, o + d)
    return s, np.array(s.p1), np.array(s.p2) - np.array(s.p1)


@pytest.mark.parametrize("which,tmin,tmax", LINE_KINDS)
def test_line_likes_against_capsules_boxes_and_cylinders(which, tmin, tmax):
    rng = np.random.default_rng({"line": 31, "ray": 32, "segment": 33}[which])
    counts = {"deep": 0, "clear": 0, "near": 0}
    for i in range(150):
        scale = SCALES[i % 3]
        ll, o, v = random_line_like(rng, scale, which)
        if which == "segment" and float(np.float32(v) @ np.float32(v)) <= EPS32:
            continue  # a point by the short-axis rule
        if which != "segment":
            o, v = np.array(ll.origin), np.array(ll.dir)
        m = MARGIN * scale
        reach = 4 * scale
        cap = capsule(rng, scale)
        a, b = ends(cap)
        dist = linelike_distance(o, v, tmin, tmax, lambda q: point_segment_distance(q, a, b), a, reach)
        counts[judge(both(ll, cap), dist - cap.radius, m, (ll, cap))] += 1
        bx = box(rng, scale)
        c, axes, h = box_parts(bx)
        inner = linelike_distance(o, v, tmin, tmax, lambda q: point_box_distance(q, c, axes, h - m), c, reach)
        outer = linelike_distance(o, v, tmin, tmax, lambda q: point_box_distance(q, c, axes, h), c, reach)
        got = both(ll, bx)
        if inner == 0.0 and min(h) > m:
            assert got, ("missed contact", ll, bx)
            counts["deep"] += 1
        elif outer > m:
            assert not got, ("false contact", ll, bx)
            counts["clear"] += 1
        cyl = cylinder(rng, scale)
        p1, p2 = ends(cyl)
        length = float(np.linalg.norm(p2 - p1))
        if length > 1e-3 * scale and cyl.radius > 2 * m:
            u = (p2 - p1) / length
            q1, q2 = p1 + m * u, p2 - m * u
            inner = linelike_distance(o, v, tmin, tmax, lambda q: point_cylinder_distance(q, q1, q2, cyl.radius - m),
                                      p1, reach)
            outer = linelike_distance(o, v, tmin, tmax, lambda q: point_cylinder_distance(q, p1, p2, cyl.radius),
                                      p1, reach)
            got = both(ll, cyl)
            if inner == 0.0:
                assert got, ("missed contact", ll, cyl)
                counts["deep"] += 1
            elif outer > m:
                assert not got, ("false contact", ll, cyl)
                counts["clear"] += 1
    assert counts["deep"] > 20 and counts["clear"] > 40, counts


# ---- zero radius -----------------------------------------------------------------------------------------


def zero_radius_partners(rng, scale):
    c = rng.uniform(-0.5, 0.5, 3) * scale
    pts = c + rng.normal(size=(12, 3)) * 0.4 * scale
    n = Rotation.random(random_state=rng).as_matrix()[:, 0]
    return [
        Sphere(c, rng.uniform(0.1, 0.6) * scale),
        capsule(rng, scale),
        box(rng, scale),
        cylinder(rng, scale),
        polytope(pts),
        Plane(n, float(n @ c)),
        Pointcloud.from_list([tuple(p) for p in pts], 0.05 * scale),
    ]


# pairs that judge a cylinder as if its caps were rounded, and the face-plane test of polytopes, may
# report more than the segment alone touches; every other answer is the segment's
OVER_REPORTING = {(Cylinder, Cylinder), (Cylinder, Cuboid), (Capsule, ConvexPolytope), (Cylinder, ConvexPolytope)}


def test_zero_radius_capsules_and_cylinders_answer_as_their_segment():
    rng = np.random.default_rng(24)
    hits = 0
    for i in range(150):
        scale = SCALES[i % 3]
        p1 = rng.uniform(-1.5, 1.5, 3) * scale
        p2 = p1 + rotation(rng)[:, 0] * rng.uniform(0.5, 3) * scale
        seg = LineSegment(p1, p2)
        for other in zero_radius_partners(rng, scale):
            if isinstance(other, (Capsule, Cylinder)) and other.radius == 0:
                continue
            want = seg.collides(other)
            for thin in (Capsule(p1, p2, 0.0), Cylinder(p1, p2, 0.0)):
                got = thin.collides(other) if isinstance(other, Pointcloud) else both(thin, other)
                if (type(thin), type(other)) in OVER_REPORTING:
                    assert got or not want, (thin, other)
                else:
                    assert got is want, (thin, other)
            hits += want
    assert hits > 50


# ---- python-fcl as a second opinion ----------------------------------------------------------------------


def fcl_axis(fcl, s, kind):
    p1, p2 = ends(s)
    d = p2 - p1
    length = float(np.linalg.norm(d))
    n = d / length
    helper = np.array([1.0, 0, 0]) if abs(n[0]) < 0.9 else np.array([0, 1.0, 0])
    x = np.cross(helper, n)
    x /= np.linalg.norm(x)
    geom = fcl.Capsule(s.radius, length) if kind == "capsule" else fcl.Cylinder(s.radius, length)
    return fcl.CollisionObject(geom, fcl.Transform(np.column_stack([x, np.cross(n, x), n]), (p1 + p2) / 2))


def fcl_box(fcl, b):
    return fcl.CollisionObject(fcl.Box(*(2 * np.array(b.half_extents))),
                               fcl.Transform(np.array(b.axes).T, np.array(b.center)))


def test_python_fcl_contacts_are_found():
    """Whatever fcl calls a contact (with the shapes shrunk by a margin, so its own tolerance does not
    count) is one here too: capsule and cylinder against boxes, capsule against cylinder."""
    fcl = pytest.importorskip("fcl")
    rng = np.random.default_rng(25)
    request = fcl.CollisionRequest()
    found = 0
    for _ in range(300):
        cap, cyl, bx = capsule(rng, 1.0), cylinder(rng, 1.0), box(rng, 1.0)
        if min(cap.radius, cyl.radius, min(bx.half_extents)) < 0.02 or min(cap.length(), cyl.length()) < 0.05:
            continue
        m = 1e-3
        small = Cuboid(bx.center, bx.axes, tuple(np.array(bx.half_extents) - m))
        thin_cap = Capsule(cap.p1, cap.p2, cap.radius - m)
        thin_cyl = Cylinder(cyl.p1, cyl.p2, cyl.radius - m)
        for a, b, fa, fb in ((cap, bx, fcl_axis(fcl, thin_cap, "capsule"), fcl_box(fcl, small)),
                             (cyl, bx, fcl_axis(fcl, thin_cyl, "cylinder"), fcl_box(fcl, small)),
                             (cap, cyl, fcl_axis(fcl, thin_cap, "capsule"), fcl_axis(fcl, thin_cyl, "cylinder"))):
            if fcl.collide(fa, fb, request, fcl.CollisionResult()) > 0:
                assert both(a, b), ("fcl contact missed", a, b)
                found += 1
    assert found > 50


# ---- the reported cases ----------------------------------------------------------------------------------

MM_CAPSULES = (
    Capsule((-0.0008678792510181665, 0.0014834823086857796, -0.0009860737482085824),
            (-0.0008678792510181665, 0.0014834823086857796, 0.0014156439574435353), 0.0007485606474801898),
    Capsule((-0.001264900784008205, 0.0012764852726832032, 0.0011736830929294229),
            (-0.0024475243408232927, 0.0012764852726832032, -0.0006940467283129692), 0.000637149962130934),
)


@pytest.mark.parametrize("a,b", [
    # a point lies inside both: the deepest axis point is between two candidate parameters
    (Cuboid((0.0888284, 0.0174888, 0.3983799), [(0.459575, -0.626275, -0.629739),
                                                 (-0.824565, -0.037434, -0.564528),
                                                 (0.329976, 0.778703, -0.533607)], (0.06, 0.05, 0.015)),
     Capsule((0, 0, 0), (0, 0, 1.6), 0.05)),
    # zero radius through a box, 0.40 deep, as its segment does
    (Capsule((-0.3, 2.9, -1.4), (-1.0, -2.5, 2.6), 0.0), Cuboid.from_aabb((-1, -1, -1), (1, 1, 1))),
    (Cylinder((-0.3, 2.9, -1.4), (-1.0, -2.5, 2.6), 0.0), Cuboid.from_aabb((-1, -1, -1), (1, 1, 1))),
    # millimetre capsules overlapping deeply, and the same as cylinders
    MM_CAPSULES,
    tuple(Cylinder(c.p1, c.p2, c.radius) for c in MM_CAPSULES),
    # two crossing capsules of length 0.015 and radius 0.0015 with axes 0.0019 apart
    (Capsule((-0.0075, 0, 0), (0.0075, 0, 0), 0.0015), Capsule((0, -0.0075, 0.0019), (0, 0.0075, 0.0019), 0.0015)),
    # a line with a millimetre direction through a millimetre capsule
    (Line((0, 0, 0), (0.001, 0, 0)), Capsule((0.005, -0.0005, 0), (0.005, 0.0005, 0), 0.0001)),
    (Ray((0, 0, 0), (0.001, 0, 0)), Capsule((0.005, -0.0005, 0), (0.005, 0.0005, 0), 0.0001)),
    # lines given by a short direction still cross a plane they are not parallel to
    (Line((0, 0, 5), (1e-4, 0, 1e-4)), Plane((0, 0, 1), 0.0)),
    (Ray((0, 0, 5), (0, 0, -1e-4)), Plane((0, 0, 1), 0.0)),
    # a millimetre segment crossing a cylinder's side steeply
    (LineSegment((-0.0004, 0.0001, 0.0005), (0.0004, 0.0003, 0.0005)), Cylinder((0, 0, 0), (0, 0, 0.001), 0.0002)),
])
def test_reported_contacts_are_found(a, b):
    assert both(a, b)


@pytest.mark.parametrize("a,b", [
    # a ray with a tiny direction starting 64.8 from a cylinder's axis, within its radius, but far beyond a
    # cap and drifting away sideways: the fixed parallel epsilon once called it parallel to the axis
    (Ray((402.8641, -454.9991, 878.7611), (-0.00020353567, 0.00020633574, -0.00011755377)),
     Cylinder((-477.28116, -400.71753, 914.1328), (-1640.8346, -400.71753, 914.1328), 193.45172)),
    (Ray((0, 0, 5), (0, 0, 1e-4)), Plane((0, 0, 1), 0.0)),  # heading out of the half-space
    (Line((0, 0, 5), (1, 0, 0)), Plane((0, 0, 1), 0.0)),  # parallel, outside
])
def test_no_contact_where_there_is_none(a, b):
    assert not both(a, b)


def test_post_pierced_by_a_box_corner_between_the_samples():
    # a post (cylinder) and a capsule whose axis passes it between the sample points, 0.4 mm deep
    post = Cylinder((0, 0, 0), (0, 0, 2.0), 0.05)
    cap = Capsule((0.0496 + 0.05, -1.0, 0.3), (0.0496 + 0.05, 1.0, 1.9), 0.05)
    dist = segment_cylinder_distance(*ends(cap), *ends(post), post.radius)
    assert dist - cap.radius < -3e-4
    assert both(cap, post)
