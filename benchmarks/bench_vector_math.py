"""Per-call cost of the value classes against PyGLM's double-precision types and plain tuples.

Run after `pip install '.[bench]'`:  python benchmarks/bench_vector_math.py [--repeat 7] [--number 200000]

Each row times the same operation on tarnwick, PyGLM and (where meaningful) a tuple-based Python
implementation, in one process and one run; the ratio columns are baseline time / tarnwick time, so a
value above 1 means tarnwick is faster.
"""
import argparse
import math
import pickle
import timeit

import glm

import tarnwick as tw


def tuple_add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def tuple_scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def tuple_dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def tuple_length(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def vec3_rows():
    a, b = tw.Vec3(1.0, 2.0, 3.0), tw.Vec3(4.0, 5.0, 6.0)
    ga, gb = glm.dvec3(1.0, 2.0, 3.0), glm.dvec3(4.0, 5.0, 6.0)
    ta, tb = (1.0, 2.0, 3.0), (4.0, 5.0, 6.0)
    V, G = tw.Vec3, glm.dvec3
    pa, pg = pickle.dumps(a), pickle.dumps(ga)
    return [
        ("Vec3(1.0, 2.0, 3.0)", lambda: V(1.0, 2.0, 3.0), lambda: G(1.0, 2.0, 3.0), lambda: tuple((1.0, 2.0, 3.0))),
        ("a + b", lambda: a + b, lambda: ga + gb, lambda: tuple_add(ta, tb)),
        ("a * 2.0", lambda: a * 2.0, lambda: ga * 2.0, lambda: tuple_scale(ta, 2.0)),
        ("a.dot(b)", lambda: a.dot(b), lambda: glm.dot(ga, gb), lambda: tuple_dot(ta, tb)),
        ("a.length()", lambda: a.length(), lambda: glm.length(ga), lambda: tuple_length(ta)),
        ("v.x", lambda: a.x, lambda: ga.x, lambda: ta[0]),
        ("pickle.dumps(v)", lambda: pickle.dumps(a), lambda: pickle.dumps(ga), lambda: pickle.dumps(ta)),
        ("pickle.loads(s)", lambda: pickle.loads(pa), lambda: pickle.loads(pg), lambda: pickle.loads(pickle.dumps(ta))),
    ]


def best(fn, number, repeat):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def run(rows, number, repeat):
    print(f"{'operation':<28}{'tarnwick ns':>13}{'PyGLM ns':>11}{'tuple ns':>11}{'PyGLM/tw':>10}{'tuple/tw':>10}")
    worst = math.inf
    for name, ours, glm_fn, plain in rows:
        t = best(ours, number, repeat)
        g = best(glm_fn, number, repeat)
        p = best(plain, number, repeat) if plain else math.nan
        worst = min(worst, g / t)
        print(f"{name:<28}{t * 1e9:>13.1f}{g * 1e9:>11.1f}{p * 1e9:>11.1f}{g / t:>10.2f}{p / t:>10.2f}")
    print(f"worst PyGLM/tarnwick ratio: {worst:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--number", type=int, default=200_000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    run(vec3_rows(), args.number, args.repeat)


if __name__ == "__main__":
    main()
