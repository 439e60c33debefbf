// Float texts built from std::to_chars shortest round-trip digits.
#pragma once
#include <string>

namespace tarnwick::persistence {

// Python's repr(float): "1.0", "1e+16", "1e-05", "inf", "nan".
std::string python_float_repr(double v);

// Plain positional digits with ".0" kept on integral values ("1.0", "100000000000000000000.0",
// "0.0001"); "NaN", "inf" and "-inf" for the special values. Used in failure descriptions.
std::string display_float(double v);

}  // namespace tarnwick::persistence
