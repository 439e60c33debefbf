// Number texts of the value classes: the representation format, the JSON format and the debug format.
// Digits always come from std::to_chars in shortest round-trip mode; the functions here only lay them out.
// Every function appends to `out` and allocates nothing else.
#pragma once
#include <string>

namespace tarnwick::text {

// Plain positional notation with the fewest digits that read back to `v` in double precision; never an
// exponent, no decimal point for integral values (1e20 is a 1 and twenty zeros), "-0", "NaN", "inf", "-inf".
void append_repr_number(std::string& out, double v);
// The same layout with the fewest digits that read back to `v` in single precision (0.1f is "0.1").
void append_repr_number(std::string& out, float v);

// A finite double as a JSON number (NaN and infinities are written as null). With kk the decimal
// exponent (10^(kk-1) <= |v| < 10^kk): plain notation for -5 < kk <= 16 with integral values keeping ".0",
// otherwise "d[.ddd]e[-]x" (1e16, 1.5e-7, 1e-6). Zero is "0.0", negative zero "-0.0".
void append_json_number(std::string& out, double v);

// The debug format: shortest digits, integral values keep ".0", non-zero |v| < 1e-4 or >= 1e16 in
// exponent form without plus sign or leading exponent zeros (1e-5, 1.5e16); "NaN", "inf", "-inf".
void append_debug_number(std::string& out, double v);

}  // namespace tarnwick::text
