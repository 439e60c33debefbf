"""Float64 models the curve tests compare against: the Bézier package for Bézier geometry (a Catmull-Rom
segment is the cubic Bézier B, B + (C - A)/6, C - (D - B)/6, C), exact segment projection for polylines,
dense sampling for nearest points, and Gauss-Legendre sums in float64."""
import numpy as np
import pytest

GL_NODES = np.array([-0.906179786, -0.538469315, 0.0, 0.538469315, 0.906179786], dtype=np.float32).astype(float)
GL_WEIGHTS = np.array([0.236926898, 0.478628695, 0.568888903, 0.478628695, 0.236926898],
                      dtype=np.float32).astype(float)


def f32(v):
    """Values as the curves store them: narrowed to single precision, widened back."""
    return np.asarray(v, dtype=np.float32).astype(float)


def vec(v):
    return np.array([v.x, v.y, v.z]) if hasattr(v, "x") else np.array(v, dtype=float)


def bezier_curve(points):
    # The package has no wheels for every interpreter; only the tests that use it are skipped without it.
    bezier = pytest.importorskip("bezier")
    nodes = np.asfortranarray(f32(points).T)
    return bezier.Curve(nodes, degree=nodes.shape[1] - 1)


def bezier_derivative(points):
    """The hodograph as a Bézier curve of one degree less."""
    p = f32(points)
    return bezier_curve((len(p) - 1) * np.diff(p, axis=0))


def spline_segments(points):
    """The Catmull-Rom segments of a spline as cubic Bézier control points."""
    p = f32(points)
    n = len(p)
    out = []
    for i in range(n - 1):
        a, b, c, d = p[max(i - 1, 0)], p[i], p[i + 1], p[min(i + 2, n - 1)]
        out.append([b, b + (c - a) / 6, c - (d - b) / 6, c])
    return out


def spline_local(n, t):
    """The segment index and local parameter of t on a spline or polyline of n points."""
    u = min(max(t * (n - 1), 0.0), n - 1)
    i = min(int(u), n - 2)
    return i, u - i


def spline_eval(points, t, order=0):
    """Point (order 0), velocity (1) or acceleration (2) of a spline with respect to the whole parameter."""
    n = len(points)
    i, s = spline_local(n, t)
    seg = spline_segments(points)[i]
    curve = bezier_curve(seg)
    for _ in range(order):
        curve = bezier_derivative(curve.nodes.T)
    return curve.evaluate(s).ravel() * (n - 1) ** order


def gauss_legendre_length(speed, x, m):
    """The five-point rule over m sub-intervals of [0, x], all in float64."""
    h = x / m / 2
    total = 0.0
    for i in range(m):
        c = x / m * (i + 0.5)
        total += h * sum(w * speed(c + g * h) for g, w in zip(GL_NODES, GL_WEIGHTS))
    return total


def dense_nearest(evaluate_many, query, samples=200_001):
    """(t, squared distance) of the closest of many evenly spaced curve points."""
    t = np.linspace(0.0, 1.0, samples)
    pts = evaluate_many(t)
    d = np.sum((pts - np.asarray(query, float)) ** 2, axis=1)
    k = int(np.argmin(d))
    return t[k], d[k]


def polyline_nearest(points, query):
    """Exact float64 projection on every segment; the first of equal distances wins."""
    p = f32(points)
    q = np.asarray(query, float)
    best = (0.0, p[0], np.inf)
    for k in range(len(p) - 1):
        d = p[k + 1] - p[k]
        dd = d @ d
        r = 0.0 if dd == 0 else min(max(d @ (q - p[k]) / dd, 0.0), 1.0)
        c = p[k] + r * d
        e = (q - c) @ (q - c)
        if e < best[2]:
            best = ((k + r) / (len(p) - 1), c, e)
    return best
