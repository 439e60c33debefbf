"""A short tour of tarnwick: `python -m tarnwick`."""
import pickle
import time

import tarnwick as tw


def timed(label, fn, n=200_000):
    start = time.perf_counter()
    for _ in range(n):
        fn()
    per_call = (time.perf_counter() - start) / n * 1e9
    print(f"  {label:<34} {per_call:7.1f} ns/call")


def main():
    print("tarnwick: vector math value types")
    a, b = tw.Vec3(1, 2, 3), tw.Vec3(-2, 0.5, 4)
    print(f"  a = {a!r}, b = {b!r}")
    print(f"  a + b = {a + b}, 2 - a = {2 - a}, a * b = {a * b}")
    print(f"  a.dot(b) = {a.dot(b)}, a.cross(b) = {a.cross(b)!r}, |a| = {a.length():.6f}")
    print(f"  a.normalize() = {a.normalize()!r}")
    print(f"  a.slerp(b, 0.5) = {a.slerp(b, 0.5)!r}")
    print(f"  Vec2(1, 0).angle_to(Vec2(0, 1)) = {tw.Vec2(1, 0).angle_to(tw.Vec2(0, 1))}")
    print(f"  a.to_json() = {a.to_json()}, Vec3.from_json('[1, 2, 3]') = {tw.Vec3.from_json('[1, 2, 3]')!r}")
    print(f"  hash(a) = {hash(a)} (the same in every process)")
    state = a.__getnewargs_ex__()[1]["__pickle_state__"]
    print(f"  pickle state of a ({len(state)} bytes): {state.hex(' ')}")
    print(f"  pickle.loads(state) = {pickle.loads(state)} (plain data), round trip: {pickle.loads(pickle.dumps(a))!r}")
    print("timings")
    timed("Vec3(1.0, 2.0, 3.0)", lambda: tw.Vec3(1.0, 2.0, 3.0))
    timed("a + b", lambda: a + b)
    timed("a.dot(b)", lambda: a.dot(b))
    timed("pickle.loads(pickle.dumps(a))", lambda: pickle.loads(pickle.dumps(a)), n=50_000)


if __name__ == "__main__":
    main()
