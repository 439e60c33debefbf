// Pickle states of the curve records and of Interval and Nearest. Curves store only their points: a Bézier
// curve as a list of exactly its 3 or 4 points, splines and polylines as a list of any length.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "curves/records.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/state_writer.hpp"

namespace tarnwick::curves {

#define TARNWICK_CURVE_STATE(T)                               \
  void write_record(persistence::StateWriter& w, const T& r); \
  void read_record(persistence::Node n, T* out);
TARNWICK_CURVE_STATE(Interval)
TARNWICK_CURVE_STATE(Nearest)
TARNWICK_CURVE_STATE(QuadraticBezier)
TARNWICK_CURVE_STATE(CubicBezier)
TARNWICK_CURVE_STATE(Spline)
TARNWICK_CURVE_STATE(Polyline)
#undef TARNWICK_CURVE_STATE

template <class T>
std::string encode_state(const T& r) {
  persistence::StateWriter w;
  write_record(w, r);
  return w.finish();
}
template <class T>
void encode_state(const T& r, persistence::StateBuffer& out) {
  persistence::StateWriter w(out);
  write_record(w, r);
  w.finish();
}
// nullopt with *out filled, or the failure description.
template <class T>
std::optional<std::string> decode_state(std::string_view bytes, T* out) {
  return persistence::decode_state(bytes, [&](persistence::Node root) { read_record(root, out); });
}

}  // namespace tarnwick::curves
