"""Members every curve class shares: transforms, bounds, control points, pickling and argument handling."""
import math
import pickle

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from tarnwick import Affine3, CubicBezier, Mat3, Polyline, QuadraticBezier, Quat, Spline, Vec3

from .oracles import f32, vec

RNG = np.random.default_rng(99)
POINTS = {QuadraticBezier: RNG.uniform(-3, 3, (3, 3)), CubicBezier: RNG.uniform(-3, 3, (4, 3)),
          Spline: RNG.uniform(-3, 3, (5, 3)), Polyline: RNG.uniform(-3, 3, (6, 3))}
CLASSES = list(POINTS)


def make(cls, pts):
    pts = [tuple(p) for p in pts]
    return cls(*pts) if cls in (QuadraticBezier, CubicBezier) else cls(pts)


def pts_of(curve):
    return np.array([vec(p) for p in curve.points])


@pytest.mark.parametrize("cls", CLASSES)
def test_points_domain_endpoints_and_bounds(cls):
    pts = POINTS[cls]
    c = make(cls, pts)
    assert pts_of(c).tolist() == f32(pts).tolist() and pts_of(c).tolist() == [vec(p).tolist() for p in
                                                                             c.control_points()]
    assert list(c.__dict__) == ["points"] and c.__dict__["points"] == c.points
    d = c.domain()
    assert (d.min, d.max) == (0, 1)
    start, end = c.endpoints()
    assert start == c.point(0) and end == c.point(1)
    np.testing.assert_allclose(vec(start), f32(pts[0]), atol=1e-6)
    np.testing.assert_allclose(vec(end), f32(pts[-1]), atol=1e-6)
    box = c.aabb()
    lo, hi = f32(pts).min(axis=0), f32(pts).max(axis=0)
    if cls is Spline:
        # the box of the curve, which overshoots its points (tested against derivative roots elsewhere)
        center, half = vec(box.center), np.array(box.half_extents)
        assert np.all(center - half <= lo) and np.all(center + half >= hi)
    else:
        np.testing.assert_allclose(vec(box.center), (lo + hi) / 2, atol=1e-6)
        np.testing.assert_allclose(vec(box.half_extents), (hi - lo) / 2, atol=1e-6)
    assert np.array([vec(a) for a in box.axes]).tolist() == np.eye(3).tolist()
    # extrapolation: only the Bézier curves leave their end points
    outside = c.point(1.5)
    assert (outside == c.point_clamped(1.5)) == (cls in (Spline, Polyline))
    assert c.point_clamped(1.5) == c.point(1)


@pytest.mark.parametrize("cls", CLASSES)
def test_transforms_against_float32_and_scipy(cls):
    pts = POINTS[cls]
    c = make(cls, pts)
    p32 = f32(pts)
    single = p32.astype(np.float32)
    assert pts_of(c.scaled(2.5)).tolist() == (single * np.float32(2.5)).astype(float).tolist()
    assert pts_of(c.translated((1, -2, 0.3))).tolist() == (single + f32([1, -2, 0.3]).astype(np.float32)).astype(
        float).tolist()
    rot = Rotation.from_rotvec([0.3, -0.4, 1.1])
    qx, qy, qz, qw = rot.as_quat()
    expected = rot.apply(p32)
    np.testing.assert_allclose(pts_of(c.rotated_quat(Quat(qx, qy, qz, qw))), expected, atol=2e-6)
    np.testing.assert_allclose(pts_of(c.rotated_mat(Mat3.from_quat(Quat(qx, qy, qz, qw)))), expected, atol=2e-6)
    # a non-unit quaternion enters only through the matrix products: (0, 0, 0, 2) is the identity
    assert pts_of(c.rotated_quat(Quat(0, 0, 0, 2))).tolist() == p32.tolist()
    affine = Affine3.from_scale_rotation_translation(Vec3(1, 2, 0.5), Quat(qx, qy, qz, qw), Vec3(4, -5, 6))
    m = affine.to_numpy()
    np.testing.assert_allclose(pts_of(c.transformed(affine)), p32 @ m[:, :3].T + m[:, 3], atol=1e-5)
    moved = c.translated((1, 1, 1))
    assert type(moved) is cls and moved is not c and pts_of(c).tolist() == p32.tolist()


@pytest.mark.parametrize("cls", CLASSES)
def test_pickle_round_trip_keeps_infinities_and_nan(cls):
    pts = np.array(POINTS[cls])
    pts[0] = (math.inf, math.nan, -0.0)
    c = make(cls, pts)
    back = pickle.loads(pickle.dumps(c))
    assert type(back) is cls
    got, want = pts_of(back), f32(pts)
    assert np.array_equal(got, want, equal_nan=True) and math.copysign(1, got[0, 2]) == -1
    assert repr(back) == repr(c)


@pytest.mark.parametrize("cls", CLASSES)
def test_argument_errors_name_the_parameter(cls, add_note_supported):
    c = make(cls, POINTS[cls])
    for call, name, error in [
        (lambda: c.point(None), "t", TypeError),
        (lambda: c.subcurve(0.1, "x"), "t1", TypeError),
        (lambda: c.nearest(5), "query", AttributeError),
        (lambda: c.rotated_mat([[1, 0, 0], [0, 1, 0], [0, 0, 1]]), "mat", AttributeError),
        (lambda: c.acceleration("0"), "t", TypeError),
    ]:
        with pytest.raises(error) as info:
            call()
        if add_note_supported:
            assert info.value.__notes__ == [f"while processing '{name}'"]
    with pytest.raises(TypeError, match=r"takes 2 positional arguments but 3 were given"):
        c.subcurve(0, 1, 2)
    # lists and NumPy arrays are vectors too
    assert c.nearest(np.array([0.5, 0.5, 0.5])).abs_diff_eq(c.nearest([0.5, 0.5, 0.5]), 0)
