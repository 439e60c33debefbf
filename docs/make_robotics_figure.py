"""Renders docs/robotics_scene.png, the picture of docs/robotics.md: the scanned table (subsampled), the cell's
obstacles and the arm at one free and one blocked configuration, with their spheres.

    pip install '.[plot]' && python docs/make_robotics_figure.py
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "examples"))
import typed_arm as arm  # noqa: E402

import tarnwick as tw  # noqa: E402
from tarnwick.plot import plot  # noqa: E402


def main(out=HERE / "robotics_scene.png"):
    points = arm.table_scan(20_000)
    cloud = arm.scan_cloud(points)
    world = arm.cell_obstacles()
    free_pose = np.array([-3.04, -0.77, -1.53, 0.0, 1.19, 0.0])
    blocked_pose = np.array([2.58, -1.64, -0.97, 0.0, -0.3, 0.0])
    for pose, expected in ((free_pose, True), (blocked_pose, False)):
        assert arm.free_configurations(pose[None], cloud, world)[0] == expected

    fig = plt.figure(figsize=(8, 6), dpi=110)
    ax = fig.add_subplot(projection="3d")
    ax.computed_zorder = False  # drawn in call order, so the contact spheres stay in front
    plot(cloud, ax=ax, color="0.45", max_points=6000, s=1)
    obstacles = tw.Collider.from_any(world.cylinders() + world.cuboids())  # the floor plane would hide the rest
    plot(obstacles, ax=ax, color="tan", alpha=0.6)
    plot(arm.posed_links(free_pose), ax=ax, color="tab:blue")
    plot(arm.posed_links(blocked_pose), ax=ax, color="tab:red")
    centers = arm.arm_spheres(blocked_pose)
    hits = cloud.collides_spheres(centers, arm.SPHERE_RADII) | world.collides_spheres(centers, arm.SPHERE_RADII)
    ax.scatter(*centers[hits].T, color="black", s=25, depthshade=False, label="spheres in contact")
    ax.set_xlim(-0.5, 1.2)
    ax.set_ylim(-0.85, 0.85)
    ax.set_zlim(-0.7, 1.0)
    ax.view_init(elev=22, azim=-62)
    ax.set_title("blue: a free configuration; red: one whose spheres touch the scan (black)")
    fig.tight_layout()
    fig.savefig(out)
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
