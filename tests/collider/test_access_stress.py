"""The access flag of SphereCollection and Collider under Python code that runs in the middle of a call.

Duck-typed arguments run Python code while their call converts them. When that code reads, changes or
includes the very receiver, the flag must refuse the conflicting access with the documented RuntimeError
(or, where a conversion discards the failure, with the documented TypeError), leave the receiver exactly as
it was, and be released afterwards so the receiver keeps working.
"""
import pickle

import pytest

from tarnwick import Collider, Sphere, SphereCollection

S = Sphere((0.0, 0.0, 0.0), 1.0)
FAR = Sphere((40.0, 0.0, 0.0), 0.5)
MUT = r"^Already mutably borrowed($|\n)"
EXCL = r"^Already borrowed($|\n)"


def sphere_calling(fn):
    """A sphere-like object whose centre runs fn first. Its class is named Sphere, so shape extraction reports
    the error of its attribute instead of moving on to the next kind."""

    def center(self):
        fn()
        return (5.0, 0.0, 0.0)

    return type("Sphere", (), {"center": property(center), "radius": 0.5})()


class Calls:
    """A number, index, 3-sequence or object with x, y, z whose conversion runs fn."""

    def __init__(self, fn, index=0):
        self.fn = fn
        self.index = index

    def __float__(self):
        self.fn()
        return 1.0

    def __index__(self):
        self.fn()
        return self.index

    @property
    def x(self):
        self.fn()
        return 1.0

    y = z = x

    def __len__(self):
        return 3

    def __getitem__(self, i):
        if i >= 3:
            raise IndexError(i)
        self.fn()
        return 1.0


def unnamed_calling(fn):
    """The same sphere-like object under a class name of no shape: extraction tries every kind, discards each
    failure and reports that no kind matched."""
    return type("Ball", (), {"center": property(lambda self: (fn(), (0.0, 0.0, 0.0))[1]), "radius": 0.5})()


def items_calling(fn):
    """An iterable of one sphere whose iteration runs fn (an error of the iteration itself propagates)."""

    def gen():
        fn()
        yield FAR

    return gen()


class SpheresOf:
    """Collider-like: offers only spheres(), returning the given object."""

    def __init__(self, result):
        self.result = result

    def spheres(self):
        return self.result


class AccessorCalling:
    """Collider-like whose spheres() runs fn (such errors are discarded: the accessor counts as absent)."""

    def __init__(self, fn):
        self.fn = fn

    def spheres(self):
        self.fn()
        return []


class CapsuleItemsCalling:
    """Collider-like whose capsules() is a list with one item whose every attribute runs fn."""

    def __init__(self, fn):
        self.fn = fn

    def capsules(self):
        fn = self.fn

        class Item:
            def __getattr__(self, name):
                fn()
                return (0.0, 0.0, 0.0)

        return [Item()]


def state(obj):
    return obj.__getnewargs_ex__()[1]["__pickle_state__"]


# ---- SphereCollection -------------------------------------------------------------------------------------


@pytest.fixture
def coll():
    c = SphereCollection()
    c.push(S)
    c.push(Sphere((3.0, 0.0, 0.0), 1.0))
    return c


COLL_READS = {
    "len": lambda c: c.len(),
    "is_empty": lambda c: c.is_empty(),
    "get": lambda c: c.get(1),
    "getitem": lambda c: c[0],
    "mapping_len": lambda c: len(c),
    "any_collides_sphere": lambda c: c.any_collides_sphere(S),
    "abs_diff_eq": lambda c: c.abs_diff_eq(c, 0.0),
    "repr": lambda c: repr(c),
    "pickle": lambda c: pickle.dumps(c),
    "collider_from_spheres": lambda c: Collider.from_any(SpheresOf(c)),
}
COLL_WRITES = {
    "push": lambda c: c.push(FAR),
    "clear": lambda c: c.clear(),
}
# Reading entry points and how each runs Python code while holding shared access.
COLL_SHARED_ENTRIES = {
    "any_collides_sphere": lambda c, f: c.any_collides_sphere(sphere_calling(f)),
    "get": lambda c, f: c.get(Calls(f)),
    "getitem": lambda c, f: c[Calls(f)],
    "abs_diff_eq": lambda c, f: c.abs_diff_eq(c, Calls(f)),
    "reduce_ex": lambda c, f: c.__reduce_ex__(Calls(f, 4)),
}


def check_coll_intact(c, before):
    assert state(c) == before
    n = len(c)
    c.push(FAR)  # the flag was released: exclusive access is granted again
    assert len(c) == n + 1 and repr(c[-1]) == repr(FAR)


# A collection reads only spheres, so the error of any sphere-like object propagates, whatever its class name.
@pytest.mark.parametrize("make", [sphere_calling, unnamed_calling], ids=["named", "unnamed"])
@pytest.mark.parametrize("name", COLL_READS)
def test_collection_read_during_push_is_refused(coll, name, make):
    before = state(coll)
    with pytest.raises(RuntimeError, match=MUT):
        coll.push(make(lambda: COLL_READS[name](coll)))
    check_coll_intact(coll, before)


@pytest.mark.parametrize("name", COLL_WRITES)
def test_collection_change_during_push_is_refused(coll, name):
    before = state(coll)
    with pytest.raises(RuntimeError, match=EXCL):
        coll.push(sphere_calling(lambda: COLL_WRITES[name](coll)))
    check_coll_intact(coll, before)


@pytest.mark.parametrize("entry", COLL_SHARED_ENTRIES)
@pytest.mark.parametrize("name", COLL_WRITES)
def test_collection_change_during_a_read_is_refused(coll, entry, name):
    before = state(coll)
    with pytest.raises(RuntimeError, match=EXCL):
        COLL_SHARED_ENTRIES[entry](coll, lambda: COLL_WRITES[name](coll))
    check_coll_intact(coll, before)


@pytest.mark.parametrize("entry", COLL_SHARED_ENTRIES)
def test_collection_reads_nest_inside_a_read(coll, entry):
    before = state(coll)
    seen = []
    COLL_SHARED_ENTRIES[entry](coll, lambda: seen.append((coll.len(), repr(coll[1]), coll.any_collides_sphere(S))))
    assert seen and all(s == (2, repr(Sphere((3.0, 0.0, 0.0), 1.0)), True) for s in seen)
    check_coll_intact(coll, before)


def test_from_slice_holds_no_flag_of_the_collection_it_reads(coll):
    made = SphereCollection.from_slice([sphere_calling(lambda: coll.push(FAR)), S])
    assert len(made) == 2 and len(coll) == 3
    check_coll_intact(coll, state(coll))


# ---- Collider ---------------------------------------------------------------------------------------------


@pytest.fixture
def col():
    k = Collider()
    k.add(S)
    k.add(Sphere((2.0, 0.0, 0.0), 0.5))
    return k


def col_snapshot(k):
    return state(k), k.mask(), repr(k.broadphase()), repr(k)


def check_col_intact(k, before):
    assert col_snapshot(k) == before
    n = len(k.spheres())
    k.add(FAR)  # the flag was released
    assert len(k.spheres()) == n + 1 and k.collides(FAR)


COL_READS = {
    "mask": lambda k: k.mask(),
    "spheres": lambda k: k.spheres(),
    "capsules": lambda k: k.capsules(),
    "broadphase": lambda k: k.broadphase(),
    "aabb": lambda k: k.aabb(),
    "collides": lambda k: k.collides(S),
    "collides_other": lambda k: k.collides_other(k),
    "merge": lambda k: k.merge(None),
    "with_any": lambda k: k.with_any(S),
    "translated": lambda k: k.translated((1.0, 0.0, 0.0)),
    "scaled": lambda k: k.scaled(2.0),
    "try_stretch_d": lambda k: k.try_stretch_d((1.0, 0.0, 0.0)),
    "repr": lambda k: repr(k),
    "pickle": lambda k: pickle.dumps(k),
    "copied_by_from_any": lambda k: Collider.from_any(k),
}
COL_WRITES = {
    "add": lambda k: k.add(FAR),
    "include": lambda k: k.include([FAR]),
    "refine_bounding": lambda k: k.refine_bounding(),
}
# Changing entry points whose argument runs Python code with an error that propagates.
COL_EXCLUSIVE_ENTRIES = {
    "add": lambda k, f: k.add(sphere_calling(f)),
    "include": lambda k, f: k.include(items_calling(f)),
}
COL_SHARED_ENTRIES = {
    "collides": lambda k, f: k.collides(sphere_calling(f)),
    "collides_other": lambda k, f: k.collides_other(items_calling(f)),
    "merge": lambda k, f: k.merge(items_calling(f)),
    "with_any": lambda k, f: k.with_any(items_calling(f)),
    "translated": lambda k, f: k.translated(Calls(f)),
    "scaled": lambda k, f: k.scaled(Calls(f)),
    "try_stretch_d": lambda k, f: k.try_stretch_d(Calls(f)),
    "reduce_ex": lambda k, f: k.__reduce_ex__(Calls(f, 4)),
}


@pytest.mark.parametrize("entry", COL_EXCLUSIVE_ENTRIES)
@pytest.mark.parametrize("name", COL_READS)
def test_collider_read_during_a_change_is_refused(col, entry, name):
    before = col_snapshot(col)
    with pytest.raises(RuntimeError, match=MUT):
        COL_EXCLUSIVE_ENTRIES[entry](col, lambda: COL_READS[name](col))
    check_col_intact(col, before)


@pytest.mark.parametrize("entry", list(COL_EXCLUSIVE_ENTRIES) + list(COL_SHARED_ENTRIES))
@pytest.mark.parametrize("name", COL_WRITES)
def test_collider_change_during_any_call_is_refused(col, entry, name):
    before = col_snapshot(col)
    call = COL_EXCLUSIVE_ENTRIES.get(entry) or COL_SHARED_ENTRIES[entry]
    with pytest.raises(RuntimeError, match=EXCL):
        call(col, lambda: COL_WRITES[name](col))
    check_col_intact(col, before)


@pytest.mark.parametrize("entry", COL_SHARED_ENTRIES)
def test_collider_reads_nest_inside_a_read(col, entry):
    before = col_snapshot(col)
    seen = []
    COL_SHARED_ENTRIES[entry](col, lambda: seen.append((col.mask(), col.collides(S), len(col.spheres()))))
    assert seen and all(s == (0x080, True, 2) for s in seen)
    check_col_intact(col, before)


def test_collider_includes_itself_only_through_a_copy(col):
    before = col_snapshot(col)
    with pytest.raises(RuntimeError, match=MUT):
        col.include(col)
    check_col_intact(col, before)
    merged = col.merge(col)
    assert len(merged.spheres()) == 2 * len(col.spheres())
    assert col.collides_other(col) and col.with_any(col).mask() == col.mask()


NONE_EXPOSED = "exposes none of the collider accessors"


@pytest.mark.parametrize(
    "call, name, message",
    [
        # a shape-like object of an unknown class name: every kind is tried and fails
        (lambda k, f: k.add(unnamed_calling(f)), "mask", "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"),
        (lambda k, f: k.collides(unnamed_calling(f)), "add", "expected a Shape (Sphere, Cuboid, Cylinder, etc.)"),
        # a shape-like whose attribute fails is retried as every other form, then as collider-like
        (lambda k, f: k.include(sphere_calling(f)), "mask", NONE_EXPOSED),
        (lambda k, f: k.merge(sphere_calling(f)), "add", NONE_EXPOSED),
        (lambda k, f: k.collides_other(sphere_calling(f)), "refine_bounding", NONE_EXPOSED),
        # a failing accessor counts as absent
        (lambda k, f: k.include(AccessorCalling(f)), "spheres", NONE_EXPOSED),
        (lambda k, f: k.with_any(AccessorCalling(f)), "include", NONE_EXPOSED),
        # an accessor's item that fails names the accessor and the error
        (lambda k, f: k.include(CapsuleItemsCalling(f)), "mask",
         "PyCollider: capsules() is not a sequence of shapes: RuntimeError: Already mutably borrowed"),
        (lambda k, f: k.collides_other(CapsuleItemsCalling(f)), "add",
         "PyCollider: capsules() is not a sequence of shapes: RuntimeError: Already borrowed"),
    ],
)
def test_collider_conversion_that_discards_the_conflict_reports_its_type_error(col, call, name, message):
    before = col_snapshot(col)
    fn = {**COL_READS, **COL_WRITES}[name]
    with pytest.raises(TypeError) as info:
        call(col, lambda: fn(col))
    assert message in str(info.value)
    check_col_intact(col, before)


def test_a_collider_including_a_collection_while_it_is_pushed_to_is_refused(coll, col):
    coll_before, col_before = state(coll), col_snapshot(col)
    with pytest.raises(RuntimeError, match=MUT):
        coll.push(sphere_calling(lambda: col.include(SpheresOf(coll))))
    check_coll_intact(coll, coll_before)
    check_col_intact(col, col_before)
    # the other way round: the collection is read while the collider holds its own flag only
    col.include(SpheresOf(coll))
    assert len(col.spheres()) == 3 + len(coll)


def test_from_any_holds_no_flag_of_the_collider_it_reads(col):
    made = Collider.from_any(items_calling(lambda: col.add(FAR)))
    assert made.collides(FAR) and len(col.spheres()) == 3
