// Python-repr rendering of a decoded state, for tests and fuzzing. Iterative, so its depth is
// bounded by the heap rather than the C++ stack.
#include <charconv>

#include "persistence/big_integer.hpp"
#include "persistence/float_text.hpp"
#include "persistence/state_reader.hpp"
#include "persistence/utf8.hpp"

namespace tarnwick::persistence {
namespace {

void append_hex_escape(std::string& out, char32_t cp) {
  const char* prefix = cp <= 0xFF ? "\\x" : cp <= 0xFFFF ? "\\u" : "\\U";
  const int width = cp <= 0xFF ? 2 : cp <= 0xFFFF ? 4 : 8;
  out += prefix;
  for (int shift = 4 * (width - 1); shift >= 0; shift -= 4) out += "0123456789abcdef"[(cp >> shift) & 0xF];
}

char choose_quote(std::string_view text) {
  // Double quotes are used only when the text has a single quote and no double quote, so it's
  // needs no escape.
  return text.find('\'') != std::string_view::npos && text.find('"') == std::string_view::npos ? '"' : '\'';
}

// Shared by str and bytes; `printable` decides which code points appear unescaped.
template <class Printable>
void append_escaped(std::string& out, char32_t cp, char quote, Printable printable) {
  switch (cp) {
    case '\\': out += "\\\\"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
  }
  // Only the chosen quote is escaped; the other quote character is printable and passes through.
  if (cp == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (printable(cp)) {
    append_utf8(out, cp);
  } else {
    append_hex_escape(out, cp);
  }
}

// Printability follows Python for ASCII and Latin-1; other code points are shown as they are.
bool printable_text(char32_t cp) {
  // Excludes controls, 0x7F through the no-break space 0xA0, and the soft hyphen 0xAD.
  return (cp >= 0x20 && cp < 0x7F) || (cp > 0xA0 && cp != 0xAD);
}

void append_str_repr(std::string& out, std::string_view utf8) {
  const char quote = choose_quote(utf8);
  out += quote;
  // pos advances only inside decode_utf8, one code point per call.
  for (std::size_t pos = 0; pos < utf8.size();) append_escaped(out, *decode_utf8(utf8, pos), quote, printable_text);
  out += quote;
}

void append_bytes_repr(std::string& out, std::string_view bytes) {
  const char quote = choose_quote(bytes);
  out += 'b';
  out += quote;
  for (char c : bytes) {
    // Bytes show only printable ASCII; 0xE9 becomes \xe9.
    append_escaped(out, static_cast<unsigned char>(c), quote, [](char32_t b) { return b >= 0x20 && b < 0x7F; });
  }
  out += quote;
}

void append_scalar(std::string& out, Node n) {
  switch (n.kind()) {
    case Kind::None: out += "None"; break;
    case Kind::Bool: out += n.boolean() ? "True" : "False"; break;
    case Kind::Int: out += std::to_string(n.integer()); break;
    case Kind::BigInt: out += twos_complement_to_decimal(n.text()); break;
    case Kind::Float: out += python_float_repr(n.real()); break;
    case Kind::Str: append_str_repr(out, n.text()); break;
    case Kind::Bytes: append_bytes_repr(out, n.text()); break;
    default: break;
  }
}

// Relies on List, Tuple, Dict, Set and FrozenSet being consecutive in Kind.
bool is_container(Kind kind) { return kind >= Kind::List && kind <= Kind::FrozenSet; }

// A dict has two children per entry: key, then value.
std::size_t child_count(Node n) { return n.kind() == Kind::Dict ? 2 * n.size() : n.size(); }

const char* empty_form(Kind kind) {
  switch (kind) {
    case Kind::List: return "[]";
    case Kind::Tuple: return "()";
    case Kind::Dict: return "{}";
    case Kind::Set: return "set()";
    default: return "frozenset()";
  }
}

const char* opener(Kind kind) {
  switch (kind) {
    case Kind::List: return "[";
    case Kind::Tuple: return "(";
    case Kind::FrozenSet: return "frozenset({";
    default: return "{";
  }
}

const char* closer(Node n) {
  switch (n.kind()) {
    case Kind::List: return "]";
    // A one-element tuple needs its trailing comma, as in (1,).
    case Kind::Tuple: return n.size() == 1 ? ",)" : ")";
    case Kind::FrozenSet: return "})";
    default: return "}";
  }
}

}  // namespace

std::optional<std::string> debug_render(std::string_view bytes, std::string* out) {
  Document doc;
  // Decoding failures are returned as they are, before out is touched.
  if (std::optional<std::string> failure = decode_pickle(bytes, doc)) return failure;
  out->clear();
  struct Frame {
    Node node;
    std::size_t next;
  };
  std::vector<Frame> open;
  // Scalars and empty containers are written whole; a non-empty container writes its opener and
  // waits on the stack for its children.
  auto emit = [&](Node n) {
    if (!is_container(n.kind())) {
      append_scalar(*out, n);
    } else if (n.size() == 0) {
      *out += empty_form(n.kind());
    } else {
      *out += opener(n.kind());
      open.push_back({n, 0});
    }
  };
  emit(doc.root());
  while (!open.empty()) {
    // Copied before emit, which may push onto open and move the frame this would refer to.
    const Node node = open.back().node;
    const std::size_t i = open.back().next++;
    // next has passed the last child, so the container closes, and its parent continues on the
    // next turn.
    if (i == child_count(node)) {
      *out += closer(node);
      open.pop_back();
      continue;
    }
    if (node.kind() == Kind::Dict) {
      // Odd children are values and get ': ', and even ones after the first get ', ': {1: 2, 3: 4}
      // is written as 1, ': 2', ', 3', ': 4', then '}'.
      if (i > 0) *out += i % 2 == 1 ? ": " : ", ";
      emit(i % 2 == 0 ? node.key(i / 2) : node.value(i / 2));
    } else {
      if (i > 0) *out += ", ";
      emit(node.item(i));
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick::persistence
