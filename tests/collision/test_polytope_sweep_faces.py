"""ConvexPolytope.stretch, face by face and bit by bit, against a plain single-precision statement of the sweep.

The native sweep reads only the faces a candidate side face can repeat; the reference below reads every face
and every swept corner for every candidate, in float32 with the same operation order, so any face the
native filing misses (or wrongly finds) shows up as a different plane list.
"""
import math

import numpy as np
import pytest
from scipy.spatial import ConvexHull

import tarnwick as tw

F = np.float32
SAME_DIRECTION, FLAT, PARALLEL = F(0.9999), F(1e-6), F(1e-10)


def dot(a, b):
    return (a[..., 0] * b[..., 0] + a[..., 1] * b[..., 1]) + a[..., 2] * b[..., 2]


def cross(a, b):
    return np.array([a[1] * b[2] - b[1] * a[2], a[2] * b[0] - b[2] * a[0], a[0] * b[1] - b[0] * a[1]], F)


def first_extreme(values, pick):
    """The running extreme of a strict-comparison scan: NaN skipped, the first of equal values kept."""
    finite = values[~np.isnan(values)]
    if finite.size == 0:
        return None
    return finite[np.flatnonzero(finite == pick(finite))[0]]


def reference_stretch(normals, offsets, vertices, t):
    with np.errstate(all="ignore"):
        swept = np.empty((2 * len(vertices), 3), F)
        swept[0::2], swept[1::2] = vertices, vertices + t
        along = dot(normals, t)
        out_n = list(normals)
        out_d = list(offsets + np.fmax(along, F(0)))
        for i in range(len(normals)):
            for j in range(i + 1, len(normals)):
                if along[i] * along[j] >= 0:
                    continue
                e = cross(normals[i], normals[j])
                if dot(e, e) < PARALLEL:
                    continue
                m = cross(e, t)
                m2 = dot(m, m)
                if m2 < PARALLEL:
                    continue
                u = m / np.sqrt(m2)
                for n in (u, -u):
                    values = dot(swept, n)
                    hi = first_extreme(values, np.max)
                    lo = first_extreme(values, np.min)
                    hi = F(-np.inf) if hi is None else hi
                    lo = F(np.inf) if lo is None else lo
                    if abs(hi - lo) <= FLAT or np.any(dot(np.array(out_n, F), n) > SAME_DIRECTION):
                        continue
                    out_n.append(n)
                    out_d.append(hi)
    return np.array(out_n, F).reshape(-1, 3), np.array(out_d, F)


def hull_polytope(count, seed):
    rng = np.random.default_rng(seed)
    points = rng.normal(size=(count, 3))
    points /= np.linalg.norm(points, axis=1)[:, None]
    eq = ConvexHull(points).equations
    return eq[:, :3].astype(F), (-eq[:, 3]).astype(F), points.astype(F)


def check(normals, offsets, vertices, t):
    poly = tw.ConvexPolytope([(n.tolist(), float(d)) for n, d in zip(normals, offsets)], vertices.tolist())
    (got,) = poly.stretch(t)
    want_n, want_d = reference_stretch(normals, offsets, vertices, np.array(t, F))
    got_n = np.array([n for n, _ in got.planes], F).reshape(-1, 3)
    got_d = np.array([d for _, d in got.planes], F)
    assert got_n.shape == want_n.shape
    assert np.array_equal(got_n.view(np.uint32), want_n.view(np.uint32))
    assert np.array_equal(got_d.view(np.uint32), want_d.view(np.uint32))
    return len(got_n) - len(normals)


def scaled_normals(normals, offsets, seed):
    lengths = np.random.default_rng(seed).choice([0.5, 0.99985, 1.00005, 1.0002, 2.0, 30.0, 1e31], len(normals))
    return (normals * lengths[:, None]).astype(F), (offsets * lengths).astype(F)


# n points on a sphere give 2n - 4 faces; 42 and more give enough for the native sweep to file the faces
# rather than scan them.
CASES = {
    "unit normals": lambda: (*hull_polytope(42, 1), (0.7, -0.4, 1.3)),
    "along an axis": lambda: (*hull_polytope(42, 2), (0.0, 0.0, 2.0)),
    "normals of many lengths": lambda: (*scaled_normals(*hull_polytope(42, 3)[:2], 4), hull_polytope(42, 3)[2],
                                        (1.0, 2.0, -0.5)),
    "duplicated faces": lambda: (lambda n, d, v: (np.concatenate([n, n]), np.concatenate([d, d]), v, (0.3, 1, 0)))(
        *hull_polytope(30, 5)),
    "flat corners": lambda: (lambda n, d, v: (n, d, v * F([1, 1, 0]), (0.2, 0.1, 0.9)))(*hull_polytope(42, 6)),
    "no corners": lambda: (lambda n, d, v: (n, d, v[:0], (1.0, 0.5, 0.25)))(*hull_polytope(42, 7)),
    "NaN translation": lambda: (*hull_polytope(20, 8), (math.nan, 0.0, 1.0)),
    "huge translation": lambda: (*hull_polytope(42, 9), (1e30, -1e30, 3e29)),
}


@pytest.mark.parametrize("case", list(CASES))
def test_stretch_matches_a_scan_of_every_face(case):
    normals, offsets, vertices, t = CASES[case]()
    added = check(normals, offsets, vertices, t)
    if case == "unit normals":
        assert added > 10  # the side faces really are there to be found
