// A strict reader for the JSON form of the value classes: one array of a fixed number of numbers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::text {

// Parses `text` (surrounding JSON whitespace allowed) as one JSON array of exactly `count` numbers
// (integers accepted, huge integers rounded to the nearest double) into out[0..count).
// On failure returns false and, when `error` is not null, sets *error to "<description> at line L column C";
// `out` is then partly written. `expectation` names the whole array in messages about it ("invalid length 2,
// expected {expectation}"); elements are expected as "f64".
// Positions: lines start at 1; the column is the number of bytes consumed on the current line. Errors about
// something just read (a wrong length, a value of the wrong type) point at the end of what was read; errors
// about the next character (syntax, trailing input) point at that character.
bool parse_json_number_array(std::string_view text, std::size_t count, const char* expectation, double* out,
                             std::string* error);

// For a decimal number text ([+-]digits[.digits][(e|E)[+-]digits], either digit run may be empty but not
// both) that std::from_chars read in full but found out of double range: whether it lies above the largest
// double (true) or below the smallest subnormal (false). Exponents of any length are handled; nothing in
// the text is trusted to fit a machine integer.
bool decimal_overflows(std::string_view number);

}  // namespace tarnwick::text
