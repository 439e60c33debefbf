"""Double-precision vector math, single-precision collision geometry and parametric curves.

Every class lives in the native extension ``_tarnwick``; this package re-exports them under the name
``tarnwick``, which is the module name the classes report and pickle records.
"""
import _tarnwick
from _tarnwick import *  # noqa: F401,F403

__all__ = [name for name in dir(_tarnwick) if not name.startswith("_")]
