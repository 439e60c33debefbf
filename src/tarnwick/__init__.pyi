# Type information for tarnwick. Every class is defined by the native extension `_tarnwick` and
# re-exported here; a stub checker compares this file against the live classes, so a member that
# is added, renamed or re-typed in the extension must be changed here too.
#
# Argument aliases: wherever a method takes a vector it also takes any other object the extension
# converts (a sequence of the right length, or an object with x/y/z attributes); matrices are
# accepted from anything with a `to_cols_array()` method, transforms from anything with
# `matrix3` and `translation`. The aliases below spell that out and exist only for type checkers.
#
# The rotation-arc constructors of Quat name their first parameter `from`, a keyword, so it can
# only be passed by position; the stub marks it positional-only.

import sys
from typing import Any, ClassVar, Iterable, Iterator, Protocol, Sequence, SupportsIndex, Union, final, overload

import numpy as np
from numpy.typing import ArrayLike, DTypeLike, NDArray

if sys.version_info >= (3, 10):
    from typing import TypeAlias
else:
    from typing_extensions import TypeAlias

__all__ = [
    "Affine3", "Capsule", "Collider", "ConvexPolygon", "ConvexPolytope", "CubicBezier", "Cuboid", "Cylinder",
    "EulerRot", "Interval", "Line", "LineSegment", "Mat3", "Mat4", "Nearest", "Plane", "Pointcloud", "Polyline",
    "QuadraticBezier", "Quat", "Ray", "Shape", "Sphere", "SphereCollection", "Spline", "Vec2", "Vec3", "Vec4",
]

class _SupportsXY(Protocol):
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...

class _SupportsXYZ(Protocol):
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def z(self) -> float: ...

class _SupportsXYZW(Protocol):
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def z(self) -> float: ...
    @property
    def w(self) -> float: ...

class _SupportsColsArray(Protocol):
    def to_cols_array(self) -> Sequence[float]: ...

class _SupportsAffine3(Protocol):
    @property
    def matrix3(self) -> _Mat3Like: ...
    @property
    def translation(self) -> _Vec3Like: ...

# Objects that are not instances are accepted as shapes by their attributes, read in this order.
class _SphereAttrs(Protocol):
    @property
    def center(self) -> _Vec3Like: ...
    @property
    def radius(self) -> float: ...

class _CapsuleAttrs(Protocol):  # also read as a Cylinder, and without radius as a LineSegment
    @property
    def p1(self) -> _Vec3Like: ...
    @property
    def p2(self) -> _Vec3Like: ...

class _CuboidAttrs(Protocol):
    @property
    def center(self) -> _Vec3Like: ...
    @property
    def half_extents(self) -> _Vec3Like: ...
    @property
    def axes(self) -> Sequence[_Vec3Like]: ...

class _PlaneAttrs(Protocol):
    @property
    def normal(self) -> _Vec3Like: ...
    @property
    def d(self) -> float: ...

class _LineAttrs(Protocol):  # a Line or a Ray
    @property
    def origin(self) -> _Vec3Like: ...
    @property
    def dir(self) -> _Vec3Like: ...

class _PolytopeAttrs(Protocol):
    @property
    def planes(self) -> Any: ...
    @property
    def vertices(self) -> Any: ...

class _PolygonAttrs(Protocol):
    @property
    def center(self) -> _Vec3Like: ...
    @property
    def normal(self) -> _Vec3Like: ...
    @property
    def u_axis(self) -> _Vec3Like: ...
    @property
    def v_axis(self) -> _Vec3Like: ...
    @property
    def vertices_2d(self) -> Any: ...

class _ColliderAccessors(Protocol):
    def spheres(self) -> Any: ...

_Vec2Like: TypeAlias = Union[Vec2, _SupportsXY]
_Vec3Like: TypeAlias = Union[Vec3, Sequence[float], NDArray[Any], _SupportsXYZ]
_Vec4Like: TypeAlias = Union[Vec4, Sequence[float], NDArray[Any], _SupportsXYZW]
_QuatLike: TypeAlias = Union[Quat, Sequence[float], NDArray[Any], _SupportsXYZW]
_Mat3Like: TypeAlias = Union[Mat3, _SupportsColsArray]
_Mat4Like: TypeAlias = Union[Mat4, _SupportsColsArray]
_Affine3Like: TypeAlias = Union[Affine3, _SupportsAffine3]
# Point lists: a sequence of vectors, or any (N, 3) NumPy array (the runtime iterates it row by row).
_Points3: TypeAlias = Union[Sequence[_Vec3Like], NDArray[Any]]
_Points2: TypeAlias = Union[Sequence[Sequence[float]], NDArray[Any]]
_Floats: TypeAlias = Union[Sequence[float], NDArray[Any]]
_Floats2D: TypeAlias = Union[Sequence[Sequence[float]], NDArray[Any]]
_PickleState: TypeAlias = Union[bytes, bytearray, Sequence[int]]
_AnyShape: TypeAlias = Union[
    Sphere, Capsule, Cuboid, Cylinder, ConvexPolytope, ConvexPolygon, Line, Ray, LineSegment, Plane, Pointcloud
]
_SphereLike: TypeAlias = Union[Sphere, _SphereAttrs]
_ShapeLike: TypeAlias = Union[
    _AnyShape, _SphereAttrs, _CapsuleAttrs, _CuboidAttrs, _PlaneAttrs, _LineAttrs, _PolytopeAttrs, _PolygonAttrs
]
_ColliderLike: TypeAlias = Union[Collider, _ShapeLike, Iterable[_ShapeLike], _ColliderAccessors, None]

@final
class EulerRot:
    """Rotation order of Euler angles: `XYZ` etc. rotate about the intrinsic (moving) axes, the `...Ex` members about
    the extrinsic (fixed) axes. Members compare by value and are not hashable.
    """
    ZYX: ClassVar[EulerRot]
    ZXY: ClassVar[EulerRot]
    YXZ: ClassVar[EulerRot]
    YZX: ClassVar[EulerRot]
    XYZ: ClassVar[EulerRot]
    XZY: ClassVar[EulerRot]
    ZYZ: ClassVar[EulerRot]
    ZXZ: ClassVar[EulerRot]
    YXY: ClassVar[EulerRot]
    YZY: ClassVar[EulerRot]
    XYX: ClassVar[EulerRot]
    XZX: ClassVar[EulerRot]
    ZYXEx: ClassVar[EulerRot]
    ZXYEx: ClassVar[EulerRot]
    YXZEx: ClassVar[EulerRot]
    YZXEx: ClassVar[EulerRot]
    XYZEx: ClassVar[EulerRot]
    XZYEx: ClassVar[EulerRot]
    ZYZEx: ClassVar[EulerRot]
    ZXZEx: ClassVar[EulerRot]
    YXYEx: ClassVar[EulerRot]
    YZYEx: ClassVar[EulerRot]
    XYXEx: ClassVar[EulerRot]
    XZXEx: ClassVar[EulerRot]
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]
    def __int__(self) -> int: ...

@final
class Vec2:
    """Immutable double-precision 2-vector. Operators work per component with another vector or a number; `==` is
    exact, use `abs_diff_eq` for tolerance.
    """
    ZERO: ClassVar[Vec2]
    ONE: ClassVar[Vec2]
    NEG_ONE: ClassVar[Vec2]
    INFINITY: ClassVar[Vec2]
    NEG_INFINITY: ClassVar[Vec2]
    NAN: ClassVar[Vec2]
    X: ClassVar[Vec2]
    NEG_X: ClassVar[Vec2]
    Y: ClassVar[Vec2]
    NEG_Y: ClassVar[Vec2]
    def __new__(cls, x: float = ..., y: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Vec2:
        """Vec2(x=0, y=0)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __radd__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __sub__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __rsub__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __mul__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __rmul__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __truediv__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __rtruediv__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __mod__(self, value: _Vec2Like | float, /) -> Vec2: ...
    def __neg__(self) -> Vec2: ...
    def __pos__(self) -> Vec2: ...
    def __len__(self) -> int: ...
    def __getitem__(self, key: int, /) -> float: ...
    def __iter__(self) -> Iterator[float]: ...
    def abs_diff_eq(self, rhs: _Vec2Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def splat(v: float) -> Vec2:
        """A Vec2 with every component set to `v`."""
    @staticmethod
    def from_array(a: _Floats) -> Vec2:
        """Build from a sequence (or 1-D array) of exactly 2 numbers."""
    def to_array(self) -> list[float]:
        """The components as a list of floats."""
    def to_list(self) -> list[float]:
        """The components as a list of floats."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Vec2:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def dot(self, rhs: _Vec2Like) -> float:
        """Dot product."""
    def length(self) -> float:
        """Euclidean length."""
    def length_squared(self) -> float:
        """Squared length (no square root)."""
    def length_recip(self) -> float:
        """1 / length (inf for the zero vector)."""
    def distance(self, rhs: _Vec2Like) -> float:
        """Euclidean distance to `rhs`."""
    def distance_squared(self, rhs: _Vec2Like) -> float:
        """Squared distance to `rhs`."""
    def element_sum(self) -> float:
        """Sum of the components."""
    def element_product(self) -> float:
        """Product of the components."""
    def min_element(self) -> float:
        """Smallest component."""
    def max_element(self) -> float:
        """Largest component."""
    def min_position(self) -> int:
        """Index of the smallest component."""
    def max_position(self) -> int:
        """Index of the largest component."""
    def normalize(self) -> Vec2:
        """Unit vector in the same direction (NaN components for a zero vector; see `try_normalize`)."""
    def try_normalize(self) -> Vec2 | None:
        """Unit vector, or None when the length is zero or not finite."""
    def normalize_or(self, fallback: _Vec2Like) -> Vec2:
        """Unit vector, or `fallback` when it cannot be normalised."""
    def normalize_or_zero(self) -> Vec2:
        """Unit vector, or the zero vector when it cannot be normalised."""
    def normalize_and_length(self) -> tuple[Vec2, float]:
        """(unit vector, length)."""
    def is_normalized(self) -> bool:
        """Whether the length is 1 within a small tolerance."""
    def clamp_length(self, min: float, max: float) -> Vec2:
        """Same direction with the length clamped to [min, max]."""
    def clamp_length_max(self, max: float) -> Vec2:
        """Same direction with the length at most `max`."""
    def clamp_length_min(self, min: float) -> Vec2:
        """Same direction with the length at least `min`."""
    def project_onto(self, rhs: _Vec2Like) -> Vec2:
        """Projection onto `rhs` (any length, non-zero)."""
    def reject_from(self, rhs: _Vec2Like) -> Vec2:
        """Component orthogonal to `rhs` (self minus its projection)."""
    def project_onto_normalized(self, rhs: _Vec2Like) -> Vec2:
        """Projection onto a unit vector `rhs` (not checked)."""
    def reject_from_normalized(self, rhs: _Vec2Like) -> Vec2:
        """Component orthogonal to a unit vector `rhs` (not checked)."""
    def reflect(self, normal: _Vec2Like) -> Vec2:
        """Reflection about the plane with unit `normal`."""
    def refract(self, normal: _Vec2Like, eta: float) -> Vec2:
        """Refraction of a unit incident vector through unit `normal` with ratio `eta`; zero vector on total internal
        reflection.
        """
    def lerp(self, rhs: _Vec2Like, s: float) -> Vec2:
        """Linear interpolation: self + (rhs - self) * s (s is not clamped)."""
    def midpoint(self, rhs: _Vec2Like) -> Vec2:
        """(self + rhs) / 2."""
    def move_towards(self, rhs: _Vec2Like, d: float) -> Vec2:
        """Move towards `rhs` by at most distance `d` (reaches rhs when closer than d)."""
    def min(self, rhs: _Vec2Like) -> Vec2:
        """Per-component minimum."""
    def max(self, rhs: _Vec2Like) -> Vec2:
        """Per-component maximum."""
    def clamp(self, min: _Vec2Like, max: _Vec2Like) -> Vec2:
        """Per-component clamp between `min` and `max`."""
    def saturate(self) -> Vec2:
        """Per-component clamp to [0, 1]."""
    def abs(self) -> Vec2:
        """Per-component absolute value."""
    def signum(self) -> Vec2:
        """Per-component sign: 1.0 or -1.0 by the sign bit (-0.0 gives -1.0); NaN stays NaN."""
    def copysign(self, rhs: _Vec2Like) -> Vec2:
        """Magnitudes of self with the signs of `rhs`."""
    def floor(self) -> Vec2:
        """Per-component floor."""
    def ceil(self) -> Vec2:
        """Per-component ceiling."""
    def trunc(self) -> Vec2:
        """Per-component truncation towards zero."""
    def round(self) -> Vec2:
        """Per-component rounding, halves away from zero."""
    def fract(self) -> Vec2:
        """Per-component self - trunc(self)."""
    def fract_gl(self) -> Vec2:
        """Per-component self - floor(self) (GLSL fract)."""
    def exp(self) -> Vec2:
        """Per-component e**x."""
    def exp2(self) -> Vec2:
        """Per-component 2**x."""
    def ln(self) -> Vec2:
        """Per-component natural logarithm."""
    def log2(self) -> Vec2:
        """Per-component base-2 logarithm."""
    def sqrt(self) -> Vec2:
        """Per-component square root."""
    def sin(self) -> Vec2:
        """Per-component sine (radians)."""
    def cos(self) -> Vec2:
        """Per-component cosine (radians)."""
    def sin_cos(self) -> tuple[Vec2, Vec2]:
        """(sin, cos) per component."""
    def recip(self) -> Vec2:
        """Per-component 1 / x."""
    def powf(self, n: float) -> Vec2:
        """Per-component x ** n."""
    def mul_add(self, a: _Vec2Like, b: _Vec2Like) -> Vec2:
        """self * a + b per component (fused multiply-add)."""
    def step(self, rhs: _Vec2Like) -> Vec2:
        """Per component: 0.0 where rhs < self, else 1.0."""
    def div_euclid(self, rhs: _Vec2Like) -> Vec2:
        """Per-component Euclidean division."""
    def rem_euclid(self, rhs: _Vec2Like) -> Vec2:
        """Per-component Euclidean remainder (never negative for positive rhs)."""
    def is_finite(self) -> bool:
        """True when every component is finite."""
    def is_nan(self) -> bool:
        """True when any component is NaN."""
    def with_x(self, x: float) -> Vec2:
        """A copy with x replaced."""
    def with_y(self, y: float) -> Vec2:
        """A copy with y replaced."""
    def extend(self, z: float) -> Vec3:
        """A vector one dimension larger with the given last component."""
    def perp(self) -> Vec2:
        """The vector turned a quarter turn counter-clockwise: (-y, x)."""
    def perp_dot(self, rhs: _Vec2Like) -> float:
        """2-D cross product: self.x * rhs.y - self.y * rhs.x."""
    def rotate(self, rhs: _Vec2Like) -> Vec2:
        """Complex multiplication: rotates `rhs` by the angle of self and scales by its length."""
    def angle_to(self, rhs: _Vec2Like) -> float:
        """Signed angle in radians from self to `rhs`."""
    def rotate_towards(self, rhs: _Vec2Like, max_angle: float) -> Vec2:
        """Rotate towards the direction of `rhs` by at most `max_angle` radians."""
    @property
    def x(self) -> float:
        """The x component."""
    @property
    def y(self) -> float:
        """The y component."""

@final
class Vec3:
    """Immutable double-precision 3-vector, the point/direction type every method returns. Accepted wherever a vector
    is asked for: a tuple, list, NumPy array or object with x/y/z works too. Operators work per component; `==` is
    exact.
    """
    ZERO: ClassVar[Vec3]
    ONE: ClassVar[Vec3]
    NEG_ONE: ClassVar[Vec3]
    INFINITY: ClassVar[Vec3]
    NEG_INFINITY: ClassVar[Vec3]
    NAN: ClassVar[Vec3]
    X: ClassVar[Vec3]
    NEG_X: ClassVar[Vec3]
    Y: ClassVar[Vec3]
    NEG_Y: ClassVar[Vec3]
    Z: ClassVar[Vec3]
    NEG_Z: ClassVar[Vec3]
    def __new__(cls, x: float = ..., y: float = ..., z: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Vec3:
        """Vec3(x=0, y=0, z=0)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __radd__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __sub__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __rsub__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __mul__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __rmul__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __truediv__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __rtruediv__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __mod__(self, value: _Vec3Like | float, /) -> Vec3: ...
    def __neg__(self) -> Vec3: ...
    def __pos__(self) -> Vec3: ...
    def __len__(self) -> int: ...
    def __getitem__(self, key: int, /) -> float: ...
    def __iter__(self) -> Iterator[float]: ...
    def abs_diff_eq(self, rhs: _Vec3Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def splat(v: float) -> Vec3:
        """A Vec3 with every component set to `v`."""
    @staticmethod
    def from_array(a: _Floats) -> Vec3:
        """Build from a sequence (or 1-D array) of exactly 3 numbers."""
    def to_array(self) -> list[float]:
        """The components as a list of floats."""
    def to_list(self) -> list[float]:
        """The components as a list of floats."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Vec3:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def dot(self, rhs: _Vec3Like) -> float:
        """Dot product."""
    def length(self) -> float:
        """Euclidean length."""
    def length_squared(self) -> float:
        """Squared length (no square root)."""
    def length_recip(self) -> float:
        """1 / length (inf for the zero vector)."""
    def distance(self, rhs: _Vec3Like) -> float:
        """Euclidean distance to `rhs`."""
    def distance_squared(self, rhs: _Vec3Like) -> float:
        """Squared distance to `rhs`."""
    def element_sum(self) -> float:
        """Sum of the components."""
    def element_product(self) -> float:
        """Product of the components."""
    def min_element(self) -> float:
        """Smallest component."""
    def max_element(self) -> float:
        """Largest component."""
    def min_position(self) -> int:
        """Index of the smallest component."""
    def max_position(self) -> int:
        """Index of the largest component."""
    def normalize(self) -> Vec3:
        """Unit vector in the same direction (NaN components for a zero vector; see `try_normalize`)."""
    def try_normalize(self) -> Vec3 | None:
        """Unit vector, or None when the length is zero or not finite."""
    def normalize_or(self, fallback: _Vec3Like) -> Vec3:
        """Unit vector, or `fallback` when it cannot be normalised."""
    def normalize_or_zero(self) -> Vec3:
        """Unit vector, or the zero vector when it cannot be normalised."""
    def normalize_and_length(self) -> tuple[Vec3, float]:
        """(unit vector, length)."""
    def is_normalized(self) -> bool:
        """Whether the length is 1 within a small tolerance."""
    def clamp_length(self, min: float, max: float) -> Vec3:
        """Same direction with the length clamped to [min, max]."""
    def clamp_length_max(self, max: float) -> Vec3:
        """Same direction with the length at most `max`."""
    def clamp_length_min(self, min: float) -> Vec3:
        """Same direction with the length at least `min`."""
    def project_onto(self, rhs: _Vec3Like) -> Vec3:
        """Projection onto `rhs` (any length, non-zero)."""
    def reject_from(self, rhs: _Vec3Like) -> Vec3:
        """Component orthogonal to `rhs` (self minus its projection)."""
    def project_onto_normalized(self, rhs: _Vec3Like) -> Vec3:
        """Projection onto a unit vector `rhs` (not checked)."""
    def reject_from_normalized(self, rhs: _Vec3Like) -> Vec3:
        """Component orthogonal to a unit vector `rhs` (not checked)."""
    def reflect(self, normal: _Vec3Like) -> Vec3:
        """Reflection about the plane with unit `normal`."""
    def refract(self, normal: _Vec3Like, eta: float) -> Vec3:
        """Refraction of a unit incident vector through unit `normal` with ratio `eta`; zero vector on total internal
        reflection.
        """
    def lerp(self, rhs: _Vec3Like, s: float) -> Vec3:
        """Linear interpolation: self + (rhs - self) * s (s is not clamped)."""
    def midpoint(self, rhs: _Vec3Like) -> Vec3:
        """(self + rhs) / 2."""
    def move_towards(self, rhs: _Vec3Like, d: float) -> Vec3:
        """Move towards `rhs` by at most distance `d` (reaches rhs when closer than d)."""
    def min(self, rhs: _Vec3Like) -> Vec3:
        """Per-component minimum."""
    def max(self, rhs: _Vec3Like) -> Vec3:
        """Per-component maximum."""
    def clamp(self, min: _Vec3Like, max: _Vec3Like) -> Vec3:
        """Per-component clamp between `min` and `max`."""
    def saturate(self) -> Vec3:
        """Per-component clamp to [0, 1]."""
    def abs(self) -> Vec3:
        """Per-component absolute value."""
    def signum(self) -> Vec3:
        """Per-component sign: 1.0 or -1.0 by the sign bit (-0.0 gives -1.0); NaN stays NaN."""
    def copysign(self, rhs: _Vec3Like) -> Vec3:
        """Magnitudes of self with the signs of `rhs`."""
    def floor(self) -> Vec3:
        """Per-component floor."""
    def ceil(self) -> Vec3:
        """Per-component ceiling."""
    def trunc(self) -> Vec3:
        """Per-component truncation towards zero."""
    def round(self) -> Vec3:
        """Per-component rounding, halves away from zero."""
    def fract(self) -> Vec3:
        """Per-component self - trunc(self)."""
    def fract_gl(self) -> Vec3:
        """Per-component self - floor(self) (GLSL fract)."""
    def exp(self) -> Vec3:
        """Per-component e**x."""
    def exp2(self) -> Vec3:
        """Per-component 2**x."""
    def ln(self) -> Vec3:
        """Per-component natural logarithm."""
    def log2(self) -> Vec3:
        """Per-component base-2 logarithm."""
    def sqrt(self) -> Vec3:
        """Per-component square root."""
    def sin(self) -> Vec3:
        """Per-component sine (radians)."""
    def cos(self) -> Vec3:
        """Per-component cosine (radians)."""
    def sin_cos(self) -> tuple[Vec3, Vec3]:
        """(sin, cos) per component."""
    def recip(self) -> Vec3:
        """Per-component 1 / x."""
    def powf(self, n: float) -> Vec3:
        """Per-component x ** n."""
    def mul_add(self, a: _Vec3Like, b: _Vec3Like) -> Vec3:
        """self * a + b per component (fused multiply-add)."""
    def step(self, rhs: _Vec3Like) -> Vec3:
        """Per component: 0.0 where rhs < self, else 1.0."""
    def div_euclid(self, rhs: _Vec3Like) -> Vec3:
        """Per-component Euclidean division."""
    def rem_euclid(self, rhs: _Vec3Like) -> Vec3:
        """Per-component Euclidean remainder (never negative for positive rhs)."""
    def is_finite(self) -> bool:
        """True when every component is finite."""
    def is_nan(self) -> bool:
        """True when any component is NaN."""
    def with_x(self, x: float) -> Vec3:
        """A copy with x replaced."""
    def with_y(self, y: float) -> Vec3:
        """A copy with y replaced."""
    def with_z(self, z: float) -> Vec3:
        """A copy with z replaced."""
    def extend(self, w: float) -> Vec4:
        """A vector one dimension larger with the given last component."""
    def truncate(self) -> Vec2:
        """The vector without its last component."""
    def to_homogeneous(self) -> Vec4:
        """(x, y, z, 1) as a Vec4."""
    @staticmethod
    def from_homogeneous(v: _Vec4Like) -> Vec3:
        """(x, y, z) / w of a Vec4."""
    def cross(self, rhs: _Vec3Like) -> Vec3:
        """Cross product (right-handed)."""
    def angle_between(self, rhs: _Vec3Like) -> float:
        """Unsigned angle in radians between the two directions."""
    def rotate_x(self, angle: float) -> Vec3:
        """Rotated about the x axis by `angle` radians."""
    def rotate_y(self, angle: float) -> Vec3:
        """Rotated about the y axis by `angle` radians."""
    def rotate_z(self, angle: float) -> Vec3:
        """Rotated about the z axis by `angle` radians."""
    def rotate_axis(self, axis: _Vec3Like, angle: float) -> Vec3:
        """Rotated about `axis` (normalised for you) by `angle` radians."""
    def any_orthogonal_vector(self) -> Vec3:
        """Some vector orthogonal to self (not normalised)."""
    def any_orthonormal_vector(self) -> Vec3:
        """Some unit vector orthogonal to self (self must be a unit vector)."""
    def any_orthonormal_pair(self) -> tuple[Vec3, Vec3]:
        """Two unit vectors that with self (a unit vector) form an orthonormal basis."""
    def slerp(self, rhs: _Vec3Like, s: float) -> Vec3:
        """Spherical interpolation of direction and linear interpolation of length towards `rhs`."""
    def rotate_towards(self, rhs: _Vec3Like, max_angle: float) -> Vec3:
        """Rotate towards the direction of `rhs` by at most `max_angle` radians; raises InternalFailure when the angle
        is undefined.
        """
    def to_dict(self) -> list[float]:
        """The list form: the components as a list of floats."""
    def to_json(self) -> str:
        """The JSON text of the list form."""
    @staticmethod
    def from_dict(obj: Sequence[float]) -> Vec3:
        """Build from the list form (a sequence of numbers); raises on a bad form."""
    @staticmethod
    def try_from_dict(obj: object) -> Vec3 | None:
        """Like `from_dict` but returns None on a bad form."""
    @staticmethod
    def from_json(json: str) -> Vec3:
        """Build from the JSON text of the list form; raises ValueError on bad text."""
    @staticmethod
    def try_from_json(json: str) -> Vec3 | None:
        """Like `from_json` but returns None on bad text."""
    def angle(self, ref_axis: _Vec3Like | None = ...) -> Mat3:
        """Not a number: the rotation Mat3 that turns the direction of `ref_axis` (default +x) onto self. ValueError
        for a zero vector.
        """
    @staticmethod
    def from_spherical(rotation: _Mat3Like, radius: float) -> Vec3:
        """(rotation @ (1, 0, 0)) * radius."""
    @property
    def x(self) -> float:
        """The x component."""
    @property
    def y(self) -> float:
        """The y component."""
    @property
    def z(self) -> float:
        """The z component."""

@final
class Vec4:
    """Immutable double-precision 4-vector (x, y, z, w). Operators work per component; `==` is exact."""
    ZERO: ClassVar[Vec4]
    ONE: ClassVar[Vec4]
    NEG_ONE: ClassVar[Vec4]
    INFINITY: ClassVar[Vec4]
    NEG_INFINITY: ClassVar[Vec4]
    NAN: ClassVar[Vec4]
    X: ClassVar[Vec4]
    NEG_X: ClassVar[Vec4]
    Y: ClassVar[Vec4]
    NEG_Y: ClassVar[Vec4]
    Z: ClassVar[Vec4]
    NEG_Z: ClassVar[Vec4]
    W: ClassVar[Vec4]
    NEG_W: ClassVar[Vec4]
    def __new__(cls, x: float = ..., y: float = ..., z: float = ..., w: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Vec4:
        """Vec4(x=0, y=0, z=0, w=0)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __radd__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __sub__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __rsub__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __mul__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __rmul__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __truediv__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __rtruediv__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __mod__(self, value: _Vec4Like | float, /) -> Vec4: ...
    def __neg__(self) -> Vec4: ...
    def __pos__(self) -> Vec4: ...
    def __len__(self) -> int: ...
    def __getitem__(self, key: int, /) -> float: ...
    def __iter__(self) -> Iterator[float]: ...
    def abs_diff_eq(self, rhs: _Vec4Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def splat(v: float) -> Vec4:
        """A Vec4 with every component set to `v`."""
    @staticmethod
    def from_array(a: _Floats) -> Vec4:
        """Build from a sequence (or 1-D array) of exactly 4 numbers."""
    def to_array(self) -> list[float]:
        """The components as a list of floats."""
    def to_list(self) -> list[float]:
        """The components as a list of floats."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Vec4:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def dot(self, rhs: _Vec4Like) -> float:
        """Dot product."""
    def length(self) -> float:
        """Euclidean length."""
    def length_squared(self) -> float:
        """Squared length (no square root)."""
    def length_recip(self) -> float:
        """1 / length (inf for the zero vector)."""
    def distance(self, rhs: _Vec4Like) -> float:
        """Euclidean distance to `rhs`."""
    def distance_squared(self, rhs: _Vec4Like) -> float:
        """Squared distance to `rhs`."""
    def element_sum(self) -> float:
        """Sum of the components."""
    def element_product(self) -> float:
        """Product of the components."""
    def min_element(self) -> float:
        """Smallest component."""
    def max_element(self) -> float:
        """Largest component."""
    def min_position(self) -> int:
        """Index of the smallest component."""
    def max_position(self) -> int:
        """Index of the largest component."""
    def normalize(self) -> Vec4:
        """Unit vector in the same direction (NaN components for a zero vector; see `try_normalize`)."""
    def try_normalize(self) -> Vec4 | None:
        """Unit vector, or None when the length is zero or not finite."""
    def normalize_or(self, fallback: _Vec4Like) -> Vec4:
        """Unit vector, or `fallback` when it cannot be normalised."""
    def normalize_or_zero(self) -> Vec4:
        """Unit vector, or the zero vector when it cannot be normalised."""
    def normalize_and_length(self) -> tuple[Vec4, float]:
        """(unit vector, length)."""
    def is_normalized(self) -> bool:
        """Whether the length is 1 within a small tolerance."""
    def clamp_length(self, min: float, max: float) -> Vec4:
        """Same direction with the length clamped to [min, max]."""
    def clamp_length_max(self, max: float) -> Vec4:
        """Same direction with the length at most `max`."""
    def clamp_length_min(self, min: float) -> Vec4:
        """Same direction with the length at least `min`."""
    def project_onto(self, rhs: _Vec4Like) -> Vec4:
        """Projection onto `rhs` (any length, non-zero)."""
    def reject_from(self, rhs: _Vec4Like) -> Vec4:
        """Component orthogonal to `rhs` (self minus its projection)."""
    def project_onto_normalized(self, rhs: _Vec4Like) -> Vec4:
        """Projection onto a unit vector `rhs` (not checked)."""
    def reject_from_normalized(self, rhs: _Vec4Like) -> Vec4:
        """Component orthogonal to a unit vector `rhs` (not checked)."""
    def reflect(self, normal: _Vec4Like) -> Vec4:
        """Reflection about the plane with unit `normal`."""
    def refract(self, normal: _Vec4Like, eta: float) -> Vec4:
        """Refraction of a unit incident vector through unit `normal` with ratio `eta`; zero vector on total internal
        reflection.
        """
    def lerp(self, rhs: _Vec4Like, s: float) -> Vec4:
        """Linear interpolation: self + (rhs - self) * s (s is not clamped)."""
    def midpoint(self, rhs: _Vec4Like) -> Vec4:
        """(self + rhs) / 2."""
    def move_towards(self, rhs: _Vec4Like, d: float) -> Vec4:
        """Move towards `rhs` by at most distance `d` (reaches rhs when closer than d)."""
    def min(self, rhs: _Vec4Like) -> Vec4:
        """Per-component minimum."""
    def max(self, rhs: _Vec4Like) -> Vec4:
        """Per-component maximum."""
    def clamp(self, min: _Vec4Like, max: _Vec4Like) -> Vec4:
        """Per-component clamp between `min` and `max`."""
    def saturate(self) -> Vec4:
        """Per-component clamp to [0, 1]."""
    def abs(self) -> Vec4:
        """Per-component absolute value."""
    def signum(self) -> Vec4:
        """Per-component sign: 1.0 or -1.0 by the sign bit (-0.0 gives -1.0); NaN stays NaN."""
    def copysign(self, rhs: _Vec4Like) -> Vec4:
        """Magnitudes of self with the signs of `rhs`."""
    def floor(self) -> Vec4:
        """Per-component floor."""
    def ceil(self) -> Vec4:
        """Per-component ceiling."""
    def trunc(self) -> Vec4:
        """Per-component truncation towards zero."""
    def round(self) -> Vec4:
        """Per-component rounding, halves away from zero."""
    def fract(self) -> Vec4:
        """Per-component self - trunc(self)."""
    def fract_gl(self) -> Vec4:
        """Per-component self - floor(self) (GLSL fract)."""
    def exp(self) -> Vec4:
        """Per-component e**x."""
    def exp2(self) -> Vec4:
        """Per-component 2**x."""
    def ln(self) -> Vec4:
        """Per-component natural logarithm."""
    def log2(self) -> Vec4:
        """Per-component base-2 logarithm."""
    def sqrt(self) -> Vec4:
        """Per-component square root."""
    def sin(self) -> Vec4:
        """Per-component sine (radians)."""
    def cos(self) -> Vec4:
        """Per-component cosine (radians)."""
    def sin_cos(self) -> tuple[Vec4, Vec4]:
        """(sin, cos) per component."""
    def recip(self) -> Vec4:
        """Per-component 1 / x."""
    def powf(self, n: float) -> Vec4:
        """Per-component x ** n."""
    def mul_add(self, a: _Vec4Like, b: _Vec4Like) -> Vec4:
        """self * a + b per component (fused multiply-add)."""
    def step(self, rhs: _Vec4Like) -> Vec4:
        """Per component: 0.0 where rhs < self, else 1.0."""
    def div_euclid(self, rhs: _Vec4Like) -> Vec4:
        """Per-component Euclidean division."""
    def rem_euclid(self, rhs: _Vec4Like) -> Vec4:
        """Per-component Euclidean remainder (never negative for positive rhs)."""
    def is_finite(self) -> bool:
        """True when every component is finite."""
    def is_nan(self) -> bool:
        """True when any component is NaN."""
    def with_x(self, x: float) -> Vec4:
        """A copy with x replaced."""
    def with_y(self, y: float) -> Vec4:
        """A copy with y replaced."""
    def with_z(self, z: float) -> Vec4:
        """A copy with z replaced."""
    def with_w(self, w: float) -> Vec4:
        """A copy with w replaced."""
    def truncate(self) -> Vec3:
        """The vector without its last component."""
    @property
    def x(self) -> float:
        """The x component."""
    @property
    def y(self) -> float:
        """The y component."""
    @property
    def z(self) -> float:
        """The z component."""
    @property
    def w(self) -> float:
        """The w component."""

@final
class Quat:
    """Immutable double-precision quaternion stored as (x, y, z, w), scalar last. `q * v` rotates a Vec3, `q * r`
    composes (r applied first). Rotations expect a unit quaternion; nothing is normalised for you.
    """
    IDENTITY: ClassVar[Quat]
    NAN: ClassVar[Quat]
    def __new__(cls, x: float = ..., y: float = ..., z: float = ..., w: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Quat:
        """Quat(x=0, y=0, z=0, w=1) from raw components (not normalised)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _QuatLike, /) -> Quat: ...
    def __sub__(self, value: _QuatLike, /) -> Quat: ...
    @overload
    def __mul__(self, value: Quat | Vec4 | float, /) -> Quat: ...
    @overload
    def __mul__(self, value: Vec3 | tuple[float, float, float], /) -> Vec3: ...
    @overload
    def __mul__(self, value: tuple[float, float, float, float], /) -> Quat: ...
    @overload
    def __mul__(self, value: _Vec3Like | _QuatLike, /) -> Vec3 | Quat: ...
    def __rmul__(self, value: float, /) -> Quat: ...
    def __truediv__(self, value: float, /) -> Quat: ...
    def __neg__(self) -> Quat: ...
    def abs_diff_eq(self, rhs: _QuatLike, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def from_xyzw(x: float, y: float, z: float, w: float) -> Quat:
        """From raw components, scalar last (not normalised)."""
    @staticmethod
    def from_axis_angle(axis: _Vec3Like, angle: float) -> Quat:
        """Rotation of `angle` radians about unit `axis` (right-handed)."""
    @staticmethod
    def from_scaled_axis(v: _Vec3Like) -> Quat:
        """Rotation about the direction of `v` by |v| radians."""
    @staticmethod
    def from_rotation_x(angle: float) -> Quat:
        """Rotation about +x by `angle` radians."""
    @staticmethod
    def from_rotation_y(angle: float) -> Quat:
        """Rotation about +y by `angle` radians."""
    @staticmethod
    def from_rotation_z(angle: float) -> Quat:
        """Rotation about +z by `angle` radians."""
    @staticmethod
    def from_euler(order: EulerRot, a: float, b: float, c: float) -> Quat:
        """Rotation from three Euler angles (radians) in the given order."""
    @staticmethod
    def from_rotation_axes(x_axis: _Vec3Like, y_axis: _Vec3Like, z_axis: _Vec3Like) -> Quat:
        """Rotation whose matrix has these orthonormal columns."""
    @staticmethod
    def from_mat3(mat: _Mat3Like) -> Quat:
        """Rotation of a pure rotation matrix (no scale)."""
    @staticmethod
    def from_mat4(mat: _Mat4Like) -> Quat:
        """Rotation of the upper 3x3 block of a matrix without scale."""
    @staticmethod
    def from_affine3(a: _Affine3Like) -> Quat:
        """Rotation of the linear part of an affine transform without scale."""
    @staticmethod
    def from_rotation_arc(from_: _Vec3Like, /, to: _Vec3Like) -> Quat:
        """Shortest rotation turning unit vector `from` onto unit vector `to` (pass `from` by position)."""
    @staticmethod
    def from_rotation_arc_colinear(from_: _Vec3Like, /, to: _Vec3Like) -> Quat:
        """Shortest rotation turning `from` onto `to` or onto -`to`, whichever is smaller."""
    @staticmethod
    def from_rotation_arc_2d(from_: _Vec2Like, /, to: _Vec2Like) -> Quat:
        """Rotation about +z turning unit 2-D `from` onto `to`."""
    @staticmethod
    def look_to_rh(dir: _Vec3Like, up: _Vec3Like) -> Quat:
        """Right-handed view rotation looking along `dir` with `up`."""
    @staticmethod
    def look_to_lh(dir: _Vec3Like, up: _Vec3Like) -> Quat:
        """Left-handed view rotation looking along `dir` with `up`."""
    @staticmethod
    def look_at_rh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Quat:
        """Right-handed view rotation from `eye` towards `center`."""
    @staticmethod
    def look_at_lh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Quat:
        """Left-handed view rotation from `eye` towards `center`."""
    @staticmethod
    def from_array(a: _Floats) -> Quat:
        """Build from a sequence (or 1-D array) of exactly 4 numbers."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Quat:
        """Build from anything NumPy turns into float64 values of the right shape."""
    @staticmethod
    def from_dict(obj: Sequence[float]) -> Quat:
        """Build from the list form (a sequence of numbers); raises on a bad form."""
    @staticmethod
    def try_from_dict(obj: object) -> Quat | None:
        """Like `from_dict` but returns None on a bad form."""
    @staticmethod
    def from_json(json: str) -> Quat:
        """Build from the JSON text of the list form; raises ValueError on bad text."""
    @staticmethod
    def try_from_json(json: str) -> Quat | None:
        """Like `from_json` but returns None on bad text."""
    def conjugate(self) -> Quat:
        """(-x, -y, -z, w): the inverse of a unit quaternion."""
    def inverse(self) -> Quat:
        """The inverse rotation (the conjugate; assumes a unit quaternion)."""
    def dot(self, rhs: _QuatLike) -> float:
        """4-D dot product."""
    def length(self) -> float:
        """4-D norm (1 for a rotation)."""
    def length_squared(self) -> float:
        """Squared length (no square root)."""
    def length_recip(self) -> float:
        """1 / length (inf for the zero vector)."""
    def normalize(self) -> Quat:
        """The unit quaternion in the same direction."""
    def mul_quat(self, rhs: _QuatLike) -> Quat:
        """Composition self * rhs (rhs applied first)."""
    def mul_vec3(self, rhs: _Vec3Like) -> Vec3:
        """`rhs` rotated by this quaternion."""
    def lerp(self, end: _QuatLike, s: float) -> Quat:
        """Normalised linear interpolation towards `end`."""
    def slerp(self, end: _QuatLike, s: float) -> Quat:
        """Spherical linear interpolation towards `end` (shortest path)."""
    def angle_between(self, rhs: _QuatLike) -> float:
        """Angle in radians of the rotation between the two."""
    def rotate_towards(self, rhs: _QuatLike, max_angle: float) -> Quat:
        """Rotate towards `rhs` by at most `max_angle` radians."""
    def to_axis_angle(self) -> tuple[Vec3, float]:
        """(unit axis, angle in radians)."""
    def to_scaled_axis(self) -> Vec3:
        """Rotation axis scaled by the angle in radians."""
    def to_euler(self, order: EulerRot) -> tuple[float, float, float]:
        """Three Euler angles (radians) in the given order."""
    def xyz(self) -> Vec3:
        """The vector part (x, y, z)."""
    def is_finite(self) -> bool:
        """True when every component is finite."""
    def is_nan(self) -> bool:
        """True when any component is NaN."""
    def is_normalized(self) -> bool:
        """Whether the length is 1 within a small tolerance."""
    def is_near_identity(self) -> bool:
        """Whether the rotation angle is tiny."""
    def to_array(self) -> list[float]:
        """The components as a list of floats."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    def to_dict(self) -> list[float]:
        """The list form: the components as a list of floats."""
    def to_json(self) -> str:
        """The JSON text of the list form."""
    @property
    def x(self) -> float:
        """The x component."""
    @property
    def y(self) -> float:
        """The y component."""
    @property
    def z(self) -> float:
        """The z component."""
    @property
    def w(self) -> float:
        """The w component."""

@final
class Mat3:
    """Immutable double-precision 3x3 matrix stored column by column (`x_axis`, `y_axis`, `z_axis` are columns). `m *
    v` and `m * n` multiply.
    """
    IDENTITY: ClassVar[Mat3]
    ZERO: ClassVar[Mat3]
    NAN: ClassVar[Mat3]
    def __new__(cls, x_axis: _Vec3Like | None = ..., y_axis: _Vec3Like | None = ..., z_axis: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Mat3:
        """Mat3(x_axis, y_axis, z_axis) from three columns."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _Mat3Like, /) -> Mat3: ...
    def __radd__(self, value: _Mat3Like, /) -> Mat3: ...
    def __sub__(self, value: _Mat3Like, /) -> Mat3: ...
    def __rsub__(self, value: _Mat3Like, /) -> Mat3: ...
    @overload
    def __mul__(self, value: Mat3 | float, /) -> Mat3: ...
    @overload
    def __mul__(self, value: _Vec3Like, /) -> Vec3: ...
    def __rmul__(self, value: float, /) -> Mat3: ...
    def __truediv__(self, value: float, /) -> Mat3: ...
    def __neg__(self) -> Mat3: ...
    def abs_diff_eq(self, rhs: _Mat3Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def from_cols(x_axis: _Vec3Like, y_axis: _Vec3Like, z_axis: _Vec3Like) -> Mat3:
        """From column vectors."""
    @staticmethod
    def from_cols_array(m: _Floats) -> Mat3:
        """From numbers in column order (a sequence or 1-D array)."""
    @staticmethod
    def from_cols_array_2d(m: _Floats2D) -> Mat3:
        """From a sequence of columns (or a 2-D array whose rows are the columns)."""
    def col(self, index: int) -> Vec3:
        """Column `index` (IndexError when out of range)."""
    def row(self, index: int) -> Vec3:
        """Row `index` (IndexError when out of range)."""
    def to_cols_array(self) -> list[float]:
        """All elements in column order."""
    def to_cols_array_2d(self) -> list[list[float]]:
        """The columns as lists."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Mat3:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def diagonal(self) -> Vec3:
        """The diagonal."""
    def determinant(self) -> float:
        """The determinant."""
    def transpose(self) -> Mat3:
        """The transpose."""
    def inverse(self) -> Mat3:
        """The inverse (non-finite for a singular matrix; see `try_inverse`)."""
    def try_inverse(self) -> Mat3 | None:
        """The inverse, or None when singular."""
    def inverse_or_zero(self) -> Mat3:
        """The inverse, or the zero matrix when singular."""
    def to_euler(self, order: EulerRot) -> tuple[float, float, float]:
        """Euler angles (radians) in the given order of a rotation matrix."""
    def mul_vec3(self, rhs: _Vec3Like) -> Vec3:
        """Matrix @ vector."""
    def mul_transpose_vec3(self, rhs: _Vec3Like) -> Vec3:
        """transpose(matrix) @ vector."""
    def mul_mat3(self, rhs: _Mat3Like) -> Mat3:
        """Matrix product self @ rhs."""
    def add_mat3(self, rhs: _Mat3Like) -> Mat3:
        """Element-wise sum."""
    def sub_mat3(self, rhs: _Mat3Like) -> Mat3:
        """Element-wise difference."""
    def mul_scalar(self, rhs: float) -> Mat3:
        """Every element times `rhs`."""
    def div_scalar(self, rhs: float) -> Mat3:
        """Every element divided by `rhs`."""
    def mul_diagonal_scale(self, scale: _Vec3Like) -> Mat3:
        """Each column multiplied by the matching component of `scale`."""
    def abs(self) -> Mat3:
        """Element-wise absolute value."""
    def recip(self) -> Mat3:
        """Element-wise 1 / x."""
    def is_finite(self) -> bool:
        """True when every element is finite."""
    def is_nan(self) -> bool:
        """True when any element is NaN."""
    @staticmethod
    def from_diagonal(diagonal: _Vec3Like) -> Mat3:
        """Diagonal matrix."""
    @staticmethod
    def from_quat(rotation: _QuatLike) -> Mat3:
        """Rotation matrix of a unit quaternion."""
    @staticmethod
    def from_axis_angle(axis: _Vec3Like, angle: float) -> Mat3:
        """Rotation of `angle` radians about unit `axis`."""
    @staticmethod
    def from_scaled_axis(v: _Vec3Like) -> Mat3:
        """Rotation about the direction of `v` by |v| radians."""
    @staticmethod
    def from_euler(order: EulerRot, a: float, b: float, c: float) -> Mat3:
        """Rotation from three Euler angles (radians) in the given order."""
    @staticmethod
    def from_rotation_x(angle: float) -> Mat3:
        """Rotation about +x by `angle` radians."""
    @staticmethod
    def from_rotation_y(angle: float) -> Mat3:
        """Rotation about +y by `angle` radians."""
    @staticmethod
    def from_rotation_z(angle: float) -> Mat3:
        """Rotation about +z by `angle` radians."""
    @staticmethod
    def from_angle(angle: float) -> Mat3:
        """2-D homogeneous rotation by `angle` radians."""
    @staticmethod
    def from_translation(translation: _Vec2Like) -> Mat3:
        """2-D homogeneous translation."""
    @staticmethod
    def from_scale(scale: _Vec2Like) -> Mat3:
        """2-D homogeneous scale."""
    @staticmethod
    def from_scale_angle_translation(scale: _Vec2Like, angle: float, translation: _Vec2Like) -> Mat3:
        """2-D homogeneous scale, then rotation, then translation."""
    @staticmethod
    def from_mat4(m: _Mat4Like) -> Mat3:
        """Upper-left 3x3 block."""
    @staticmethod
    def from_mat4_minor(m: _Mat4Like, i: int, j: int) -> Mat3:
        """The 3x3 minor without column i and row j."""
    @staticmethod
    def look_to_rh(dir: _Vec3Like, up: _Vec3Like) -> Mat3:
        """Right-handed view rotation looking along `dir` with `up`."""
    @staticmethod
    def look_to_lh(dir: _Vec3Like, up: _Vec3Like) -> Mat3:
        """Left-handed view rotation looking along `dir` with `up`."""
    def transform_point2(self, rhs: _Vec2Like) -> Vec2:
        """2-D point through a homogeneous 2-D transform (translation applied)."""
    def transform_vector2(self, rhs: _Vec2Like) -> Vec2:
        """2-D vector through a homogeneous 2-D transform (no translation)."""
    def to_dict(self) -> list[float]:
        """The list form: the components as a list of floats."""
    def to_json(self) -> str:
        """The JSON text of the list form."""
    @staticmethod
    def from_dict(obj: Sequence[float]) -> Mat3:
        """Build from the list form (a sequence of numbers); raises on a bad form."""
    @staticmethod
    def try_from_dict(obj: object) -> Mat3 | None:
        """Like `from_dict` but returns None on a bad form."""
    @staticmethod
    def from_json(json: str) -> Mat3:
        """Build from the JSON text of the list form; raises ValueError on bad text."""
    @staticmethod
    def try_from_json(json: str) -> Mat3 | None:
        """Like `from_json` but returns None on bad text."""
    @property
    def x_axis(self) -> Vec3:
        """First column."""
    @property
    def y_axis(self) -> Vec3:
        """Second column."""
    @property
    def z_axis(self) -> Vec3:
        """Third column."""

@final
class Mat4:
    """Immutable double-precision 4x4 matrix stored column by column; `m * v`, `m * n` multiply. Includes projection
    and view constructors.
    """
    IDENTITY: ClassVar[Mat4]
    ZERO: ClassVar[Mat4]
    NAN: ClassVar[Mat4]
    def __new__(cls, x_axis: _Vec4Like | None = ..., y_axis: _Vec4Like | None = ..., z_axis: _Vec4Like | None = ..., w_axis: _Vec4Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Mat4:
        """Mat4(x_axis, y_axis, z_axis, w_axis) from four columns."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __add__(self, value: _Mat4Like, /) -> Mat4: ...
    def __radd__(self, value: _Mat4Like, /) -> Mat4: ...
    def __sub__(self, value: _Mat4Like, /) -> Mat4: ...
    def __rsub__(self, value: _Mat4Like, /) -> Mat4: ...
    @overload
    def __mul__(self, value: Mat4 | float, /) -> Mat4: ...
    @overload
    def __mul__(self, value: _Vec4Like, /) -> Vec4: ...
    def __rmul__(self, value: float, /) -> Mat4: ...
    def __truediv__(self, value: float, /) -> Mat4: ...
    def __neg__(self) -> Mat4: ...
    def abs_diff_eq(self, rhs: _Mat4Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def from_cols(x_axis: _Vec4Like, y_axis: _Vec4Like, z_axis: _Vec4Like, w_axis: _Vec4Like) -> Mat4:
        """From column vectors."""
    @staticmethod
    def from_cols_array(m: _Floats) -> Mat4:
        """From numbers in column order (a sequence or 1-D array)."""
    @staticmethod
    def from_cols_array_2d(m: _Floats2D) -> Mat4:
        """From a sequence of columns (or a 2-D array whose rows are the columns)."""
    def col(self, index: int) -> Vec4:
        """Column `index` (IndexError when out of range)."""
    def row(self, index: int) -> Vec4:
        """Row `index` (IndexError when out of range)."""
    def to_cols_array(self) -> list[float]:
        """All elements in column order."""
    def to_cols_array_2d(self) -> list[list[float]]:
        """The columns as lists."""
    def to_numpy(self) -> NDArray[np.float64]:
        """The components as a new float64 NumPy array."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Mat4:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def diagonal(self) -> Vec4:
        """The diagonal."""
    def determinant(self) -> float:
        """The determinant."""
    def transpose(self) -> Mat4:
        """The transpose."""
    def inverse(self) -> Mat4:
        """The inverse (non-finite for a singular matrix; see `try_inverse`)."""
    def try_inverse(self) -> Mat4 | None:
        """The inverse, or None when singular."""
    def inverse_or_zero(self) -> Mat4:
        """The inverse, or the zero matrix when singular."""
    def to_euler(self, order: EulerRot) -> tuple[float, float, float]:
        """Euler angles (radians) in the given order of a rotation matrix."""
    def mul_vec4(self, rhs: _Vec4Like) -> Vec4:
        """Matrix @ vector."""
    def mul_transpose_vec4(self, rhs: _Vec4Like) -> Vec4:
        """transpose(matrix) @ vector."""
    def mul_mat4(self, rhs: _Mat4Like) -> Mat4:
        """Matrix product self @ rhs."""
    def add_mat4(self, rhs: _Mat4Like) -> Mat4:
        """Element-wise sum."""
    def sub_mat4(self, rhs: _Mat4Like) -> Mat4:
        """Element-wise difference."""
    def mul_scalar(self, rhs: float) -> Mat4:
        """Every element times `rhs`."""
    def div_scalar(self, rhs: float) -> Mat4:
        """Every element divided by `rhs`."""
    def mul_diagonal_scale(self, scale: _Vec4Like) -> Mat4:
        """Each column multiplied by the matching component of `scale`."""
    def abs(self) -> Mat4:
        """Element-wise absolute value."""
    def recip(self) -> Mat4:
        """Element-wise 1 / x."""
    def is_finite(self) -> bool:
        """True when every element is finite."""
    def is_nan(self) -> bool:
        """True when any element is NaN."""
    @staticmethod
    def from_diagonal(diagonal: _Vec4Like) -> Mat4:
        """Diagonal matrix."""
    @staticmethod
    def from_quat(rotation: _QuatLike) -> Mat4:
        """Rotation matrix of a unit quaternion."""
    @staticmethod
    def from_axis_angle(axis: _Vec3Like, angle: float) -> Mat4:
        """Rotation of `angle` radians about unit `axis`."""
    @staticmethod
    def from_euler(order: EulerRot, a: float, b: float, c: float) -> Mat4:
        """Rotation from three Euler angles (radians) in the given order."""
    @staticmethod
    def from_rotation_x(angle: float) -> Mat4:
        """Rotation about +x by `angle` radians."""
    @staticmethod
    def from_rotation_y(angle: float) -> Mat4:
        """Rotation about +y by `angle` radians."""
    @staticmethod
    def from_rotation_z(angle: float) -> Mat4:
        """Rotation about +z by `angle` radians."""
    @staticmethod
    def from_mat3(m: _Mat3Like) -> Mat4:
        """Rotation/scale block from a Mat3, no translation."""
    @staticmethod
    def from_mat3_translation(mat3: _Mat3Like, translation: _Vec3Like) -> Mat4:
        """Linear block and translation."""
    @staticmethod
    def from_translation(translation: _Vec3Like) -> Mat4:
        """Translation matrix."""
    @staticmethod
    def from_scale(scale: _Vec3Like) -> Mat4:
        """Scale matrix."""
    @staticmethod
    def from_rotation_translation(rotation: _QuatLike, translation: _Vec3Like) -> Mat4:
        """Rotation by a unit quaternion, then translation."""
    @staticmethod
    def from_scale_rotation_translation(scale: _Vec3Like, rotation: _QuatLike, translation: _Vec3Like) -> Mat4:
        """Scale, then rotation, then translation."""
    def to_scale_rotation_translation(self) -> tuple[Vec3, Quat, Vec3]:
        """Decompose into (scale, rotation, translation)."""
    def transform_point3(self, rhs: _Vec3Like) -> Vec3:
        """Point through the affine part (w = 1; no perspective divide)."""
    def transform_vector3(self, rhs: _Vec3Like) -> Vec3:
        """Direction through the linear part (no translation)."""
    def project_point3(self, rhs: _Vec3Like) -> Vec3:
        """Point through the full matrix with the perspective divide."""
    @staticmethod
    def look_to_rh(eye: _Vec3Like, dir: _Vec3Like, up: _Vec3Like) -> Mat4:
        """Right-handed view matrix at `eye` looking along `dir`."""
    @staticmethod
    def look_to_lh(eye: _Vec3Like, dir: _Vec3Like, up: _Vec3Like) -> Mat4:
        """Left-handed view matrix at `eye` looking along `dir`."""
    @staticmethod
    def look_at_rh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Mat4:
        """Right-handed view matrix at `eye` looking at `center`."""
    @staticmethod
    def look_at_lh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Mat4:
        """Left-handed view matrix at `eye` looking at `center`."""
    @staticmethod
    def perspective_rh_gl(fov_y_radians: float, aspect_ratio: float, z_near: float, z_far: float) -> Mat4:
        """Right-handed perspective projection with OpenGL depth [-1, 1]."""
    @staticmethod
    def perspective_lh(fov_y_radians: float, aspect_ratio: float, z_near: float, z_far: float) -> Mat4:
        """Left-handed perspective projection, depth [0, 1]."""
    @staticmethod
    def perspective_rh(fov_y_radians: float, aspect_ratio: float, z_near: float, z_far: float) -> Mat4:
        """Right-handed perspective projection, depth [0, 1]."""
    @staticmethod
    def perspective_infinite_lh(fov_y_radians: float, aspect_ratio: float, z_near: float) -> Mat4:
        """Left-handed perspective projection with an infinite far plane."""
    @staticmethod
    def perspective_infinite_rh(fov_y_radians: float, aspect_ratio: float, z_near: float) -> Mat4:
        """Right-handed perspective projection with an infinite far plane."""
    @staticmethod
    def perspective_infinite_reverse_lh(fov_y_radians: float, aspect_ratio: float, z_near: float) -> Mat4:
        """Left-handed infinite perspective with reversed depth."""
    @staticmethod
    def perspective_infinite_reverse_rh(fov_y_radians: float, aspect_ratio: float, z_near: float) -> Mat4:
        """Right-handed infinite perspective with reversed depth."""
    @staticmethod
    def orthographic_rh_gl(left: float, right: float, bottom: float, top: float, near: float, far: float) -> Mat4:
        """Right-handed orthographic projection with OpenGL depth [-1, 1]."""
    @staticmethod
    def orthographic_lh(left: float, right: float, bottom: float, top: float, near: float, far: float) -> Mat4:
        """Left-handed orthographic projection, depth [0, 1]."""
    @staticmethod
    def orthographic_rh(left: float, right: float, bottom: float, top: float, near: float, far: float) -> Mat4:
        """Right-handed orthographic projection, depth [0, 1]."""
    @staticmethod
    def frustum_rh_gl(left: float, right: float, bottom: float, top: float, z_near: float, z_far: float) -> Mat4:
        """Right-handed frustum projection with OpenGL depth [-1, 1]."""
    @staticmethod
    def frustum_lh(left: float, right: float, bottom: float, top: float, z_near: float, z_far: float) -> Mat4:
        """Left-handed frustum projection, depth [0, 1]."""
    @staticmethod
    def frustum_rh(left: float, right: float, bottom: float, top: float, z_near: float, z_far: float) -> Mat4:
        """Right-handed frustum projection, depth [0, 1]."""
    @property
    def x_axis(self) -> Vec4:
        """First column."""
    @property
    def y_axis(self) -> Vec4:
        """Second column."""
    @property
    def z_axis(self) -> Vec4:
        """Third column."""
    @property
    def w_axis(self) -> Vec4:
        """Fourth column."""

@final
class Affine3:
    """Immutable double-precision affine transform: `matrix3 @ p + translation`. `a * b` composes (b applied first).
    Shapes take it in `transformed`, which expects a rigid map (rotation + translation).
    """
    IDENTITY: ClassVar[Affine3]
    ZERO: ClassVar[Affine3]
    NAN: ClassVar[Affine3]
    def __new__(cls, translation: _Vec3Like | None = ..., rotation: _Mat3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Affine3:
        """Affine3(translation, rotation): `rotation` is a Mat3 (any linear part, kept unchanged), not a Quat; both are
        required. For a quaternion use `Affine3.from_rotation_translation(q, t)`.
        """
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __hash__(self) -> int: ...
    def __array__(self, dtype: DTypeLike | None = ..., copy: bool | None = ...) -> NDArray[np.float64]: ...
    def __mul__(self, value: _Affine3Like, /) -> Affine3: ...
    def __rmul__(self, value: _Affine3Like, /) -> Affine3: ...
    def abs_diff_eq(self, rhs: _Affine3Like, max_abs_diff: float) -> bool:
        """True when every component differs from `rhs` by at most `max_abs_diff`."""
    @staticmethod
    def just(component: _Vec3Like | _Mat3Like) -> Affine3:
        """A translation (from a vector) or a linear map (from a Mat3), whichever the argument converts to."""
    @staticmethod
    def from_cols(x_axis: _Vec3Like, y_axis: _Vec3Like, z_axis: _Vec3Like, w_axis: _Vec3Like) -> Affine3:
        """From the three columns of `matrix3` and the translation."""
    @staticmethod
    def from_cols_array(m: _Floats) -> Affine3:
        """From 12 numbers: matrix3 in column order, then the translation."""
    @staticmethod
    def from_cols_array_2d(m: _Floats2D) -> Affine3:
        """From 4 columns of 3 numbers: matrix3's columns, then the translation."""
    @staticmethod
    def from_scale(scale: _Vec3Like) -> Affine3:
        """Scale by the components of `scale`, no translation (not rigid: shapes' `transformed` keeps radii)."""
    @staticmethod
    def from_quat(rotation: _QuatLike) -> Affine3:
        """Rotation by a unit quaternion, no translation."""
    @staticmethod
    def from_axis_angle(axis: _Vec3Like, angle: float) -> Affine3:
        """Rotation of `angle` radians about unit `axis`, no translation."""
    @staticmethod
    def from_rotation_x(angle: float) -> Affine3:
        """Rotation about +x by `angle` radians."""
    @staticmethod
    def from_rotation_y(angle: float) -> Affine3:
        """Rotation about +y by `angle` radians."""
    @staticmethod
    def from_rotation_z(angle: float) -> Affine3:
        """Rotation about +z by `angle` radians."""
    @staticmethod
    def from_translation(translation: _Vec3Like) -> Affine3:
        """Pure translation."""
    @staticmethod
    def from_mat3(mat3: _Mat3Like) -> Affine3:
        """Linear map only, no translation."""
    @staticmethod
    def from_mat3_translation(mat3: _Mat3Like, translation: _Vec3Like) -> Affine3:
        """Linear map and translation."""
    @staticmethod
    def from_rotation_translation(rotation: _QuatLike, translation: _Vec3Like) -> Affine3:
        """Rotation by a unit quaternion, then translation: the usual rigid pose (e.g. a link frame)."""
    @staticmethod
    def from_scale_rotation_translation(scale: _Vec3Like, rotation: _QuatLike, translation: _Vec3Like) -> Affine3:
        """Scale, then rotation, then translation."""
    @staticmethod
    def from_mat4(m: _Mat4Like) -> Affine3:
        """Upper-left 3x3 block and the xyz of the last column (bottom row ignored)."""
    @staticmethod
    def look_to_rh(eye: _Vec3Like, dir: _Vec3Like, up: _Vec3Like) -> Affine3:
        """Right-handed view transform at `eye` looking along `dir`."""
    @staticmethod
    def look_to_lh(eye: _Vec3Like, dir: _Vec3Like, up: _Vec3Like) -> Affine3:
        """Left-handed view transform at `eye` looking along `dir`."""
    @staticmethod
    def look_at_rh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Affine3:
        """Right-handed view transform at `eye` looking at `center`."""
    @staticmethod
    def look_at_lh(eye: _Vec3Like, center: _Vec3Like, up: _Vec3Like) -> Affine3:
        """Left-handed view transform at `eye` looking at `center`."""
    def transform_point3(self, rhs: _Vec3Like) -> Vec3:
        """matrix3 @ p + translation."""
    def transform_vector3(self, rhs: _Vec3Like) -> Vec3:
        """matrix3 @ v (no translation)."""
    def inverse(self) -> Affine3:
        """The inverse transform."""
    def to_scale_rotation_translation(self) -> tuple[Vec3, Quat, Vec3]:
        """Decompose into (scale, rotation, translation)."""
    def to_cols_array(self) -> list[float]:
        """12 numbers: matrix3 in column order, then the translation."""
    def to_cols_array_2d(self) -> list[list[float]]:
        """4 columns: matrix3's columns, then the translation."""
    def is_finite(self) -> bool:
        """True when every element is finite."""
    def is_nan(self) -> bool:
        """True when any element is NaN."""
    def to_numpy(self) -> NDArray[np.float64]:
        """A new 3x4 float64 array [matrix3 | translation]."""
    @staticmethod
    def from_numpy(array: ArrayLike) -> Affine3:
        """Build from anything NumPy turns into float64 values of the right shape."""
    def to_dict(self) -> list[float]:
        """The list form: the components as a list of floats."""
    def to_json(self) -> str:
        """The JSON text of the list form."""
    @staticmethod
    def from_dict(obj: Sequence[float]) -> Affine3:
        """Build from the list form (a sequence of numbers); raises on a bad form."""
    @staticmethod
    def try_from_dict(obj: object) -> Affine3 | None:
        """Like `from_dict` but returns None on a bad form."""
    @staticmethod
    def from_json(json: str) -> Affine3:
        """Build from the JSON text of the list form; raises ValueError on bad text."""
    @staticmethod
    def try_from_json(json: str) -> Affine3 | None:
        """Like `from_json` but returns None on bad text."""
    @property
    def matrix3(self) -> Mat3:
        """The linear part."""
    @property
    def translation(self) -> Vec3:
        """The translation."""

@final
class Sphere:
    """Solid ball (single precision): `center`, `radius`. Touching counts as colliding."""
    def __new__(cls, center: _Vec3Like | None = ..., radius: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Sphere:
        """Sphere(center, radius): values narrowed to single precision."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Sphere, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Sphere:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Sphere:
        """Copy with radius * factor; the centre stays."""
    def rotated_mat(self, mat: _Mat3Like) -> Sphere:
        """Unchanged copy: a sphere turns about its own centre."""
    def rotated_quat(self, quat: _QuatLike) -> Sphere:
        """Unchanged copy: a sphere turns about its own centre."""
    def transformed(self, mat: _Affine3Like) -> Sphere:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): centre mapped, radius kept. A scale
        or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Sphere | Capsule]:
        """[Capsule] from centre to centre + translation ([Sphere] for a zero translation)."""
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """Same box as `aabb()`."""
    def broadphase(self) -> Sphere:
        """A copy of the sphere."""
    @property
    def center(self) -> Vec3:
        """Centre."""
    @property
    def radius(self) -> float:
        """Radius."""

@final
class Capsule:
    """All points within `radius` of the segment p1-p2 (single precision). Rotations turn it about the world origin,
    `scaled` about p1.
    """
    def __new__(cls, p1: _Vec3Like | None = ..., p2: _Vec3Like | None = ..., radius: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Capsule:
        """Capsule(p1, p2, radius): axis segment p1-p2; narrowed to single precision. Ends shorter than 2**-23 apart
        act as a point.
        """
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Capsule, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Capsule:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Capsule:
        """Copy scaled about p1: axis and radius times factor."""
    def rotated_mat(self, mat: _Mat3Like) -> Capsule:
        """Copy rotated about the world origin (p1 moves unless it is the origin)."""
    def rotated_quat(self, quat: _QuatLike) -> Capsule:
        """Copy rotated about the world origin (p1 moves unless it is the origin; not normalised)."""
    def transformed(self, mat: _Affine3Like) -> Capsule:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): end points mapped, radius kept. A
        scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Capsule | ConvexPolytope]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """Oriented bounding box as a Cuboid."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere."""
    def length(self) -> float:
        """Length of the axis |p2 - p1|."""
    def closest_point_to(self, point: _Vec3Like) -> Vec3:
        """Closest point of the axis segment to `point`."""
    def bounding_sphere(self) -> tuple[Vec3, float]:
        """(centre, radius) of the enclosing sphere."""
    @staticmethod
    def from_center_orientation(center: _Vec3Like, orientation: _Mat3Like, length: float, radius: float) -> Capsule:
        """Capsule centred at `center` whose axis of `length` runs along the orientation's y column (second column).
        """
    @property
    def p1(self) -> Vec3:
        """First end point."""
    @property
    def p2(self) -> Vec3:
        """Second end point."""
    @property
    def radius(self) -> float:
        """Radius."""

@final
class Cuboid:
    """Oriented box (single precision): `center`, three unit `axes`, `half_extents` along them. Rotations turn it about
    its own centre; `Cuboid.from_aabb` builds an axis-aligned one.
    """
    def __new__(cls, center: _Vec3Like | None = ..., axes: _Floats2D | None = ..., half_extents: _Floats | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Cuboid:
        """Cuboid(center, axes, half_extents): three unit axes (rows, any (3, 3) array) and half sizes along them;
        narrowed to single precision.
        """
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Cuboid, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Cuboid:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Cuboid:
        """Copy with half extents * factor; centre and axes stay."""
    def rotated_mat(self, mat: _Mat3Like) -> Cuboid:
        """Copy with its axes rotated; the box turns about its own centre (the centre does not move)."""
    def rotated_quat(self, quat: _QuatLike) -> Cuboid:
        """Copy with its axes rotated; the box turns about its own centre (the centre does not move)."""
    def transformed(self, mat: _Affine3Like) -> Cuboid:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): centre mapped, axes by the linear
        part, half extents kept. A scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Cuboid | ConvexPolytope]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """A copy of the box."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere."""
    def point_dist_sq(self, point: _Vec3Like) -> float:
        """Squared distance from `point` to the solid box (0 inside)."""
    def contains_point(self, point: _Vec3Like) -> bool:
        """Whether `point` lies in the solid box."""
    def bounding_sphere_radius(self) -> float:
        """Radius of the enclosing sphere centred at the box centre."""
    def corners(self) -> list[Vec3]:
        """The eight corners."""
    @staticmethod
    def from_aabb(min: _Vec3Like, max: _Vec3Like) -> Cuboid:
        """Axis-aligned box between two opposite corners."""
    @staticmethod
    def from_center_size_orientation(center: _Vec3Like, size: tuple[float, float, float], orientation: _Mat3Like) -> Cuboid:
        """Box of full `size` (a tuple) with the orientation's columns as axes."""
    @property
    def center(self) -> Vec3:
        """Centre."""
    @property
    def axes(self) -> list[list[float]]:
        """The three axes, as rows."""
    @property
    def orientation(self) -> Mat3:
        """The axes as the columns of a Mat3."""
    @property
    def half_extents(self) -> list[float]:
        """Half sizes along the axes."""
    @property
    def full_extents(self) -> list[float]:
        """Full sizes along the axes."""
    @property
    def axis_aligned(self) -> bool:
        """Whether the axes are the world axes (enables the faster box tests)."""

@final
class Cylinder:
    """Solid cylinder with flat caps at p1 and p2 (single precision). Conservative: against boxes and cylinders the
    caps are judged as if rounded, so contact just beyond a rim may be reported. Rotations turn it about the world
    origin.
    """
    def __new__(cls, p1: _Vec3Like | None = ..., p2: _Vec3Like | None = ..., radius: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Cylinder:
        """Cylinder(p1, p2, radius): flat caps at p1 and p2; narrowed to single precision."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Cylinder, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Cylinder:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Cylinder:
        """Copy scaled about p1: axis and radius times factor."""
    def rotated_mat(self, mat: _Mat3Like) -> Cylinder:
        """Copy rotated about the world origin (p1 moves unless it is the origin)."""
    def rotated_quat(self, quat: _QuatLike) -> Cylinder:
        """Copy rotated about the world origin (p1 moves unless it is the origin; not normalised)."""
    def transformed(self, mat: _Affine3Like) -> Cylinder:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): end points mapped, radius kept. A
        scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Cylinder | Capsule | ConvexPolytope]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    def aabb(self) -> Cuboid:
        """Box of the capsule with the same axis and radius (loose)."""
    def obb(self) -> Cuboid:
        """Oriented bounding box as a Cuboid."""
    def broadphase(self) -> Sphere:
        """Sphere of the capsule with the same axis and radius (loose)."""
    def length(self) -> float:
        """Length of the axis |p2 - p1|."""
    def bounding_sphere(self) -> tuple[Vec3, float]:
        """(centre, radius) of the capsule with the same axis and radius."""
    def point_dist_sq(self, point: _Vec3Like) -> float:
        """Squared distance from `point` to the solid cylinder (0 inside)."""
    def contains_point(self, point: _Vec3Like) -> bool:
        """Whether `point` lies in the solid cylinder."""
    def center_orientation(self) -> tuple[Vec3, Mat3]:
        """(centre, rotation taking +y onto the axis direction), double precision."""
    @staticmethod
    def from_center_orientation(center: _Vec3Like, orientation: _Mat3Like, length: float, radius: float) -> Cylinder:
        """Cylinder centred at `center` whose axis of `length` runs along the orientation's y column (second column).
        """
    @property
    def p1(self) -> Vec3:
        """First end point."""
    @property
    def p2(self) -> Vec3:
        """Second end point."""
    @property
    def radius(self) -> float:
        """Radius."""

@final
class ConvexPolytope:
    """Convex solid given by face planes (normal, d) with normal.x <= d inside, and its corner vertices (single
    precision). Conservative: tests check only face planes, so a shape just outside an edge or corner may be
    reported as colliding.
    """
    def __new__(cls, planes: Sequence[tuple[_Vec3Like, float]] | None = ..., vertices: _Points3 | None = ..., *, __pickle_state__: _PickleState | None = ...) -> ConvexPolytope:
        """ConvexPolytope(planes, vertices): face planes (normal, d), inside where normal.x <= d, and the corners."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: ConvexPolytope, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> ConvexPolytope:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> ConvexPolytope:
        """Copy scaled about the world origin: plane offsets and vertices times factor."""
    def rotated_mat(self, mat: _Mat3Like) -> ConvexPolytope:
        """Copy rotated by a 3x3 matrix about the world origin (used as given, not orthonormalised)."""
    def rotated_quat(self, quat: _QuatLike) -> ConvexPolytope:
        """Copy rotated by a quaternion about the world origin (not normalised: a non-unit quaternion also scales)."""
    def transformed(self, mat: _Affine3Like) -> ConvexPolytope:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): vertices mapped, plane normals by
        the linear part. A scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """Oriented bounding box as a Cuboid."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere."""
    def stretch(self, translation: _Vec3Like) -> list[ConvexPolytope]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    def swept(self, translation: _Vec3Like, plane_offset: float = ...) -> ConvexPolytope:
        """Polytope covering the volume swept along `translation`."""
    @staticmethod
    def with_obb(planes: Sequence[tuple[_Vec3Like, float]], vertices: _Points3, obb: Cuboid) -> ConvexPolytope:
        """Polytope with a given oriented bounding box (not checked against the vertices)."""
    @property
    def planes(self) -> list[tuple[list[float], float]]:
        """Face planes as (normal, d)."""
    @property
    def vertices(self) -> list[list[float]]:
        """Corner vertices."""

@final
class ConvexPolygon:
    """Flat convex polygon (single precision): `center`, `normal`, in-plane `u_axis`/`v_axis` and 2-D `vertices_2d` in
    that frame.
    """
    def __new__(cls, center: _Vec3Like | None = ..., normal: _Vec3Like | None = ..., vertices_2d: _Points2 | None = ..., *, __pickle_state__: _PickleState | None = ...) -> ConvexPolygon:
        """ConvexPolygon(center, normal, vertices_2d): in-plane axes derived from the normal; 2-D corners in that frame
        (stored counter-clockwise).
        """
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: ConvexPolygon, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> ConvexPolygon:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> ConvexPolygon:
        """Copy scaled about its own centre (2-D corners times factor)."""
    def rotated_mat(self, mat: _Mat3Like) -> ConvexPolygon:
        """Copy rotated by a 3x3 matrix about the world origin (used as given, not orthonormalised)."""
    def rotated_quat(self, quat: _QuatLike) -> ConvexPolygon:
        """Copy rotated by a quaternion about the world origin (not normalised: a non-unit quaternion also scales)."""
    def transformed(self, mat: _Affine3Like) -> ConvexPolygon:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): centre and corners mapped, normal
        and in-plane axes by the linear part. A scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """Oriented bounding box as a Cuboid."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere."""
    def stretch(self, translation: _Vec3Like) -> list[ConvexPolygon | ConvexPolytope]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    @staticmethod
    def with_axes(center: _Vec3Like, normal: _Vec3Like, u_axis: _Vec3Like, v_axis: _Vec3Like, vertices_2d: _Points2) -> ConvexPolygon:
        """Polygon with explicit in-plane axes `u_axis`, `v_axis` for the 2-D corners."""
    @property
    def center(self) -> Vec3:
        """Centre."""
    @property
    def normal(self) -> Vec3:
        """Plane normal."""
    @property
    def u_axis(self) -> Vec3:
        """In-plane axis of the first 2-D coordinate."""
    @property
    def v_axis(self) -> Vec3:
        """In-plane axis of the second 2-D coordinate."""
    @property
    def vertices_2d(self) -> list[list[float]]:
        """Corners in the (u_axis, v_axis) frame."""

@final
class Line:
    """Infinite line through `origin` along `dir` (no thickness). Line-like shapes never collide with each other.
    Unbounded: no aabb/obb/broadphase.
    """
    def __new__(cls, origin: _Vec3Like | None = ..., dir: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Line:
        """Line(origin, dir): infinite line."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Line, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Line:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Line:
        """Copy with dir * factor; the origin stays (the line is the same set unless factor is 0)."""
    def rotated_mat(self, mat: _Mat3Like) -> Line:
        """Copy rotated by a 3x3 matrix about the world origin (used as given, not orthonormalised)."""
    def rotated_quat(self, quat: _QuatLike) -> Line:
        """Copy rotated by a quaternion about the world origin (not normalised: a non-unit quaternion also scales)."""
    def transformed(self, mat: _Affine3Like) -> Line:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): origin mapped, dir by the linear
        part. A scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Line | ConvexPolygon]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    @staticmethod
    def from_points(a: _Vec3Like, b: _Vec3Like) -> Line:
        """Line through `a` and `b`."""
    @property
    def origin(self) -> Vec3:
        """A point on the line."""
    @property
    def dir(self) -> Vec3:
        """Direction (not necessarily unit)."""

@final
class Ray:
    """Half-line from `origin` along `dir` (no thickness). Line-like shapes never collide with each other. Unbounded:
    no aabb/obb/broadphase.
    """
    def __new__(cls, origin: _Vec3Like | None = ..., dir: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Ray:
        """Ray(origin, dir): half-line from origin."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Ray, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Ray:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Ray:
        """Copy with dir * factor; the origin stays."""
    def rotated_mat(self, mat: _Mat3Like) -> Ray:
        """Copy rotated by a 3x3 matrix about the world origin (used as given, not orthonormalised)."""
    def rotated_quat(self, quat: _QuatLike) -> Ray:
        """Copy rotated by a quaternion about the world origin (not normalised: a non-unit quaternion also scales)."""
    def transformed(self, mat: _Affine3Like) -> Ray:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): origin mapped, dir by the linear
        part. A scale or shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Ray | ConvexPolygon]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    @property
    def origin(self) -> Vec3:
        """Start point."""
    @property
    def dir(self) -> Vec3:
        """Direction (not necessarily unit)."""

@final
class LineSegment:
    """Segment p1-p2 (no thickness). Line-like shapes never collide with each other."""
    def __new__(cls, p1: _Vec3Like | None = ..., p2: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> LineSegment:
        """LineSegment(p1, p2)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: LineSegment, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> LineSegment:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> LineSegment:
        """Copy scaled about p1."""
    def rotated_mat(self, mat: _Mat3Like) -> LineSegment:
        """Copy rotated by a 3x3 matrix about the world origin (used as given, not orthonormalised)."""
    def rotated_quat(self, quat: _QuatLike) -> LineSegment:
        """Copy rotated by a quaternion about the world origin (not normalised: a non-unit quaternion also scales)."""
    def transformed(self, mat: _Affine3Like) -> LineSegment:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): both end points mapped. A scale or
        shear gives no geometric guarantee; scale with `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[LineSegment | ConvexPolygon]:
        """Shapes whose union covers the volume swept while moving along `translation` (test every piece)."""
    def aabb(self) -> Cuboid:
        """Axis-aligned bounding box as a Cuboid."""
    def obb(self) -> Cuboid:
        """Oriented bounding box as a Cuboid."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere."""
    def bounding_sphere(self) -> tuple[Vec3, float]:
        """(centre, radius) of the enclosing sphere."""
    @property
    def p1(self) -> Vec3:
        """First end point."""
    @property
    def p2(self) -> Vec3:
        """Second end point."""

@final
class Plane:
    """Solid half-space of points x with normal.x <= d (not a thin sheet). The normal is used as given: pass a unit
    normal, else d and distances scale with its length.
    """
    def __new__(cls, normal: _Vec3Like | None = ..., d: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Plane:
        """Plane(normal, d): the solid half-space normal.x <= d. Pass a unit normal."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Plane, max_abs_diff: float) -> bool:
        """True when every stored number differs from `rhs`'s by at most `max_abs_diff`."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when the shapes touch or overlap (touching counts). Any shape, or an object with a shape's attributes;
        single precision.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres: element i is `Sphere(centers[i], radii[i]).collides(self)`, the same decision bit
        for bit. `centers` (N, 3) float32/float64, `radii` a number or (N,); narrowed to single precision. `workers`
        threads (-1 = every core); same answers for any value.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one of the spheres `centers[i]`, `radii[i]` collides (the validity check of a robot made of
        spheres); False for N = 0.
        """
    def translated(self, offset: _Vec3Like) -> Plane:
        """Copy moved by `offset`."""
    def scaled(self, factor: float) -> Plane:
        """Copy with d * factor (a scaling about the world origin)."""
    def rotated_mat(self, mat: _Mat3Like) -> Plane:
        """Copy with the normal rotated; d unchanged (a rotation about the world origin)."""
    def rotated_quat(self, quat: _QuatLike) -> Plane:
        """Copy with the normal rotated; d unchanged (a rotation about the world origin)."""
    def transformed(self, mat: _Affine3Like) -> Plane:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): normal by the linear part (not
        renormalised), then d shifted by the translation. A scale or shear gives no geometric guarantee; scale with
        `scaled`.
        """
    def stretch(self, translation: _Vec3Like) -> list[Plane]:
        """The swept half-space, as a plane."""
    @staticmethod
    def from_point_normal(point: _Vec3Like, normal: _Vec3Like) -> Plane:
        """Half-space behind the plane through `point` with `normal`."""
    @property
    def normal(self) -> Vec3:
        """Outward normal."""
    @property
    def d(self) -> float:
        """Offset: the boundary is normal.x = d."""

@final
class Pointcloud:
    """Collision shape of many points, each a sphere of `point_radius`, answered by a point tree built once for a range
    of query radii `r_range`. Pitfall: a query whose radius + point_radius lies outside `r_range` can miss silently;
    the default (0, 0) suits almost nothing. Build with an explicit r_range covering your query radii.
    """
    def __new__(cls, points: _Points3 | None = ..., r_range: tuple[float, float] = ..., point_radius: float = ..., *, __pickle_state__: _PickleState | None = ...) -> Pointcloud:
        """Pointcloud(points, r_range, point_radius): builds the point tree. Pitfall: answers are right only for
        queries whose radius (a shape's bounding-sphere radius) + point_radius lies in r_range; the default (0, 0)
        fits almost nothing. Memory and build time grow with r_max: each leaf keeps copies of the points within
        r_max of it, so r_max near the scene size costs ~N**2 copies.
        """
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Pointcloud, max_abs_diff: float) -> bool:
        """Point radius and points equal within `max_abs_diff` (tree, r_range and motion not compared)."""
    def collides(self, other: _ShapeLike) -> bool:
        """True when `other` touches a point sphere. Spheres use the tree only (r_range contract); capsules, cylinders,
        cuboids, polytopes pre-check their bounding sphere then scan every point; other kinds scan every point.
        Another Pointcloud raises ValueError.
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Bulk test of N spheres against the cloud: element i is `Sphere(centers[i], radii[i]).collides(self)`, bit
        for bit (the r_range contract applies to radii[i] + point_radius). `centers` (N, 3), `radii` a number or
        (N,); `workers` threads (-1 = every core).
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one sphere touches the cloud; groups of eight go through the eight-lane query."""
    def translated(self, offset: _Vec3Like) -> Pointcloud:
        """Copy moved by `offset`; shares the tree (cheap). aabb/obb/broadphase still describe the unmoved points."""
    def scaled(self, factor: float) -> Pointcloud:
        """Copy scaled about the world origin; rebuilds the tree with r_range and point_radius times factor."""
    def rotated_mat(self, mat: _Mat3Like) -> Pointcloud:
        """Copy rotated about the world origin; shares the tree. aabb/obb/broadphase still describe the unmoved points.
        """
    def rotated_quat(self, quat: _QuatLike) -> Pointcloud:
        """Copy rotated about the world origin; shares the tree. aabb/obb/broadphase still describe the unmoved points.
        """
    def transformed(self, mat: _Affine3Like) -> Pointcloud:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): the tree is shared and queries are
        mapped back through the inverse; point_radius kept. A scale or shear gives no geometric guarantee; scale
        with `scaled`.
        """
    def aabb(self) -> Cuboid:
        """Box of all point spheres, of the unmoved cloud."""
    def obb(self) -> Cuboid:
        """Same box as `aabb()`."""
    def broadphase(self) -> Sphere:
        """Sphere enclosing all point spheres, of the unmoved cloud."""
    @staticmethod
    def from_list(points: _Points3, point_radius: float) -> Pointcloud:
        """Cloud whose r_range is derived from the points' distances to the ORIGIN, not from your query radii: small
        queries can miss, and on an ordinary scan r_max ~ scene size costs quadratic memory. Prefer
        Pointcloud(points, r_range=(r_min, r_max), point_radius=...).
        """
    @staticmethod
    def from_numpy(points: ArrayLike, point_radius: float = ...) -> Pointcloud:
        """Cloud from an (N, 3) array; r_range derived from distances to the ORIGIN (see `from_list`: quadratic memory
        on ordinary scans). Prefer the constructor with an explicit r_range.
        """

@final
class SphereCollection:
    """Mutable set of spheres scanned 8 or 16 at a time. `push`/`clear` change it in place; a conflicting re-entrant
    call raises RuntimeError 'Already borrowed' / 'Already mutably borrowed'.
    """
    def __new__(cls, *, __pickle_state__: _PickleState | None = ...) -> SphereCollection:
        """An empty set."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def __len__(self) -> int: ...
    def __getitem__(self, key: int, /) -> Sphere: ...
    def abs_diff_eq(self, rhs: SphereCollection, max_abs_diff: float) -> bool:
        """Same length and every sphere equal within `max_abs_diff`."""
    @staticmethod
    def with_capacity(cap: int) -> SphereCollection:
        """An empty set with room for `cap` spheres."""
    @staticmethod
    def from_slice(spheres: Sequence[Sphere]) -> SphereCollection:
        """A set holding copies of these spheres."""
    def len(self) -> int:
        """Number of spheres."""
    def is_empty(self) -> bool:
        """Whether there are no spheres."""
    def push(self, sphere: _SphereLike) -> None:
        """Append a sphere (in place)."""
    def get(self, index: int) -> Sphere:
        """The sphere at `index` (IndexError when out of range)."""
    def clear(self) -> None:
        """Remove every sphere (in place)."""
    def any_collides_sphere(self, sphere: _SphereLike) -> bool:
        """Whether any member overlaps `sphere` (touching counts)."""
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Element i is `self.any_collides_sphere(Sphere(centers[i], radii[i]))`. `centers` (N, 3), `radii` a number or
        (N,); holds a shared borrow for the whole call.
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one query sphere overlaps a member."""

@final
class Shape:
    """Marker type of the shape family; not instantiable. Any shape class, or an object with a shape's attributes, is
    accepted where a shape is asked for.
    """
    __dataclass_fields__: ClassVar[dict[str, Any]]

@final
class Collider:
    """Mutable compound obstacle holding shapes of every kind, tested as one (per-kind bounding-sphere broadphase,
    first hit wins). Conservative: members are tested without their own box pre-checks, so polytope and cloud
    members may over-report. Point-cloud members keep their r_range contract.
    """
    def __new__(cls, *, __pickle_state__: _PickleState | None = ...) -> Collider:
        """An empty collider."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    @staticmethod
    def from_any(obstacles: _ColliderLike) -> Collider:
        """Collider from a Collider, None, a shape, an iterable of shapes, or an object with accessors like
        `spheres()`.
        """
    def add(self, shape: _ShapeLike) -> None:
        """Add one shape (in place)."""
    def include(self, other: _ColliderLike) -> None:
        """Add everything collider-like `other` holds (in place)."""
    def merge(self, other: _ColliderLike) -> Collider:
        """A new collider with both contents; the receiver is unchanged."""
    def with_any(self, obstacle: _ColliderLike) -> Collider:
        """A new collider with `obstacle` added; the receiver is unchanged."""
    def mask(self) -> int:
        """Bit mask of the member kinds present."""
    def spheres(self) -> SphereCollection:
        """Sphere members as a new SphereCollection."""
    def capsules(self) -> list[Capsule]:
        """Capsule members (copies)."""
    def cuboids(self) -> list[Cuboid]:
        """Cuboid members (copies)."""
    def cylinders(self) -> list[Cylinder]:
        """Cylinder members (copies)."""
    def planes(self) -> list[Plane]:
        """Plane members (copies)."""
    def polygons(self) -> list[ConvexPolygon]:
        """ConvexPolygon members (copies)."""
    def polytopes(self) -> list[ConvexPolytope]:
        """ConvexPolytope members (copies)."""
    def lines(self) -> list[Line]:
        """Line members (copies)."""
    def rays(self) -> list[Ray]:
        """Ray members (copies)."""
    def segments(self) -> list[LineSegment]:
        """LineSegment members (copies)."""
    def pointclouds(self) -> list[Pointcloud]:
        """Pointcloud members (copies)."""
    def refine_bounding(self) -> None:
        """Recompute the collider's bounding sphere from its members (in place)."""
    def broadphase(self) -> Sphere:
        """Enclosing sphere of all members (infinite radius with a plane, line or ray)."""
    def aabb(self) -> Cuboid:
        """Axis-aligned box around the collider's bounding sphere (infinite half extents with a plane, line or ray).
        """
    def obb(self) -> Cuboid:
        """Same box as `aabb()`."""
    def translated(self, offset: _Vec3Like) -> Collider:
        """Copy with every member moved."""
    def scaled(self, factor: float) -> Collider:
        """Copy with each member scaled by its own kind's rule (about its own centre or first point, not a common
        origin); clouds copied unscaled.
        """
    def rotated_mat(self, mat: _Mat3Like) -> Collider:
        """Copy with every member rotated by its own kind's rule (see each shape's pivot)."""
    def rotated_quat(self, quat: _QuatLike) -> Collider:
        """Copy with every member rotated by its own kind's rule (see each shape's pivot)."""
    def transformed(self, mat: _Affine3Like) -> Collider:
        """Copy under an Affine3 map, which must be rigid (rotation + translation): every member mapped by its own
        kind's rule, radii and half extents kept. A scale or shear gives no geometric guarantee; scale with
        `scaled`.
        """
    def collides(self, shape: _ShapeLike) -> bool:
        """True when `shape` touches any member (first hit ends the query). Conservative for polytope and cloud
        members; a Pointcloud argument raises ValueError (use `collides_other`).
        """
    def collides_spheres(self, centers: ArrayLike, radii: ArrayLike, *, workers: int = ...) -> NDArray[np.bool_]:
        """Element i is `self.collides(Sphere(centers[i], radii[i]))`, bit for bit. `centers` (N, 3), `radii` a number
        or (N,); holds a shared borrow (a concurrent add raises 'Already borrowed'); `workers` threads (-1 = every
        core).
        """
    def any_collides_spheres(self, centers: ArrayLike, radii: ArrayLike) -> bool:
        """True as soon as one sphere touches a member: the validity check of a configuration."""
    def collides_other(self, other: _ColliderLike) -> bool:
        """True when anything collider-like `other` touches this collider (clouds against clouds too)."""
    def try_stretch_d(self, translation: _Vec3Like) -> Collider | None:
        """Collider covering every member's sweep along `translation`, or None when it holds a point cloud."""

@final
class Interval:
    """Closed parameter interval [min, max] (double precision). No order is enforced; `clamp` on min > max raises
    InternalFailure (not an Exception).
    """
    def __new__(cls, min: float | None = ..., max: float | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Interval:
        """Interval(min, max); no order enforced."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Interval, max_abs_diff: float) -> bool:
        """Both bounds within `max_abs_diff`."""
    @staticmethod
    def unit() -> Interval:
        """[0, 1]."""
    @staticmethod
    def all() -> Interval:
        """[-inf, inf]."""
    def span(self) -> float:
        """max - min."""
    def clamp(self, t: float) -> float:
        """`t` clamped to [min, max]; InternalFailure when min > max or a bound is NaN."""
    def lerp(self, s: float) -> float:
        """min + (max - min) * s."""
    def contains(self, t: float) -> bool:
        """min <= t <= max."""
    def is_finite(self) -> bool:
        """Both bounds finite."""
    @property
    def min(self) -> float:
        """Lower bound."""
    @property
    def max(self) -> float:
        """Upper bound."""

@final
class Nearest:
    """Result of a nearest-point query: parameter `t`, curve `point`, squared distance `dist_sq`."""
    def __new__(cls, t: float | None = ..., point: _Vec3Like | None = ..., dist_sq: float | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Nearest:
        """Nearest(t, point, dist_sq)."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Nearest, max_abs_diff: float) -> bool:
        """Every field within `max_abs_diff`."""
    def distance(self) -> float:
        """sqrt(dist_sq)."""
    @property
    def t(self) -> float:
        """Curve parameter of the nearest point."""
    @property
    def point(self) -> Vec3:
        """The nearest point."""
    @property
    def dist_sq(self) -> float:
        """Squared distance to it."""

@final
class QuadraticBezier:
    """Quadratic Bezier curve p0, p1, p2 on t in [0, 1] (single precision). Extrapolates outside [0, 1]; use
    `point_clamped` to clamp.
    """
    def __new__(cls, p0: _Vec3Like | None = ..., p1: _Vec3Like | None = ..., p2: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> QuadraticBezier:
        """QuadraticBezier(p0, p1, p2): all three points are required."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: QuadraticBezier, max_abs_diff: float) -> bool:
        """Every control point equal within `max_abs_diff`."""
    def domain(self) -> Interval:
        """The parameter domain, always [0, 1]."""
    def point(self, t: float) -> Vec3:
        """Point at `t`; extrapolates outside [0, 1]."""
    def point_clamped(self, t: float) -> Vec3:
        """Curve point at `t` clamped to [0, 1]."""
    def velocity(self, t: float) -> Vec3:
        """First derivative with respect to t."""
    def acceleration(self, t: float) -> Vec3:
        """Second derivative with respect to t."""
    def tangent(self, t: float) -> Vec3:
        """Unit tangent at `t` (zero where the velocity is zero)."""
    def normal(self, t: float) -> Vec3:
        """Unit principal normal at `t` (zero where the acceleration is zero or parallel)."""
    def binormal(self, t: float) -> Vec3:
        """tangent x normal at `t`."""
    def curvature(self, t: float) -> float:
        """Curvature at `t` (1 / radius)."""
    def endpoints(self) -> tuple[Vec3, Vec3]:
        """(point(0), point(1))."""
    def length(self) -> float:
        """Arc length of the whole curve (numerical, single precision)."""
    def arc_length_to(self, t: float) -> float:
        """Arc length from 0 to `t` (t clamped to [0, 1])."""
    def t_at_distance(self, s: float) -> float:
        """Parameter at arc length `s` from the start; InternalFailure when the length is not finite."""
    def point_at_distance(self, s: float) -> Vec3:
        """Point at arc length `s` from the start."""
    def aabb(self) -> Cuboid:
        """Axis-aligned box of the control points."""
    def nearest(self, query: _Vec3Like) -> Nearest:
        """Nearest curve point to `query` as a Nearest (t, point, dist_sq)."""
    def distance(self, query: _Vec3Like) -> float:
        """Distance from `query` to the curve."""
    def distance_sq(self, query: _Vec3Like) -> float:
        """Squared distance from `query` to the curve."""
    def control_points(self) -> list[Vec3]:
        """The control points in order."""
    def scaled(self, factor: float) -> QuadraticBezier:
        """Copy with every point times `factor` (about the world origin)."""
    def translated(self, offset: _Vec3Like) -> QuadraticBezier:
        """Copy with `offset` added to every point."""
    def rotated_mat(self, mat: _Mat3Like) -> QuadraticBezier:
        """Copy with every point multiplied by the 3x3 matrix (about the world origin)."""
    def rotated_quat(self, quat: _QuatLike) -> QuadraticBezier:
        """Copy with every point rotated by the quaternion (about the world origin)."""
    def transformed(self, mat: _Affine3Like) -> QuadraticBezier:
        """Copy with every control point mapped by the affine map; these curve kinds are affine-invariant, so any
        affine map (scale and shear included) gives the mapped curve.
        """
    def subcurve(self, t0: float, t1: float) -> QuadraticBezier:
        """The piece between `t0` and `t1` (in either order)."""
    def truncate_start(self, t0: float) -> QuadraticBezier:
        """subcurve(t0, 1)."""
    def truncate_end(self, t1: float) -> QuadraticBezier:
        """subcurve(0, t1)."""
    def split_at(self, t: float) -> tuple[QuadraticBezier, QuadraticBezier]:
        """(subcurve(0, t), subcurve(t, 1)), t clamped."""
    def reversed(self) -> QuadraticBezier:
        """The same curve traversed backwards."""
    def split(self, t: float) -> tuple[QuadraticBezier, QuadraticBezier]:
        """(left, right) by de Casteljau at `t`, not clamped."""
    @property
    def points(self) -> list[Vec3]:
        """The control points in order."""

@final
class CubicBezier:
    """Cubic Bezier curve p0..p3 on t in [0, 1] (single precision). Extrapolates outside [0, 1]; use `point_clamped` to
    clamp.
    """
    def __new__(cls, p0: _Vec3Like | None = ..., p1: _Vec3Like | None = ..., p2: _Vec3Like | None = ..., p3: _Vec3Like | None = ..., *, __pickle_state__: _PickleState | None = ...) -> CubicBezier:
        """CubicBezier(p0, p1, p2, p3): all four points are required."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: CubicBezier, max_abs_diff: float) -> bool:
        """Every control point equal within `max_abs_diff`."""
    def domain(self) -> Interval:
        """The parameter domain, always [0, 1]."""
    def point(self, t: float) -> Vec3:
        """Point at `t`; extrapolates outside [0, 1]."""
    def point_clamped(self, t: float) -> Vec3:
        """Curve point at `t` clamped to [0, 1]."""
    def velocity(self, t: float) -> Vec3:
        """First derivative with respect to t."""
    def acceleration(self, t: float) -> Vec3:
        """Second derivative with respect to t."""
    def tangent(self, t: float) -> Vec3:
        """Unit tangent at `t` (zero where the velocity is zero)."""
    def normal(self, t: float) -> Vec3:
        """Unit principal normal at `t` (zero where the acceleration is zero or parallel)."""
    def binormal(self, t: float) -> Vec3:
        """tangent x normal at `t`."""
    def curvature(self, t: float) -> float:
        """Curvature at `t` (1 / radius)."""
    def endpoints(self) -> tuple[Vec3, Vec3]:
        """(point(0), point(1))."""
    def length(self) -> float:
        """Arc length of the whole curve (numerical, single precision)."""
    def arc_length_to(self, t: float) -> float:
        """Arc length from 0 to `t` (t clamped to [0, 1])."""
    def t_at_distance(self, s: float) -> float:
        """Parameter at arc length `s` from the start; InternalFailure when the length is not finite."""
    def point_at_distance(self, s: float) -> Vec3:
        """Point at arc length `s` from the start."""
    def aabb(self) -> Cuboid:
        """Axis-aligned box of the control points."""
    def nearest(self, query: _Vec3Like) -> Nearest:
        """Nearest curve point to `query` as a Nearest (t, point, dist_sq)."""
    def distance(self, query: _Vec3Like) -> float:
        """Distance from `query` to the curve."""
    def distance_sq(self, query: _Vec3Like) -> float:
        """Squared distance from `query` to the curve."""
    def control_points(self) -> list[Vec3]:
        """The control points in order."""
    def scaled(self, factor: float) -> CubicBezier:
        """Copy with every point times `factor` (about the world origin)."""
    def translated(self, offset: _Vec3Like) -> CubicBezier:
        """Copy with `offset` added to every point."""
    def rotated_mat(self, mat: _Mat3Like) -> CubicBezier:
        """Copy with every point multiplied by the 3x3 matrix (about the world origin)."""
    def rotated_quat(self, quat: _QuatLike) -> CubicBezier:
        """Copy with every point rotated by the quaternion (about the world origin)."""
    def transformed(self, mat: _Affine3Like) -> CubicBezier:
        """Copy with every control point mapped by the affine map; these curve kinds are affine-invariant, so any
        affine map (scale and shear included) gives the mapped curve.
        """
    def subcurve(self, t0: float, t1: float) -> CubicBezier:
        """The piece between `t0` and `t1` (in either order)."""
    def truncate_start(self, t0: float) -> CubicBezier:
        """subcurve(t0, 1)."""
    def truncate_end(self, t1: float) -> CubicBezier:
        """subcurve(0, t1)."""
    def split_at(self, t: float) -> tuple[CubicBezier, CubicBezier]:
        """(subcurve(0, t), subcurve(t, 1)), t clamped."""
    def reversed(self) -> CubicBezier:
        """The same curve traversed backwards."""
    def split(self, t: float) -> tuple[CubicBezier, CubicBezier]:
        """(left, right) by de Casteljau at `t`, not clamped."""
    @property
    def points(self) -> list[Vec3]:
        """The control points in order."""

@final
class Polyline:
    """Straight segments through the points (single precision). t in [0, 1] is shared equally per segment, whatever its
    length (vertex j at t = j/(n-1)); clamps outside [0, 1].
    """
    def __new__(cls, points: _Points3 | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Polyline:
        """Polyline(points): a sequence of vectors or an (N, 3) array; empty is allowed."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Polyline, max_abs_diff: float) -> bool:
        """Every control point equal within `max_abs_diff`."""
    def domain(self) -> Interval:
        """The parameter domain, always [0, 1]."""
    def point(self, t: float) -> Vec3:
        """Point at `t` (clamped); vertex j at t = j/(n-1)."""
    def point_clamped(self, t: float) -> Vec3:
        """Curve point at `t` clamped to [0, 1]."""
    def velocity(self, t: float) -> Vec3:
        """First derivative with respect to t."""
    def acceleration(self, t: float) -> Vec3:
        """Second derivative with respect to t."""
    def tangent(self, t: float) -> Vec3:
        """Unit tangent at `t` (zero where the velocity is zero)."""
    def normal(self, t: float) -> Vec3:
        """Unit principal normal at `t` (zero where the acceleration is zero or parallel)."""
    def binormal(self, t: float) -> Vec3:
        """tangent x normal at `t`."""
    def curvature(self, t: float) -> float:
        """Curvature at `t` (1 / radius)."""
    def endpoints(self) -> tuple[Vec3, Vec3]:
        """(point(0), point(1))."""
    def length(self) -> float:
        """Arc length of the whole curve (numerical, single precision)."""
    def arc_length_to(self, t: float) -> float:
        """Arc length from 0 to `t` (t clamped to [0, 1])."""
    def t_at_distance(self, s: float) -> float:
        """Parameter at arc length `s` from the start; InternalFailure when the length is not finite."""
    def point_at_distance(self, s: float) -> Vec3:
        """Point at arc length `s` from the start."""
    def aabb(self) -> Cuboid:
        """Axis-aligned box of the control points."""
    def nearest(self, query: _Vec3Like) -> Nearest:
        """Nearest curve point to `query` as a Nearest (t, point, dist_sq)."""
    def distance(self, query: _Vec3Like) -> float:
        """Distance from `query` to the curve."""
    def distance_sq(self, query: _Vec3Like) -> float:
        """Squared distance from `query` to the curve."""
    def control_points(self) -> list[Vec3]:
        """The control points in order."""
    def scaled(self, factor: float) -> Polyline:
        """Copy with every point times `factor` (about the world origin)."""
    def translated(self, offset: _Vec3Like) -> Polyline:
        """Copy with `offset` added to every point."""
    def rotated_mat(self, mat: _Mat3Like) -> Polyline:
        """Copy with every point multiplied by the 3x3 matrix (about the world origin)."""
    def rotated_quat(self, quat: _QuatLike) -> Polyline:
        """Copy with every point rotated by the quaternion (about the world origin)."""
    def transformed(self, mat: _Affine3Like) -> Polyline:
        """Copy with every control point mapped by the affine map; these curve kinds are affine-invariant, so any
        affine map (scale and shear included) gives the mapped curve.
        """
    def subcurve(self, t0: float, t1: float) -> Polyline:
        """The piece between `t0` and `t1` (in either order)."""
    def truncate_start(self, t0: float) -> Polyline:
        """subcurve(t0, 1)."""
    def truncate_end(self, t1: float) -> Polyline:
        """subcurve(0, t1)."""
    def split_at(self, t: float) -> tuple[Polyline, Polyline]:
        """(subcurve(0, t), subcurve(t, 1)), t clamped."""
    def reversed(self) -> Polyline:
        """The same curve traversed backwards."""
    def segments(self) -> list[LineSegment]:
        """The straight pieces as LineSegments."""
    @property
    def points(self) -> list[Vec3]:
        """The control points in order."""

@final
class Spline:
    """Uniform Catmull-Rom spline through all points (single precision); end points stand in for missing neighbours.
    Each segment gets an equal share of t; clamps outside [0, 1].
    """
    def __new__(cls, points: _Points3 | None = ..., *, __pickle_state__: _PickleState | None = ...) -> Spline:
        """Spline(points): a sequence of vectors or an (N, 3) array; empty is allowed."""
    __dataclass_fields__: ClassVar[dict[str, Any]]
    def __getnewargs_ex__(self) -> tuple[tuple[()], dict[str, bytes]]: ...
    def __reduce_ex__(self, protocol: SupportsIndex) -> tuple[Any, ...]: ...
    def abs_diff_eq(self, rhs: Spline, max_abs_diff: float) -> bool:
        """Every control point equal within `max_abs_diff`."""
    def domain(self) -> Interval:
        """The parameter domain, always [0, 1]."""
    def point(self, t: float) -> Vec3:
        """Point at `t` (clamped); each segment takes an equal share of t."""
    def point_clamped(self, t: float) -> Vec3:
        """Curve point at `t` clamped to [0, 1]."""
    def velocity(self, t: float) -> Vec3:
        """First derivative with respect to t."""
    def acceleration(self, t: float) -> Vec3:
        """Second derivative with respect to t."""
    def tangent(self, t: float) -> Vec3:
        """Unit tangent at `t` (zero where the velocity is zero)."""
    def normal(self, t: float) -> Vec3:
        """Unit principal normal at `t` (zero where the acceleration is zero or parallel)."""
    def binormal(self, t: float) -> Vec3:
        """tangent x normal at `t`."""
    def curvature(self, t: float) -> float:
        """Curvature at `t` (1 / radius)."""
    def endpoints(self) -> tuple[Vec3, Vec3]:
        """(point(0), point(1))."""
    def length(self) -> float:
        """Arc length of the whole curve (numerical, single precision)."""
    def arc_length_to(self, t: float) -> float:
        """Arc length from 0 to `t` (t clamped to [0, 1])."""
    def t_at_distance(self, s: float) -> float:
        """Parameter at arc length `s` from the start; InternalFailure when the length is not finite."""
    def point_at_distance(self, s: float) -> Vec3:
        """Point at arc length `s` from the start."""
    def aabb(self) -> Cuboid:
        """Axis-aligned box of the control points."""
    def nearest(self, query: _Vec3Like) -> Nearest:
        """Nearest curve point to `query` as a Nearest (t, point, dist_sq)."""
    def distance(self, query: _Vec3Like) -> float:
        """Distance from `query` to the curve."""
    def distance_sq(self, query: _Vec3Like) -> float:
        """Squared distance from `query` to the curve."""
    def control_points(self) -> list[Vec3]:
        """The control points in order."""
    def scaled(self, factor: float) -> Spline:
        """Copy with every point times `factor` (about the world origin)."""
    def translated(self, offset: _Vec3Like) -> Spline:
        """Copy with `offset` added to every point."""
    def rotated_mat(self, mat: _Mat3Like) -> Spline:
        """Copy with every point multiplied by the 3x3 matrix (about the world origin)."""
    def rotated_quat(self, quat: _QuatLike) -> Spline:
        """Copy with every point rotated by the quaternion (about the world origin)."""
    def transformed(self, mat: _Affine3Like) -> Spline:
        """Copy with every control point mapped by the affine map; these curve kinds are affine-invariant, so any
        affine map (scale and shear included) gives the mapped curve.
        """
    def subcurve(self, t0: float, t1: float) -> Spline:
        """The piece between `t0` and `t1` (in either order)."""
    def truncate_start(self, t0: float) -> Spline:
        """subcurve(t0, 1)."""
    def truncate_end(self, t1: float) -> Spline:
        """subcurve(0, t1)."""
    def split_at(self, t: float) -> tuple[Spline, Spline]:
        """(subcurve(0, t), subcurve(t, 1)), t clamped."""
    def reversed(self) -> Spline:
        """The same curve traversed backwards."""
    @property
    def points(self) -> list[Vec3]:
        """The control points in order."""
