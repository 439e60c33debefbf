"""Per-query cost of Collider queries against python-fcl's broadphase manager.

Run after `pip install '.[bench]'`:  python benchmarks/bench_collider.py [--repeat 5] [--number 2000]

Rows, all in one run (timeit, best of --repeat runs, no wrapper function around the call):
- `Collider.collides(shape)` on a scene of 1,000 mixed primitives (spheres, boxes, capsules, cylinders) with a
  hitting and a missing query of each kind, against `DynamicAABBTreeCollisionManager.collide(obj, data,
  callback)` holding the same objects and queried with one object (the callback stops at the first contact);
- `collides_other` for two scenes of 100 members against fcl's manager-against-manager collide;
- a query against a collider holding a 100,000-point cloud and a few hundred primitives (no fcl row);
- growth and scale (`--scale`): 160,000 one-sphere `include` calls against as many `add` calls; 10^4
  alternations of `add` and `collides` against `SphereCollection.push` + `any_collides_sphere`; far misses
  and near queries (1,000 different ones each, per query, the loop's own cost included) against colliders
  of 10^3, 10^4 and 10^5 spheres, beside one scan of the same spheres as a SphereCollection. `--save FILE` writes these figures as
  JSON, `--before FILE` prints them beside figures saved from an earlier build.
The ratio column is fcl time / tarnwick time, so a value above 1 means tarnwick is faster.
"""
import argparse
import json
import time
import timeit

import fcl
import numpy as np

import tarnwick as tw


def rotation_z_to(d):
    d = np.asarray(d, float)
    d = d / np.linalg.norm(d)
    z = np.array([0.0, 0.0, 1.0])
    v = np.cross(z, d)
    c = float(z @ d)
    if np.linalg.norm(v) < 1e-12:
        return np.eye(3) if c > 0 else np.diag([1.0, -1.0, -1.0])
    vx = np.array([[0, -v[2], v[1]], [v[2], 0, -v[0]], [-v[1], v[0], 0]])
    return np.eye(3) + vx + vx @ vx * (1 / (1 + c))


def random_rotation(rng):
    q, _ = np.linalg.qr(rng.normal(size=(3, 3)))
    return q * np.sign(np.linalg.det(q))


def make_member(rng, kind, spread):
    c = rng.uniform(-spread, spread, size=3)
    if kind == "sphere":
        r = rng.uniform(0.1, 0.5)
        return tw.Sphere(c, r), fcl.CollisionObject(fcl.Sphere(r), fcl.Transform(np.eye(3), c))
    if kind == "box":
        rot, half = random_rotation(rng), rng.uniform(0.1, 0.5, size=3)
        shape = tw.Cuboid(c, [tuple(rot[:, k]) for k in range(3)], tuple(half))
        return shape, fcl.CollisionObject(fcl.Box(*(2 * half)), fcl.Transform(rot, c))
    d = rng.normal(size=3)
    d = d / np.linalg.norm(d) * rng.uniform(0.2, 1.0)
    r = rng.uniform(0.1, 0.4)
    p1, p2 = c - d / 2, c + d / 2
    geom = fcl.Capsule(r, np.linalg.norm(d)) if kind == "capsule" else fcl.Cylinder(r, np.linalg.norm(d))
    shape = (tw.Capsule if kind == "capsule" else tw.Cylinder)(p1, p2, r)
    return shape, fcl.CollisionObject(geom, fcl.Transform(rotation_z_to(d), c))


KINDS = ("sphere", "box", "capsule", "cylinder")


def scene(rng, n, spread):
    members = [make_member(rng, KINDS[i % 4], spread) for i in range(n)]
    col = tw.Collider.from_any([m[0] for m in members])
    manager = fcl.DynamicAABBTreeCollisionManager()
    manager.registerObjects([m[1] for m in members])
    manager.setup()
    return col, manager, members


def best(stmt, names, repeat, number):
    return min(timeit.repeat(stmt, globals=names, repeat=repeat, number=number)) / number * 1e9


def fcl_query(manager, obj):
    data = fcl.CollisionData(request=fcl.CollisionRequest())
    manager.collide(obj, data, fcl.defaultCollisionCallback)
    return data.result.is_collision


def fcl_managers(m1, m2):
    data = fcl.CollisionData(request=fcl.CollisionRequest())
    m1.collide(m2, data, fcl.defaultCollisionCallback)
    return data.result.is_collision


def once(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def scale_rows(repeat):
    """(label, seconds or ns, unit, baseline label, baseline figure) of the growth and scale rows."""
    rows = []
    rng = np.random.default_rng(11)
    n = 160_000
    ones = [tw.Sphere(tuple(c), 0.01) for c in rng.uniform(-10, 10, size=(n, 3))]

    def include_loop():
        c = tw.Collider()
        for s in ones:
            c.include(s)

    def add_loop():
        c = tw.Collider()
        for s in ones:
            c.add(s)

    rows.append(("include loop, 160,000 one-sphere includes", once(include_loop), "s",
                 "add loop", once(add_loop)))

    m = 10_000
    probes = [tw.Sphere(tuple(c), 0.05) for c in rng.uniform(-10, 10, size=(m, 3))]

    def add_then_query():
        c = tw.Collider()
        for s, q in zip(ones[:m], probes):
            c.add(s)
            c.collides(q)

    def push_then_scan():
        c = tw.SphereCollection()
        for s, q in zip(ones[:m], probes):
            c.push(s)
            c.any_collides_sphere(q)

    rows.append(("add-then-query, 10^4 alternations", min(once(add_then_query) for _ in range(repeat)), "s",
                 "SphereCollection push+scan", min(once(push_then_scan) for _ in range(repeat))))

    for size in (1_000, 10_000, 100_000):
        centres = rng.uniform(-10, 10, size=(size, 3))
        col = tw.Collider.from_any([tw.Sphere(tuple(c), 0.05) for c in centres])
        coll = tw.SphereCollection.from_slice([tw.Sphere(tuple(c), 0.05) for c in centres])
        far = [tw.Sphere((100.0, float(y), 0.0), 1.0) for y in rng.uniform(-10, 10, 1000)]
        # 1,000 different queries just beside members (a few touch one), so the index is not all in cache
        near = [tw.Sphere(tuple(c + 0.06), 0.05) for c in centres[rng.integers(0, size, 1000)]]
        col.collides(far[0])  # the first query builds the member index
        names = dict(col=col, coll=coll, far=far, near=near)
        for label, q in (("far miss", "far"), ("near query", "near")):
            number = 10
            ours = min(timeit.repeat(f"sum(map(col.collides, {q}))", globals=names, repeat=repeat,
                                     number=number)) / number / 1000
            scan = min(timeit.repeat(f"sum(map(coll.any_collides_sphere, {q}))", globals=names, repeat=repeat,
                                     number=number if size < 100_000 else 2)) / (number if size < 100_000 else 2) / 1000
            rows.append((f"{label}, {size:,} spheres", ours * 1e9, "ns", "SphereCollection scan", scan * 1e9))
    return rows


def print_scale(rows, before):
    print()
    print(f"{'growth and scale':<46} {'before':>10} {'after':>10} {'unit':>5}  {'baseline (same run)':<28}"
          f" {'figure':>10}")
    for label, value, unit, base_label, base in rows:
        old = before.get(label)
        old_text = f"{old:10.4g}" if old is not None else f"{'-':>10}"
        print(f"{label:<46} {old_text} {value:10.4g} {unit:>5}  {base_label:<28} {base:10.4g}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--number", type=int, default=2000)
    parser.add_argument("--scale", action="store_true", help="also run the growth and scale rows")
    parser.add_argument("--scale-only", action="store_true", help="run only the growth and scale rows")
    parser.add_argument("--save", help="write the growth and scale figures to this JSON file")
    parser.add_argument("--before", help="JSON file of growth and scale figures from an earlier build")
    args = parser.parse_args()
    if args.scale or args.scale_only:
        rows = scale_rows(min(args.repeat, 3))
        before = {}
        if args.before:
            with open(args.before) as f:
                saved = json.load(f)
            before = saved["rows"]
            print(f"before: {args.before} ({saved.get('build', 'no build noted')})")
        print_scale(rows, before)
        if args.save:
            with open(args.save, "w") as f:
                json.dump({"rows": {label: value for label, value, *_ in rows}}, f, indent=1)
        if args.scale_only:
            return
    rng = np.random.default_rng(3)
    col, manager, members = scene(rng, 1000, 20.0)
    print(f"{'query':<46} {'tarnwick ns':>12} {'fcl ns':>10} {'ratio':>8}  result")
    queries = []
    for kind in KINDS:
        tries = 0
        found = {}
        while len(found) < 2 and tries < 10000:
            tries += 1
            shape, obj = make_member(rng, kind, 20.0)
            hit = col.collides(shape)
            found.setdefault(hit, (shape, obj))
        for hit, (shape, obj) in sorted(found.items(), reverse=True):
            queries.append((f"1,000 primitives, {kind} query ({'hit' if hit else 'miss'})", shape, obj))
    for label, shape, obj in queries:
        ours = col.collides(shape)
        theirs = fcl_query(manager, obj)
        names = dict(col=col, q=shape, manager=manager, obj=obj, fcl_query=fcl_query)
        t_ours = best("col.collides(q)", names, args.repeat, args.number)
        t_fcl = best("fcl_query(manager, obj)", names, args.repeat, max(1, args.number // 4))
        agree = "agree" if ours == theirs else f"DISAGREE (fcl says {theirs})"
        print(f"{label:<46} {t_ours:12.1f} {t_fcl:10.1f} {t_fcl / t_ours:8.1f}  {ours} ({agree})")

    for spread, tag in ((6.0, "overlapping"), (40.0, "far apart")):
        a, ma, _ = scene(rng, 100, 6.0)
        b, mb, _ = scene(rng, 100, 6.0)
        b = b.translated((0.0 if spread < 10 else spread, 0.0, 0.0))
        mb = fcl.DynamicAABBTreeCollisionManager()
        shift = np.array([0.0 if spread < 10 else spread, 0.0, 0.0])
        objs = []
        sc = b.spheres()
        for s in (sc[i] for i in range(len(sc))):
            objs.append(fcl.CollisionObject(fcl.Sphere(s.radius), fcl.Transform(np.eye(3), np.array(list(s.center)))))
        for k in b.cuboids():
            rot = np.array(k.axes).T
            objs.append(fcl.CollisionObject(fcl.Box(*(2 * np.array(k.half_extents))),
                                            fcl.Transform(rot, np.array(list(k.center)))))
        for kind, items in (("capsule", b.capsules()), ("cylinder", b.cylinders())):
            for m in items:
                p1, p2 = np.array(list(m.p1)), np.array(list(m.p2))
                geom = (fcl.Capsule if kind == "capsule" else fcl.Cylinder)(m.radius, np.linalg.norm(p2 - p1))
                objs.append(fcl.CollisionObject(geom, fcl.Transform(rotation_z_to(p2 - p1), (p1 + p2) / 2)))
        mb.registerObjects(objs)
        mb.setup()
        del shift
        ours = a.collides_other(b)
        theirs = fcl_managers(ma, mb)
        names = dict(a=a, b=b, ma=ma, mb=mb, fcl_managers=fcl_managers)
        t_ours = best("a.collides_other(b)", names, args.repeat, max(1, args.number // 4))
        t_fcl = best("fcl_managers(ma, mb)", names, args.repeat, max(1, args.number // 20))
        agree = "agree" if ours == theirs else f"DISAGREE (fcl says {theirs})"
        label = f"collides_other, 100 vs 100 members, {tag}"
        print(f"{label:<46} {t_ours:12.1f} {t_fcl:10.1f} {t_fcl / t_ours:8.1f}  {ours} ({agree})")

    points = rng.uniform(-10, 10, size=(100_000, 3))
    cloud = tw.Pointcloud(points.tolist(), r_range=(0.0, 2.0), point_radius=0.01)
    big = tw.Collider.from_any([m[0] for m in members[:300]] + [cloud])
    for label, q in (("100k-point cloud + 300 primitives, sphere", tw.Sphere((0.5, 0.5, 0.5), 0.3)),
                     ("100k-point cloud + 300 primitives, capsule", tw.Capsule((0, 0, 0), (0.5, 0, 0), 0.2))):
        names = dict(big=big, q=q)
        t = best("big.collides(q)", names, args.repeat, args.number)
        print(f"{label:<46} {t:12.1f} {'-':>10} {'-':>8}  {big.collides(q)}")


if __name__ == "__main__":
    main()
