/*
 * A sphere set is written and read as one record with fields x, y, z, r and len. write_record
 * stores the four component arrays over the full stride and then the live count. read_record
 * receives each field by its index in the layout and hands the results to SpheresSoA::restore,
 * whose reported failure becomes a decoding failure.
 */
#include "collision/collider/spheres_state.hpp"

#include <array>
#include <string_view>
#include <vector>

namespace tarnwick::collision {

using persistence::Node;
using persistence::StateWriter;

namespace {

constexpr std::array<std::string_view, 5> kHelperFields{"x", "y", "z", "r", "len"};
constexpr persistence::RecordLayout kHelperLayout{
    "Helper", "struct Helper with 5 elements",
    std::span<const std::string_view>(kHelperFields.data(), kHelperFields.size())};

void write_floats(StateWriter& w, std::string_view key, const float* v, std::size_t n) {
  w.key(key);
  w.f32_list(v, n);
}

}  // namespace

void write_record(StateWriter& w, const SpheresSoA& s) {
  // The size passed is the bytes of the four float arrays; stride 16 gives 4 * 16 * kFloatBytes.
  w.expect_more(4 * StateWriter::kFloatBytes * s.stride());
  w.begin_record();
  write_floats(w, "x", s.x(), s.stride());
  write_floats(w, "y", s.y(), s.stride());
  write_floats(w, "z", s.z(), s.stride());
  write_floats(w, "r", s.r(), s.stride());
  w.key("len");
  w.count(s.size());
  w.end_record();
}

void read_record(Node n, SpheresSoA* out) {
  std::vector<float> c[4];
  std::uint64_t len = 0;
  persistence::read_record(n, kHelperLayout, [&](std::size_t field, Node v) {
    // Field indices follow kHelperFields, so indices 0 to 3 are the arrays and 4 is len.
    if (field < 4)
      c[field] = persistence::read_f32_list(v);
    else
      len = persistence::read_count(v);
  });
  if (auto failure = SpheresSoA::restore(std::move(c[0]), std::move(c[1]), std::move(c[2]), std::move(c[3]),
                                         static_cast<std::size_t>(len), out))
    persistence::fail_decoding(*failure);
}

}  // namespace tarnwick::collision
