// Operand texts of the protocol-0 text opcodes, decoded the way Python's unpickler reads them.
// Each returns nullopt when the text is malformed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::persistence {

// FLOAT: Python's float() syntax; out-of-range magnitudes become inf or zero as there.
std::optional<double> parse_float_literal(std::string_view text);

// STRING: a quoted byte string with backslash escapes (\n, \x41, \101, ...).
std::optional<std::string> decode_quoted_bytes(std::string_view text);

// UNICODE: raw-unicode-escape (bytes are Latin-1, plus \uXXXX and \UXXXXXXXX), returned as UTF-8.
// Surrogate code points have no UTF-8 form and are rejected.
std::optional<std::string> decode_raw_unicode_escape(std::string_view text);

}  // namespace tarnwick::persistence
