"""tarnwick.plot renders headless (Agg): something is drawn, each shape lands where it is, in its colour."""
import sys

import numpy as np
import pytest

import tarnwick as tw

matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from mpl_toolkits.mplot3d import proj3d  # noqa: E402

from tarnwick import plot as tplot  # noqa: E402

RED, BLUE = (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)
FAR = (6.0, 6.0, 6.0)  # a second object keeps the view large, so each shape covers a few pixels only


def render(ax):
    fig = ax.figure
    fig.canvas.draw()
    return np.asarray(fig.canvas.buffer_rgba())[..., :3] / 255.0


def pixel_at(ax, image, point):
    x, y, _ = proj3d.proj_transform(*point, ax.get_proj())
    px, py = ax.transData.transform((x, y))
    return image[image.shape[0] - int(round(py)), int(round(px))]


@pytest.fixture
def ax():
    fig = plt.figure(figsize=(4, 4), dpi=100)
    yield fig.add_subplot(projection="3d")
    plt.close(fig)


SHAPES = {
    "sphere": tw.Sphere((0, 0, 0), 0.5),
    "capsule": tw.Capsule((0, 0, -0.4), (0, 0, 0.4), 0.3),
    "cylinder": tw.Cylinder((0, 0, -0.4), (0, 0, 0.4), 0.4),
    "cuboid": tw.Cuboid((0, 0, 0), [(0.8, 0.6, 0), (-0.6, 0.8, 0), (0, 0, 1)], (0.4, 0.4, 0.4)),
    "polytope": tw.ConvexPolytope(
        planes=[((-1, 0, 0), 0.5), ((0, -1, 0), 0.5), ((0, 0, -1), 0.5), ((1, 1, 1), 0.6)],
        vertices=[(-0.5, -0.5, -0.5), (1.6, -0.5, -0.5), (-0.5, 1.6, -0.5), (-0.5, -0.5, 1.6)]),
    "polygon": tw.ConvexPolygon((0, 0, 0), (1, 1, 1), [(-0.6, -0.6), (0.6, -0.6), (0.6, 0.6), (-0.6, 0.6)]),
    "plane": tw.Plane((0.3, 0.2, 1), 0.0),
    "collider": tw.Collider.from_any([tw.Sphere((0, 0, 0), 0.5), tw.Cuboid.from_aabb((5, 5, 5), (6, 6, 6))]),
    "sphere set": tw.SphereCollection.from_slice([tw.Sphere((0, 0, 0), 0.5)]),
}


@pytest.mark.parametrize("name", SHAPES)
def test_shape_centre_pixel_carries_its_colour(ax, name):
    tplot.plot([SHAPES[name], tw.Sphere(FAR, 0.1)], ax=ax, color=RED, alpha=1.0)
    tplot.plot(tw.Sphere((-3, -3, -3), 0.1), ax=ax, color=BLUE)
    image = render(ax)
    r, g, b = pixel_at(ax, image, (0, 0, 0))
    assert r > 0.3 and r > 2.5 * max(g, b), (name, r, g, b)  # red, whatever the shading


def test_two_shapes_each_in_its_own_colour_and_the_background_stays_blank(ax):
    tplot.plot(tw.Sphere((0, 0, 0), 0.7), ax=ax, color=RED)
    tplot.plot(tw.Cuboid.from_aabb((3, 3, 3), (4, 4, 4)), ax=ax, color=BLUE)
    image = render(ax)
    r, g, b = pixel_at(ax, image, (0, 0, 0))
    assert r > 2.5 * max(g, b)
    r, g, b = pixel_at(ax, image, (3.5, 3.5, 3.5))
    assert b > 2.5 * max(r, g)
    assert (image.min(axis=2) < 0.9).mean() > 0.01  # not blank
    assert image[2, 2].min() > 0.99  # the corner of the figure is untouched


def test_lines_curves_and_clouds_are_drawn(ax):
    points = np.random.default_rng(0).uniform(-1, 1, (3000, 3))
    cloud = tw.Pointcloud(points, r_range=(0.0, 0.1), point_radius=0.01).translated((2, 0, 0))
    curve = tw.CubicBezier((0, 0, 0), (1, 2, 0), (3, 2, 0), (4, 0, 0))
    returned = tplot.plot([cloud, curve, tw.Line((0, 0, 3), (1, 0, 0)), tw.Ray((0, 0, 4), (0, 1, 0)),
                           tw.LineSegment((0, 0, 5), (1, 1, 5))], ax=ax, max_points=500, extent=2.0)
    assert returned is ax
    scatter = ax.collections[0]
    offsets = np.array(scatter._offsets3d).T
    assert len(offsets) == 500
    assert offsets[:, 0].min() >= 1.0 - 1e-6  # drawn where the moved cloud is
    drawn_curve = ax.lines[0].get_data_3d()
    assert np.allclose([drawn_curve[0][0], drawn_curve[0][-1]], [0, 4])
    line, ray, segment = (np.array(artist.get_data_3d()).T for artist in ax.lines[1:])
    assert np.allclose(line, [(-1, 0, 3), (1, 0, 3)])
    assert np.allclose(ray, [(0, 0, 4), (0, 2, 4)])
    assert np.allclose(segment, [(0, 0, 5), (1, 1, 5)])
    assert render(ax).min() < 0.9


def test_cloud_points_follow_every_move():
    points = np.random.default_rng(1).uniform(-1, 1, (50, 3))
    cloud = tw.Pointcloud(points, r_range=(0.0, 0.1))
    turn = tw.Mat3.from_rotation_z(0.7)
    moved = cloud.rotated_mat(turn).translated((1, 2, 3))
    expected = points @ turn.to_numpy().T + (1, 2, 3)
    assert np.allclose(np.sort(tplot.cloud_points(moved), axis=0), np.sort(expected, axis=0), atol=1e-5)


def test_refuses_what_it_cannot_draw(ax):
    with pytest.raises(TypeError, match="cannot draw Vec3"):
        tplot.plot([tw.Vec3(1, 2, 3)], ax=ax)


def test_missing_matplotlib_is_a_clear_error(monkeypatch):
    monkeypatch.setitem(sys.modules, "matplotlib.pyplot", None)
    with pytest.raises(ImportError, match=r"pip install 'tarnwick\[plot\]'"):
        tplot.plot(tw.Sphere((0, 0, 0), 1))
