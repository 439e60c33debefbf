"""Pictures of tarnwick scenes: `plot(obj_or_list, ax=None, **style)` draws shapes, colliders (their members),
point clouds (subsampled), sphere sets and curves into a 3-D matplotlib axes and returns it.

Needs matplotlib (`pip install 'tarnwick[plot]'`). `style` goes to matplotlib (`color`, `alpha`, ...); every
object of a list gets the next colour of the axes' colour cycle unless `color` is given. Unbounded shapes
(planes, lines, rays) are drawn `extent` long around the point nearest the origin (or from a ray's origin).
"""
from __future__ import annotations

import pickle
from typing import TYPE_CHECKING, Any, Iterable, Union

import numpy as np
import numpy.typing as npt

import tarnwick as tw

if TYPE_CHECKING:
    from mpl_toolkits.mplot3d.axes3d import Axes3D as _Axes3D

Array = npt.NDArray[np.float64]
_CURVES = (tw.QuadraticBezier, tw.CubicBezier, tw.Polyline, tw.Spline)
_DRAWABLE = (tw.Sphere, tw.Capsule, tw.Cuboid, tw.Cylinder, tw.ConvexPolytope, tw.ConvexPolygon, tw.Line, tw.Ray,
             tw.LineSegment, tw.Plane, tw.Pointcloud, tw.SphereCollection, tw.Collider, *_CURVES)
Drawable = Union[
    tw.Sphere, tw.Capsule, tw.Cuboid, tw.Cylinder, tw.ConvexPolytope, tw.ConvexPolygon, tw.Line, tw.Ray,
    tw.LineSegment, tw.Plane, tw.Pointcloud, tw.SphereCollection, tw.Collider, tw.QuadraticBezier,
    tw.CubicBezier, tw.Polyline, tw.Spline,
]


def plot(objs: Drawable | Iterable[Drawable], ax: _Axes3D | None = None, *, extent: float = 1.0,
         max_points: int = 5000, resolution: int = 16, **style: Any) -> _Axes3D:
    """Draw one object or a list of them; returns the 3-D axes (a new figure's when `ax` is None)."""
    try:
        import matplotlib.pyplot as plt
    except ImportError as missing:
        raise ImportError("tarnwick.plot needs matplotlib: pip install 'tarnwick[plot]'") from missing
    if ax is None:
        ax = plt.figure().add_subplot(projection="3d")
    items: list[object] = [objs] if isinstance(objs, _DRAWABLE) else list(objs)
    cycle = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    drawn = len(ax.collections) + len(ax.lines)
    for i, obj in enumerate(items):
        color = style.get("color") or cycle[(drawn + i) % len(cycle)]
        _draw(ax, obj, dict(style, color=color), extent, max_points, resolution)
    ax.set_box_aspect((1, 1, 1))
    return ax


def _draw(ax: _Axes3D, obj: object, style: dict[str, Any], extent: float, max_points: int, res: int) -> None:
    if isinstance(obj, tw.Collider):
        members: list[object] = [obj.spheres()]
        for group in (obj.capsules(), obj.cuboids(), obj.cylinders(), obj.planes(), obj.polygons(),
                      obj.polytopes(), obj.lines(), obj.rays(), obj.segments(), obj.pointclouds()):
            members.extend(group)
        for member in members:
            _draw(ax, member, style, extent, max_points, res)
    elif isinstance(obj, tw.SphereCollection):
        for i in range(obj.len()):
            _draw(ax, obj.get(i), style, extent, max_points, res)
    elif isinstance(obj, tw.Sphere):
        _tube(ax, _vec(obj.center), _vec(obj.center), obj.radius, "capsule", style, res)  # a zero-length capsule
    elif isinstance(obj, (tw.Capsule, tw.Cylinder)):
        kind = "capsule" if isinstance(obj, tw.Capsule) else "cylinder"
        _tube(ax, _vec(obj.p1), _vec(obj.p2), obj.radius, kind, style, res)
    elif isinstance(obj, tw.Cuboid):
        c = np.array([_vec(p) for p in obj.corners()])  # ordered by the signs (x, y, z) along the axes, z fastest
        quads = [[0, 1, 3, 2], [4, 5, 7, 6], [0, 1, 5, 4], [2, 3, 7, 6], [0, 2, 6, 4], [1, 3, 7, 5]]
        _faces(ax, [c[q] for q in quads], style)
    elif isinstance(obj, tw.ConvexPolytope):
        v = np.array(obj.vertices, dtype=float)
        faces: list[Array] = []
        for normal, d in obj.planes:
            on = v[np.abs(v @ np.asarray(normal) - d) <= 1e-4 * (1 + abs(d))]
            if len(on) >= 3:
                faces.append(_ordered(on, np.asarray(normal, dtype=float)))
        _faces(ax, faces, style)
    elif isinstance(obj, tw.ConvexPolygon):
        uv = np.array(obj.vertices_2d, dtype=float)
        corners = _vec(obj.center) + uv[:, :1] * _vec(obj.u_axis) + uv[:, 1:] * _vec(obj.v_axis)
        _faces(ax, [corners], style)
    elif isinstance(obj, tw.Plane):
        n = _vec(obj.normal)
        u, v = (_vec(a) for a in obj.normal.normalize().any_orthonormal_pair())
        center = n * obj.d / (n @ n)
        s = extent / 2
        _faces(ax, [center + np.array([-u - v, u - v, u + v, v - u]) * s], dict(style, alpha=style.get("alpha", 0.3)))
    elif isinstance(obj, (tw.Line, tw.Ray)):
        o, towards = _vec(obj.origin), _vec(obj.dir.normalize_or_zero())
        start = o if isinstance(obj, tw.Ray) else o - towards * extent / 2
        _line(ax, np.array([start, start + towards * extent]), style)
    elif isinstance(obj, tw.LineSegment):
        _line(ax, np.array([_vec(obj.p1), _vec(obj.p2)]), style)
    elif isinstance(obj, tw.Pointcloud):
        pts = cloud_points(obj)
        if len(pts) > max_points:
            pts = pts[np.random.default_rng(0).choice(len(pts), max_points, replace=False)]
        zs = pts[:, 2]  # the 3-D axes take an array here; its signature is inferred from a scalar default
        ax.scatter(pts[:, 0], pts[:, 1], zs, s=style.pop("s", 2), depthshade=False, **style)  # pyright: ignore
    elif isinstance(obj, _CURVES):
        _line(ax, np.array([_vec(obj.point(t)) for t in np.linspace(0, 1, 8 * res)]), style)
    else:
        raise TypeError(f"tarnwick.plot cannot draw {type(obj).__name__}")


def cloud_points(cloud: tw.Pointcloud) -> Array:
    """The cloud's point centres where they are now (after its moves), read from its pickle state."""
    state = pickle.loads(cloud.__getnewargs_ex__()[1]["__pickle_state__"])
    spheres = state["spheres"]
    n = spheres["len"]
    own = np.array([spheres["x"][:n], spheres["y"][:n], spheres["z"][:n]], dtype=float).T
    inverse = state["inverse_transform"]
    if inverse is None:  # the state holds the map from world to the cloud's own coordinates
        return own
    m = np.array(inverse[:9], dtype=float).reshape(3, 3).T
    return np.asarray(np.linalg.solve(m, (own - np.array(inverse[9:], dtype=float)).T).T, dtype=float)


def _vec(v: Any) -> Array:
    return np.array([v[0], v[1], v[2]], dtype=float)


def _tube(ax: _Axes3D, p1: Array, p2: Array, r: float, kind: str, style: dict[str, Any], res: int) -> None:
    """Surface of revolution around p1-p2: rounded ends for a capsule (and a sphere), flat ones for a cylinder."""
    axis = p2 - p1
    length = float(np.linalg.norm(axis))
    n = axis / length if length > 0 else np.array([0.0, 0.0, 1.0])
    u = np.cross(n, [1.0, 0.0, 0.0] if abs(n[0]) < 0.9 else [0.0, 1.0, 0.0])
    u /= np.linalg.norm(u)
    v = np.cross(n, u)
    if kind == "capsule":
        a = np.linspace(-np.pi / 2, np.pi / 2, res)
        along = np.concatenate([r * np.sin(a[: res // 2]), length + r * np.sin(a[res // 2:])])
        radius = np.concatenate([r * np.cos(a[: res // 2]), r * np.cos(a[res // 2:])])
    else:
        along, radius = np.array([0, 0, length, length]), np.array([0, r, r, 0])
    turn = np.linspace(0, 2 * np.pi, 2 * res)
    ring = np.cos(turn)[None, :, None] * u + np.sin(turn)[None, :, None] * v
    xyz = p1 + along[:, None, None] * n + radius[:, None, None] * ring
    ax.plot_surface(xyz[..., 0], xyz[..., 1], xyz[..., 2], linewidth=0, **style)


def _ordered(points: Array, normal: Array) -> Array:
    """A face's corners in order around their centroid."""
    c = points.mean(axis=0)
    u = points[0] - c
    u /= np.linalg.norm(u) or 1.0
    v = np.cross(normal, u)
    return points[np.argsort(np.arctan2((points - c) @ v, (points - c) @ u))]


def _faces(ax: _Axes3D, faces: list[Array], style: dict[str, Any]) -> None:
    from mpl_toolkits.mplot3d.art3d import Poly3DCollection

    style = dict(style)
    color = style.pop("color")
    collection = Poly3DCollection(faces, facecolor=color, edgecolor=style.pop("edgecolor", color), **style)
    ax.add_collection3d(collection)
    points = np.concatenate(faces)
    ax.auto_scale_xyz(points[:, 0], points[:, 1], points[:, 2], had_data=ax.has_data())


def _line(ax: _Axes3D, points: Array, style: dict[str, Any]) -> None:
    ax.plot(points[:, 0], points[:, 1], points[:, 2], **style)
