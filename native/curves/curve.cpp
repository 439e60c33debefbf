/*
 * Clamps to a range built from user data, rejecting empty or NaN ranges before the unchecked clamp
 * runs.
 */
#include "curves/curve.hpp"

#include <cmath>
#include <string>

#include "common/internal_error.hpp"
#include "common/number_text.hpp"

namespace tarnwick::curves {

float clamp_checked(float t, float lo, float hi) {
  // Negated so that a NaN bound, which fails every comparison, also throws.
  if (!(lo <= hi)) {
    std::string message = "clamp range is empty or NaN: min = ";
    text::append_repr_number(message, lo);
    message += ", max = ";
    text::append_repr_number(message, hi);
    throw InternalError(message);
  }
  return clamp(t, lo, hi);
}

}  // namespace tarnwick::curves
