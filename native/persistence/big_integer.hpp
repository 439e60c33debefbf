// Integers too wide for int64 are kept exactly as pickle carries them in LONG1/LONG4 operands:
// little-endian two's complement bytes. These helpers convert that form; none of them needs more
// than quadratic time in the byte count, which the decoder keeps small (kMaxIntegerBytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::persistence {

// Wider integers are rejected as unrepresentable: it keeps decimal conversion cheap, and a decimal
// rendering of this width already exceeds what Python itself converts to text by default.
inline constexpr std::size_t kMaxIntegerBytes = 2048;
// 10^4932 > 2^16383, so a literal with more significant digits never fits kMaxIntegerBytes.
inline constexpr std::size_t kMaxIntegerDigits = 4932;

// Drops sign-extension bytes that do not change the value (keeps at least one byte).
std::string_view trim_twos_complement(std::string_view le);

std::optional<std::int64_t> twos_complement_to_int64(std::string_view le);
std::optional<std::uint64_t> twos_complement_to_uint64(std::string_view le);

// Correctly rounded (nearest, ties to even); magnitudes beyond the target range give +-inf.
double twos_complement_to_double(std::string_view le);
float twos_complement_to_float(std::string_view le);

std::string twos_complement_to_decimal(std::string_view le);

// digits: one or more ASCII decimal digits, at most kMaxIntegerDigits after leading zeros.
std::string decimal_to_twos_complement(std::string_view digits, bool negative);

}  // namespace tarnwick::persistence
