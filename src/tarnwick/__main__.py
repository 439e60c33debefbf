"""A short tour of tarnwick: `python -m tarnwick`."""
import math
import pickle
import time

import tarnwick as tw


def timed(label, fn, n=100_000):
    start = time.perf_counter()
    for _ in range(n):
        fn()
    per_call = (time.perf_counter() - start) / n * 1e9
    print(f"  {label:<34} {per_call:7.1f} ns/call")


def vectors():
    print("vectors")
    a, b = tw.Vec3(1, 2, 3), tw.Vec3(-2, 0.5, 4)
    print(f"  a = {a!r}, b = {b!r}")
    print(f"  a + b = {a + b}, 2 - a = {2 - a}, a * b = {a * b}")
    print(f"  a.dot(b) = {a.dot(b)}, a.cross(b) = {a.cross(b)!r}, |a| = {a.length():.6f}")
    print(f"  a.slerp(b, 0.5) = {a.slerp(b, 0.5)!r}")
    print(f"  Vec2(1, 0).angle_to(Vec2(0, 1)) = {tw.Vec2(1, 0).angle_to(tw.Vec2(0, 1))}")
    print(f"  a.to_json() = {a.to_json()}, Vec3.from_json('[1, 2, 3]') = {tw.Vec3.from_json('[1, 2, 3]')!r}")
    print(f"  hash(a) = {hash(a)} (the same in every process)")


def rotations():
    print("rotations and matrices")
    q = tw.Quat.from_euler(tw.EulerRot.ZYX, 0.3, 1.2, -0.4)
    print(f"  q = Quat.from_euler(EulerRot.ZYX, 0.3, 1.2, -0.4) = {q!r}")
    print(f"  q.to_euler(EulerRot.ZYX) = {q.to_euler(tw.EulerRot.ZYX)}")
    print(f"  q * Vec3.X = {q * tw.Vec3.X!r}")
    m = tw.Mat3.from_quat(q)
    print(f"  Mat3.from_quat(q) = {m!r}")
    print(f"  determinant = {m.determinant():.15f}, m * m.inverse() ~ identity: "
          f"{(m * m.inverse()).abs_diff_eq(tw.Mat3.IDENTITY, 1e-12)}")
    view = tw.Affine3.look_at_rh(tw.Vec3(0, 0, 5), tw.Vec3.ZERO, tw.Vec3.Y)
    print(f"  Affine3.look_at_rh(...) = {view!r}")
    proj = tw.Mat4.perspective_rh_gl(math.pi / 3, 16 / 9, 0.1, 100.0)
    print(f"  Mat4.perspective_rh_gl(60 deg, 16:9, 0.1, 100).project_point3((0, 0, -1)) = "
          f"{proj.project_point3(tw.Vec3(0, 0, -1))!r}")
    print(f"  Mat3.from_quat(q).to_numpy() =\n{m.to_numpy()}")


def persistence():
    print("pickle states")
    a = tw.Vec3(1, 2, 3)
    state = a.__getnewargs_ex__()[1]["__pickle_state__"]
    print(f"  state of {a!r} ({len(state)} bytes): {state.hex(' ')}")
    print(f"  pickle.loads(state) = {pickle.loads(state)} (plain data); round trip: {pickle.loads(pickle.dumps(a))!r}")
    try:
        tw.Vec3(__pickle_state__=pickle.dumps([1, 2]))
    except ValueError as e:
        print(f"  a bad state: ValueError: {e}")


def timings():
    print("timings")
    a, b = tw.Vec3(1.0, 2.0, 3.0), tw.Vec3(4.0, 5.0, 6.0)
    q = tw.Quat.from_rotation_y(0.5)
    m = tw.Mat4.from_rotation_x(0.25)
    timed("Vec3(1.0, 2.0, 3.0)", lambda: tw.Vec3(1.0, 2.0, 3.0))
    timed("a + b", lambda: a + b)
    timed("a.dot(b)", lambda: a.dot(b))
    timed("q * a", lambda: q * a)
    timed("m4 * m4", lambda: m * m)
    timed("pickle.loads(pickle.dumps(a))", lambda: pickle.loads(pickle.dumps(a)), n=20_000)


def main():
    vectors()
    rotations()
    persistence()
    timings()


if __name__ == "__main__":
    main()
