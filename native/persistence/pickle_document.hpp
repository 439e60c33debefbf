// The plain-value tree a pickle decodes to. Values live in one arena and refer to each other by
// index, so memo sharing and even cycles built by a hostile pickle cannot leak, double-free or
// recurse on destruction.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::persistence {

// BigInt holds integers beyond int64 as minimal little-endian two's complement bytes. Bytes also
// holds bytearray and Python 2 byte strings. Global is a callable waiting on the machine's stack
// for a reduction; a successfully decoded Document never contains one.
enum class Kind : std::uint8_t {
  None, Bool, Int, BigInt, Float, Str, Bytes, List, Tuple, Dict, Set, FrozenSet, Global
};

// The callables Python's pickler uses to write plain data.
enum class Builtin : std::uint8_t { CodecsEncode, Set, FrozenSet, ByteArray, Bytes };

using NodeId = std::size_t;

class Document;

// Cheap read-only handle to one decoded value: a slot, or one element of a list whose elements are
// kept unboxed (see PackedReals).
class Node {
 public:
  Node(const Document& doc, NodeId id) : doc_(&doc), id_(id), element_(kWhole) {}

  Kind kind() const;
  bool is_sequence() const;  // list, tuple, set or frozenset
  bool boolean() const;
  std::int64_t integer() const;
  double real() const;
  std::string_view text() const;  // Str: UTF-8; Bytes: raw; BigInt: two's complement bytes
  // Containers only: elements of a sequence, entries of a dict.
  std::size_t size() const;
  Node item(std::size_t i) const;
  Node key(std::size_t entry) const;
  Node value(std::size_t entry) const;
  // The elements of a list whose values all arrived as floats that single precision holds exactly
  // (what the state writer produces), without a Node per element; nullptr for anything else.
  const std::vector<float>* narrow_reals() const;

 private:
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  Node(const Document& doc, NodeId id, std::size_t element) : doc_(&doc), id_(id), element_(element) {}
  const Document* doc_;
  NodeId id_;
  std::size_t element_;  // kWhole, or the index of an unboxed element of the list id_
};

// The floats of a list filled only by batches of BINFLOAT (MARK, BINFLOAT..., APPENDS): a large
// state is mostly such lists, and keeping them unboxed keeps decoding time and memory close to the
// size of the input. Values stay single precision while each one round-trips through float
// exactly, bit for bit; the first that does not widens the whole list to double.
class PackedReals {
 public:
  void push(double v);
  std::size_t size() const { return wide_ ? wide_values_.size() : narrow_values_.size(); }
  double at(std::size_t i) const { return wide_ ? wide_values_[i] : static_cast<double>(narrow_values_[i]); }
  const std::vector<float>* narrow() const { return wide_ ? nullptr : &narrow_values_; }

 private:
  bool wide_ = false;
  std::vector<float> narrow_values_;
  std::vector<double> wide_values_;
};

class Document {
 public:
  Node root() const { return Node(*this, root_); }

 private:
  friend class Node;
  friend class PickleMachine;

  struct Span {
    std::size_t offset;
    std::size_t length;
  };
  struct Slot {
    Kind kind;
    std::uint32_t packed;  // List only: 1 + its index in packed_ while its elements are unboxed, else 0
    union {
      bool boolean;
      Builtin builtin;
      std::int64_t integer;
      double real;
      Span text;              // into text_
      std::size_t children;   // into children_; a dict stores key, value, key, value, ...
    };
  };

  // Checks the value reachable from the root: no container inside itself, no Global, at most
  // 4096 nested containers, and an expanded size (shared values counted at every use,
  // strings by their bytes) within weight_limit. Returns the failure text.
  std::optional<std::string> check_tree(std::uint64_t weight_limit) const;

  static bool is_container(Kind kind) { return kind >= Kind::List && kind <= Kind::FrozenSet; }

  const PackedReals* packed_of(NodeId id) const {
    const std::uint32_t p = slots_[id].packed;
    return p == 0 ? nullptr : &packed_[p - 1];
  }

  std::vector<Slot> slots_;
  std::vector<std::vector<NodeId>> children_;
  std::vector<PackedReals> packed_;
  std::string text_;
  NodeId root_ = 0;
};

// Runs the pickle machine over `bytes`. On failure returns "eval error at offset N: TEXT".
std::optional<std::string> decode_pickle(std::string_view bytes, Document& out);

inline Kind Node::kind() const { return element_ != kWhole ? Kind::Float : doc_->slots_[id_].kind; }
inline bool Node::is_sequence() const {
  const Kind k = kind();
  return k == Kind::List || k == Kind::Tuple || k == Kind::Set || k == Kind::FrozenSet;
}
inline bool Node::boolean() const { return doc_->slots_[id_].boolean; }
inline std::int64_t Node::integer() const { return doc_->slots_[id_].integer; }
inline double Node::real() const {
  return element_ != kWhole ? doc_->packed_of(id_)->at(element_) : doc_->slots_[id_].real;
}
inline std::string_view Node::text() const {
  const Document::Span span = doc_->slots_[id_].text;
  return std::string_view(doc_->text_).substr(span.offset, span.length);
}
inline std::size_t Node::size() const {
  if (element_ != kWhole) return 0;
  if (const PackedReals* packed = doc_->packed_of(id_)) return packed->size();
  const std::size_t n = doc_->children_[doc_->slots_[id_].children].size();
  return kind() == Kind::Dict ? n / 2 : n;
}
inline Node Node::item(std::size_t i) const {
  if (doc_->packed_of(id_) != nullptr) return Node(*doc_, id_, i);  // only called on containers
  return Node(*doc_, doc_->children_[doc_->slots_[id_].children][i]);
}
inline Node Node::key(std::size_t entry) const { return item(2 * entry); }
inline Node Node::value(std::size_t entry) const { return item(2 * entry + 1); }
inline const std::vector<float>* Node::narrow_reals() const {
  if (element_ != kWhole) return nullptr;
  const PackedReals* packed = doc_->packed_of(id_);
  return packed == nullptr ? nullptr : packed->narrow();
}

}  // namespace tarnwick::persistence
