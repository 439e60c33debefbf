import math
import pickle
import types

import numpy as np
import pytest

from tarnwick import Interval, Nearest, Vec3

NAN, INF = float("nan"), float("inf")


def raises_internal_failure(call):
    with pytest.raises(BaseException) as info:
        call()
    assert type(info.value).__name__ == "InternalFailure" and not isinstance(info.value, Exception)
    return str(info.value)


def test_interval_members():
    unit = Interval(0, 1)
    assert repr(unit) == "Interval(min=0, max=1)" and repr(Interval(-0.0, 0.1)) == "Interval(min=-0, max=0.1)"
    assert unit.abs_diff_eq(Interval.unit(), 0) and (Interval.all().min, Interval.all().max) == (-INF, INF)
    assert unit.lerp(0.1) == 0.10000000149011612 and Interval(1, 3).lerp(0.5) == 2
    assert Interval(2, 1).span() == -1 and Interval(0.1, 0.3).span() == float(np.float32(0.3) - np.float32(0.1))
    assert unit.contains(1) and unit.contains(0) and not unit.contains(1.0000001) and not unit.contains(NAN)
    assert unit.is_finite() and not Interval.all().is_finite() and not Interval(0, NAN).is_finite()
    assert [unit.clamp(t) for t in (-2, 0.25, 3)] == [0, 0.25, 1] and math.isnan(unit.clamp(NAN))
    assert Interval(5, 5).clamp(7) == 5 and Interval.all().clamp(1e300) == INF
    assert unit.__dict__ == {"min": 0.0, "max": 1.0}


@pytest.mark.parametrize("bounds", [(2, 1), (NAN, 1), (0, NAN)])
def test_interval_clamp_of_an_empty_range_fails_internally(bounds):
    message = raises_internal_failure(lambda: Interval(*bounds).clamp(0))
    assert "clamp" in message


def test_nearest_members():
    n = Nearest(0.5, Vec3(1, 2, 3), 4)
    assert n.distance() == 2.0 and repr(n) == "Nearest(t=0.5, point=[1, 2, 3], dist_sq=4)"
    assert (n.t, n.point, n.dist_sq) == (0.5, Vec3(1, 2, 3), 4.0)
    # the distance is taken in double precision from the stored single value
    assert Nearest(0, (0, 0, 0), 0.1).distance() == math.sqrt(float(np.float32(0.1)))
    assert list(n.__dict__) == ["t", "point", "dist_sq"]


def test_state_bytes_and_round_trips():
    state = Interval(0, 1).__getnewargs_ex__()[1]["__pickle_state__"]
    assert state.hex() == ("80037d28" + "5803000000" + b"min".hex() + "470000000000000000" + "5803000000"
                           + b"max".hex() + "473ff0000000000000" + "752e")
    assert len(state) == 40 and pickle.loads(state) == {"min": 0.0, "max": 1.0}
    nearest_state = Nearest(0.5, (1, 2, 3), INF).__getnewargs_ex__()[1]["__pickle_state__"]
    assert pickle.loads(nearest_state) == {"t": 0.5, "point": (1.0, 2.0, 3.0), "dist_sq": INF}
    back = pickle.loads(pickle.dumps(Nearest(NAN, (INF, 0.1, -0.0), 2)))
    assert math.isnan(back.t) and back.point.x == INF and back.point.y == float(np.float32(0.1))
    assert math.copysign(1, back.point.z) == -1
    back = pickle.loads(pickle.dumps(Interval(-INF, 3)))
    assert (back.min, back.max) == (-INF, 3)
    assert not back.abs_diff_eq(back, INF)  # -inf - -inf is NaN
    assert Interval(__pickle_state__=pickle.dumps((1, 2.5), protocol=0)).abs_diff_eq(Interval(1, 2.5), 0)
    with pytest.raises(ValueError, match="missing field `dist_sq`"):
        Nearest(__pickle_state__=pickle.dumps({"t": 0.0, "point": (0, 0, 0)}, protocol=3))
    with pytest.raises(ValueError, match="invalid length 1, expected struct Interval with 2 elements"):
        Interval(__pickle_state__=pickle.dumps([0.0], protocol=3))


@pytest.mark.parametrize("call, message", [
    (lambda: Interval(), "Interval requires min, max arguments"),
    (lambda: Interval(0), "Interval requires min, max arguments"),
    (lambda: Interval(None, 1), "Interval requires min, max arguments"),
    (lambda: Nearest(0, (1, 2, 3)), "Nearest requires t, point, dist_sq arguments"),
])
def test_required_arguments(call, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        call()


def test_abs_diff_eq_with_duck_typed_rhs():
    assert Interval(0, 1).abs_diff_eq(types.SimpleNamespace(min=0.5, max=1), 0.5)
    assert not Interval(0, 1).abs_diff_eq(types.SimpleNamespace(min=0.5, max=1), 0.49)
    n = Nearest(0.5, (1, 2, 3), 4)
    assert n.abs_diff_eq(types.SimpleNamespace(t=0.5, point=Vec3(1, 2, 3.25), dist_sq=4), 0.25)
    assert not n.abs_diff_eq(types.SimpleNamespace(t=0.5, point=(1, 2, 3), dist_sq=NAN), INF)
    assert not n.abs_diff_eq(n, -1)
    with pytest.raises(AttributeError):
        Interval(0, 1).abs_diff_eq(types.SimpleNamespace(min=0), 1)
    with pytest.raises(TypeError):
        Interval(0, 1).clamp("x")
