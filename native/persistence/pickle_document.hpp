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

// Cheap read-only handle to one decoded value.
class Node {
 public:
  Node(const Document& doc, NodeId id) : doc_(&doc), id_(id) {}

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

 private:
  const Document* doc_;
  NodeId id_;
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

  std::vector<Slot> slots_;
  std::vector<std::vector<NodeId>> children_;
  std::string text_;
  NodeId root_ = 0;
};

// Runs the pickle machine over `bytes`. On failure returns "eval error at offset N: TEXT".
std::optional<std::string> decode_pickle(std::string_view bytes, Document& out);

inline Kind Node::kind() const { return doc_->slots_[id_].kind; }
inline bool Node::is_sequence() const {
  const Kind k = kind();
  return k == Kind::List || k == Kind::Tuple || k == Kind::Set || k == Kind::FrozenSet;
}
inline bool Node::boolean() const { return doc_->slots_[id_].boolean; }
inline std::int64_t Node::integer() const { return doc_->slots_[id_].integer; }
inline double Node::real() const { return doc_->slots_[id_].real; }
inline std::string_view Node::text() const {
  const Document::Span span = doc_->slots_[id_].text;
  return std::string_view(doc_->text_).substr(span.offset, span.length);
}
inline std::size_t Node::size() const {
  const std::size_t n = doc_->children_[doc_->slots_[id_].children].size();
  return kind() == Kind::Dict ? n / 2 : n;
}
inline Node Node::item(std::size_t i) const {
  return Node(*doc_, doc_->children_[doc_->slots_[id_].children][i]);
}
inline Node Node::key(std::size_t entry) const { return item(2 * entry); }
inline Node Node::value(std::size_t entry) const { return item(2 * entry + 1); }

}  // namespace tarnwick::persistence
