// Stage 1 of state reading: a pickle machine for protocols 0-4 (plus BYTEARRAY8) that builds a
// plain-value Document. The input is untrusted: every operand goes through one bounded reader,
// the stack, marks and memo only grow with opcodes actually read, and nothing recurses.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "persistence/big_integer.hpp"
#include "persistence/byte_order.hpp"
#include "persistence/pickle_document.hpp"
#include "persistence/pickle_literals.hpp"
#include "persistence/utf8.hpp"

namespace tarnwick::persistence {
namespace {

// Carries a byte offset and a message from any depth of the machine up to decode_pickle, which
// formats it into the returned error.
struct EvalFailure {
  std::size_t offset;
  std::string text;
};

// Running out of input is reported at the input size, not at the opcode that needed more bytes.
[[noreturn]] void fail_eof(std::size_t input_size) { throw EvalFailure{input_size, "EOF while parsing"}; }

// Every read checks the remaining length first, so a length prefix is validated against the
// input before anything is allocated for it.
class Reader {
 public:
  // Holds a view of the input, so the bytes must outlive the reader; every returned operand is a
  // view into them as well.
  explicit Reader(std::string_view input) : input_(input) {}

  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ == input_.size(); }
  std::string_view remaining() const { return input_.substr(pos_); }
  void skip(std::size_t n) { take(n); }
  // Compares against the remaining length instead of adding to pos_, so even a 64-bit length near
  // the maximum cannot wrap past the check.
  void require(std::uint64_t n) const {
    if (n > input_.size() - pos_) fail_eof(input_.size());
  }
  std::string_view take(std::uint64_t n) {
    require(n);
    const std::string_view out = input_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  std::uint8_t byte() { return static_cast<std::uint8_t>(take(1)[0]); }
  std::uint64_t unsigned_le(std::size_t width) {
    const std::string_view bytes = take(width);
    std::uint64_t value = 0;
    // Bytes are folded from last to first, so a little-endian 01 02 gives 0x0201.
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
  }
  // Reinterprets the four bytes as two's complement, so FF FF FF FF gives -1.
  std::int32_t signed_le32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(unsigned_le(4))); }
  std::uint64_t unsigned_be64() {
    std::uint64_t value = 0;
    for (char c : take(8)) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }
  // The operand of a text opcode, without its terminating newline.
  std::string_view line() {
    // A text operand with no newline before the end of input counts as truncated and fails as EOF.
    const std::size_t end = input_.find('\n', pos_);
    if (end == std::string_view::npos) fail_eof(input_.size());
    const std::string_view out = input_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return out;
  }

 private:
  std::string_view input_;
  std::size_t pos_ = 0;
};

// Opcode byte values; each one listed has a case in step, and any other byte reaches its default
// branch.
enum class Op : std::uint8_t {
  Mark = '(', Stop = '.', Pop = '0', PopMark = '1', Dup = '2', Float = 'F', Int = 'I', BinInt = 'J',
  BinInt1 = 'K', Long = 'L', BinInt2 = 'M', None = 'N', Reduce = 'R', String = 'S', BinString = 'T',
  ShortBinString = 'U', Unicode = 'V', BinUnicode = 'X', Append = 'a', Build = 'b', Global = 'c',
  Dict = 'd', EmptyDict = '}', Appends = 'e', Get = 'g', BinGet = 'h', Inst = 'i', LongBinGet = 'j',
  List = 'l', EmptyList = ']', Obj = 'o', Put = 'p', BinPut = 'q', LongBinPut = 'r', SetItem = 's',
  Tuple = 't', EmptyTuple = ')', SetItems = 'u', BinFloat = 'G', BinBytes = 'B', ShortBinBytes = 'C',
  Proto = 0x80, NewObj = 0x81, Tuple1 = 0x85, Tuple2 = 0x86, Tuple3 = 0x87, NewTrue = 0x88,
  NewFalse = 0x89, Long1 = 0x8A, Long4 = 0x8B, ShortBinUnicode = 0x8C, BinUnicode8 = 0x8D,
  BinBytes8 = 0x8E, EmptySet = 0x8F, AddItems = 0x90, FrozenSet = 0x91, NewObjEx = 0x92,
  StackGlobal = 0x93, Memoize = 0x94, Frame = 0x95, ByteArray8 = 0x96,
};

// Shared references may legitimately expand the data (Python writes [x] * n with one copy of x),
// but copying records out of it must stay proportional to the input.
constexpr std::uint64_t kExpansionFactor = 16;
// The budget is the input size times the factor, but at least this floor, so a 100-byte input
// still gets 65536 units.
constexpr std::uint64_t kMinExpansionBudget = 1 << 16;

// Type names for error messages; Int and BigInt both print as int.
const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::None: return "None";
    case Kind::Bool: return "bool";
    case Kind::Int: case Kind::BigInt: return "int";
    case Kind::Float: return "float";
    case Kind::Str: return "str";
    case Kind::Bytes: return "bytes";
    case Kind::List: return "list";
    case Kind::Tuple: return "tuple";
    case Kind::Dict: return "dict";
    case Kind::Set: return "set";
    case Kind::FrozenSet: return "frozenset";
    case Kind::Global: return "global";
  }
  return "?";
}

const char* builtin_name(Builtin builtin) {
  switch (builtin) {
    case Builtin::CodecsEncode: return "_codecs.encode";
    case Builtin::Set: return "builtins.set";
    case Builtin::FrozenSet: return "builtins.frozenset";
    case Builtin::ByteArray: return "builtins.bytearray";
    case Builtin::Bytes: return "builtins.bytes";
  }
  return "?";
}

// Accepts both builtins and __builtin__ as the module for the four constructors, and codecs as
// well as _codecs for encode; every other name resolves to nothing.
std::optional<Builtin> find_builtin(std::string_view module, std::string_view name) {
  if (module == "builtins" || module == "__builtin__") {
    if (name == "set") return Builtin::Set;
    if (name == "frozenset") return Builtin::FrozenSet;
    if (name == "bytearray") return Builtin::ByteArray;
    if (name == "bytes") return Builtin::Bytes;
  }
  if ((module == "_codecs" || module == "codecs") && name == "encode") return Builtin::CodecsEncode;
  return std::nullopt;
}

// Lowercases ASCII letters only, so "Latin-1" and "LATIN_1" match while other spellings of the
// encoding do not.
bool is_latin1_name(std::string_view encoding) {
  std::string lower(encoding);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower == "latin1" || lower == "latin-1" || lower == "latin_1";
}

// Seventeen characters hold the sixteen lowercase hex digits of the largest 64-bit value; no
// prefix or padding is added.
std::string hex(std::uint64_t value) {
  char buffer[17];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, result.ptr);
}

// Character literal of an opcode byte (taken as a Latin-1 code point): the short escapes for NUL, tab,
// newline, carriage return, quote and backslash, \u{..} for the rest of what does not print (control
// characters, the no-break space, the soft hyphen), and the character itself otherwise.
std::string quote_opcode(std::uint8_t byte) {
  std::string out = "'";
  switch (byte) {
    case 0: out += "\\0"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\'': out += "\\'"; break;
    case '\\': out += "\\\\"; break;
    default:
      if (byte < 0x20 || (byte >= 0x7F && byte <= 0xA0) || byte == 0xAD) {
        out += "\\u{" + hex(byte) + "}";
      } else {
        append_utf8(out, byte);
      }
  }
  return out + "'";
}

}  // namespace

// Executes opcodes one at a time against a stack of node ids, a stack of marks (recorded stack
// heights) and a memo, writing every node straight into the Document; errors leave by throwing
// EvalFailure.
class PickleMachine {
 public:
  // The budget is fixed at construction and bounds both the copies made by reductions and the tree
  // check in finish.
  PickleMachine(std::string_view input, Document& doc)
      : in_(input), doc_(doc), budget_(std::max(kMinExpansionBudget, kExpansionFactor * input.size())) {}

  void run() {
    // The offset is taken before the opcode byte is read, so every error raised while that opcode
    // runs points at its first byte.
    do {
      op_offset_ = in_.offset();
    } while (step(in_.byte()));
  }
  std::size_t op_offset() const { return op_offset_; }

 private:
  using Items = std::vector<NodeId>;
  using Slot = Document::Slot;

  [[noreturn]] void fail(std::string text) const { throw EvalFailure{op_offset_, std::move(text)}; }
  [[noreturn]] void fail_underflow() const { fail("pickle stack underflow"); }
  [[noreturn]] void fail_literal(std::string_view literal) const {
    fail("literal is invalid: " + sanitize_utf8(literal));
  }
  [[noreturn]] void fail_unsupported_arguments(Builtin builtin) const {
    fail(std::string("invalid value: unsupported arguments for ") + builtin_name(builtin));
  }
  // Reductions copy their argument's contents, and a memo-shared argument can be passed any number
  // of times, so the copies draw on the same budget as the expanded tree.
  void charge_copy(std::size_t units) {
    copied_ += units;
    // The total accumulates over the whole run, not per reduction.
    if (copied_ > budget_) fail("invalid value: shared references expand the data too much");
  }

  // Runs one opcode; returns false only after STOP has finished the document, and every failure
  // throws instead.
  bool step(std::uint8_t opcode);
  void finish();

  // --- values ---
  Kind kind_of(NodeId id) const { return doc_.slots_[id].kind; }
  // Every generic use of a container sees boxed items: an unboxed list is boxed on first such use
  // (only inputs that mix its float batches with other operations ever pay for this).
  Items& children_of(NodeId id) {
    if (doc_.slots_[id].packed != 0) box_packed(id);
    return doc_.children_[doc_.slots_[id].children];
  }
  void box_packed(NodeId list);
  bool append_float_batch();
  std::string_view text_of(NodeId id) const {
    const Document::Span span = doc_.slots_[id].text;
    // Text payloads are spans in the single buffer doc_.text_, so the view stays valid only until
    // the next append to that buffer.
    return std::string_view(doc_.text_).substr(span.offset, span.length);
  }
  bool is_sequence(NodeId id) const {
    const Kind k = kind_of(id);
    return k == Kind::List || k == Kind::Tuple || k == Kind::Set || k == Kind::FrozenSet;
  }
  NodeId add(const Slot& slot) {
    doc_.slots_.push_back(slot);
    // Node ids are slot indices, handed out in creation order.
    return doc_.slots_.size() - 1;
  }
  NodeId make(Kind kind) {
    Slot slot{};
    slot.kind = kind;
    return add(slot);
  }
  NodeId make_bool(bool value) {
    Slot slot{};
    slot.kind = Kind::Bool;
    slot.boolean = value;
    return add(slot);
  }
  NodeId make_int(std::int64_t value) {
    Slot slot{};
    slot.kind = Kind::Int;
    slot.integer = value;
    return add(slot);
  }
  NodeId make_float(double value) {
    Slot slot{};
    slot.kind = Kind::Float;
    slot.real = value;
    return add(slot);
  }
  NodeId make_text(Kind kind, std::string_view bytes) {
    Slot slot{};
    slot.kind = kind;
    // The span records the buffer's old end before the append, so it covers exactly the appended
    // bytes.
    slot.text = {doc_.text_.size(), bytes.size()};
    doc_.text_.append(bytes);
    return add(slot);
  }
  NodeId make_str(std::string_view utf8) {
    if (!is_valid_utf8(utf8)) fail("string is not UTF-8 encoded");
    return make_text(Kind::Str, utf8);
  }
  NodeId make_integer(std::string_view twos_complement);
  NodeId make_container(Kind kind, Items items) {
    Slot slot{};
    slot.kind = kind;
    // The slot keeps the index of the item vector in children_, not the items themselves.
    slot.children = doc_.children_.size();
    doc_.children_.push_back(std::move(items));
    return add(slot);
  }
  NodeId make_global(Builtin builtin) {
    Slot slot{};
    slot.kind = Kind::Global;
    slot.builtin = builtin;
    return add(slot);
  }

  // --- stack and marks; nothing pops below the innermost mark ---
  std::size_t fence() const { return marks_.empty() ? 0 : marks_.back(); }
  void push(NodeId id) { stack_.push_back(id); }
  // The fence is the innermost mark's stack height; nothing at or below it can be popped, so
  // marked items are only taken by the opcode that consumes the mark.
  NodeId top() const {
    if (stack_.size() <= fence()) fail_underflow();
    return stack_.back();
  }
  NodeId pop() {
    const NodeId id = top();
    stack_.pop_back();
    return id;
  }
  NodeId pop_expecting(Kind kind) {
    const NodeId id = pop();
    expect(id, kind);
    return id;
  }
  Items pop_n(std::size_t n) {
    // Takes the top n items in stack order, failing rather than reaching under the innermost mark.
    if (stack_.size() - fence() < n) fail_underflow();
    Items items(stack_.end() - static_cast<std::ptrdiff_t>(n), stack_.end());
    stack_.resize(stack_.size() - n);
    return items;
  }
  // Removes the innermost mark and returns the items pushed since it.
  Items pop_mark() {
    // Without an open mark, every opcode that consumes one fails as an underflow.
    if (marks_.empty()) fail_underflow();
    const std::size_t start = marks_.back();
    marks_.pop_back();
    Items items(stack_.begin() + static_cast<std::ptrdiff_t>(start), stack_.end());
    stack_.resize(start);
    return items;
  }
  void expect(NodeId id, Kind kind) const {
    if (kind_of(id) != kind) {
      fail(std::string("invalid stack top, expected ") + kind_name(kind) + ", got " + kind_name(kind_of(id)));
    }
  }
  // Globals, lists, dicts and mutable sets are refused as dict keys and set items.
  void check_hashable(NodeId id) const {
    const Kind kind = kind_of(id);
    if (kind == Kind::Global) fail("unresolved global reference");
    if (kind == Kind::List || kind == Kind::Dict || kind == Kind::Set) fail("dict key or set item not hashable");
  }

  // --- operands ---
  std::uint64_t signed_length() {
    // BINSTRING and LONG4 carry a signed 32-bit length; a negative one is refused before take
    // would widen it to a huge count.
    const std::int32_t length = in_.signed_le32();
    if (length < 0) fail("negative length prefix");
    return static_cast<std::uint64_t>(length);
  }
  std::uint64_t memo_id(std::string_view literal) const {
    std::uint64_t id = 0;
    const char* end = literal.data() + literal.size();
    const auto result = std::from_chars(literal.data(), end, id);
    // Unsigned from_chars also rejects signs and leading spaces, so "1" is accepted but " 1" or
    // "-1" is not.
    if (literal.empty() || result.ec != std::errc{} || result.ptr != end) fail_literal(literal);
    return id;
  }
  NodeId memo_get(std::uint64_t id) const {
    const auto found = memo_.find(id);
    if (found == memo_.end()) fail("missing memo with id " + std::to_string(id));
    return found->second;
  }
  // Stores the current top without popping it; a repeated id overwrites the earlier entry, and
  // every later GET pushes the same node id, so the value is shared, not copied.
  void memo_put(std::uint64_t id) { memo_[id] = top(); }

  // --- opcode bodies ---
  void pop_value_or_mark();
  void push_integer_literal(std::string_view digits, std::string_view literal);
  void push_int_line(std::string_view line);
  void push_long_line(std::string_view line);
  void push_collection(Kind kind, Items items);
  void append_items(NodeId list, const Items& items);
  void add_entries(NodeId dict, const Items& flat);
  void add_set_items(NodeId set, const Items& items);
  Builtin resolve_global(std::string_view module, std::string_view name) const;
  NodeId call(NodeId callable, const Items& args);
  NodeId call_builtin(Builtin builtin, const Items& args);
  NodeId make_set(Kind kind, Builtin builtin, const Items& args);
  NodeId make_bytes(Builtin builtin, const Items& args);
  NodeId encode_latin1(Builtin builtin, const Items& args);
  void build(NodeId state);

  Reader in_;
  Document& doc_;
  std::uint64_t budget_;
  std::uint64_t copied_ = 0;
  std::size_t op_offset_ = 0;
  Items stack_;
  std::vector<std::size_t> marks_;
  std::unordered_map<std::uint64_t, NodeId> memo_;  // ids are arbitrary 32/64-bit numbers
};

bool PickleMachine::step(std::uint8_t opcode) {
  switch (static_cast<Op>(opcode)) {
    // PROTO's version byte is read and ignored.
    case Op::Proto: in_.byte(); break;
    // FRAME's length only has to fit in the remaining input; the framed opcodes are then read one
    // by one as usual.
    case Op::Frame: in_.require(in_.unsigned_le(8)); break;
    case Op::Stop: finish(); return false;
    case Op::Mark:
      // MARK first tries the unboxed float path, which consumes everything through the APPENDS; a
      // mark is recorded only when that path declines.
      if (!append_float_batch()) marks_.push_back(stack_.size());
      break;
    case Op::Pop: pop_value_or_mark(); break;
    case Op::PopMark: pop_mark(); break;
    case Op::Dup: push(top()); break;

    case Op::None: push(make(Kind::None)); break;
    case Op::NewTrue: push(make_bool(true)); break;
    case Op::NewFalse: push(make_bool(false)); break;
    case Op::Int: push_int_line(in_.line()); break;
    case Op::BinInt: push(make_int(in_.signed_le32())); break;
    // BININT1 and BININT2 are unsigned, giving 0..255 and 0..65535.
    case Op::BinInt1: push(make_int(in_.byte())); break;
    case Op::BinInt2: push(make_int(static_cast<std::int64_t>(in_.unsigned_le(2)))); break;
    case Op::Long: push_long_line(in_.line()); break;
    // LONG1 has a one-byte length and LONG4 a signed 32-bit one; either payload goes to
    // make_integer.
    case Op::Long1: push(make_integer(in_.take(in_.byte()))); break;
    case Op::Long4: push(make_integer(in_.take(signed_length()))); break;
    case Op::Float: {
      const std::string_view literal = in_.line();
      const std::optional<double> value = parse_float_literal(literal);
      if (!value) fail_literal(literal);
      push(make_float(*value));
      break;
    }
    // BINFLOAT's eight bytes are big-endian and reinterpreted bit for bit, so NaN and infinities
    // pass through unchanged.
    case Op::BinFloat: push(make_float(std::bit_cast<double>(in_.unsigned_be64()))); break;

    case Op::String: {
      const std::string_view literal = in_.line();
      const std::optional<std::string> bytes = decode_quoted_bytes(literal);
      if (!bytes) fail_literal(literal);
      // STRING, like the binary string opcodes below, produces Bytes nodes, not Str.
      push(make_text(Kind::Bytes, *bytes));
      break;
    }
    case Op::BinString: push(make_text(Kind::Bytes, in_.take(signed_length()))); break;
    case Op::ShortBinString: push(make_text(Kind::Bytes, in_.take(in_.byte()))); break;
    case Op::BinBytes: push(make_text(Kind::Bytes, in_.take(in_.unsigned_le(4)))); break;
    case Op::ShortBinBytes: push(make_text(Kind::Bytes, in_.take(in_.byte()))); break;
    case Op::BinBytes8: push(make_text(Kind::Bytes, in_.take(in_.unsigned_le(8)))); break;
    // BYTEARRAY8 produces the same Bytes kind as BINBYTES8, so the Document does not tell
    // bytearray from bytes.
    case Op::ByteArray8: push(make_text(Kind::Bytes, in_.take(in_.unsigned_le(8)))); break;
    case Op::Unicode: {
      const std::string_view literal = in_.line();
      const std::optional<std::string> text = decode_raw_unicode_escape(literal);
      if (!text) fail_literal(literal);
      // make_text is used rather than make_str, because the decoder already produced UTF-8 and
      // rejected surrogates.
      push(make_text(Kind::Str, *text));
      break;
    }
    // Binary unicode payloads are raw bytes and are checked for UTF-8 by make_str.
    case Op::BinUnicode: push(make_str(in_.take(in_.unsigned_le(4)))); break;
    case Op::ShortBinUnicode: push(make_str(in_.take(in_.byte()))); break;
    case Op::BinUnicode8: push(make_str(in_.take(in_.unsigned_le(8)))); break;

    case Op::EmptyList: push(make_container(Kind::List, {})); break;
    case Op::EmptyTuple: push(make_container(Kind::Tuple, {})); break;
    case Op::EmptyDict: push(make_container(Kind::Dict, {})); break;
    case Op::EmptySet: push(make_container(Kind::Set, {})); break;
    // LIST, TUPLE, DICT and FROZENSET take everything above the innermost mark; TUPLE1-3 take a
    // fixed count instead.
    case Op::List: push_collection(Kind::List, pop_mark()); break;
    case Op::Tuple: push_collection(Kind::Tuple, pop_mark()); break;
    case Op::Dict: push_collection(Kind::Dict, pop_mark()); break;
    case Op::FrozenSet: push_collection(Kind::FrozenSet, pop_mark()); break;
    case Op::Tuple1: push_collection(Kind::Tuple, pop_n(1)); break;
    case Op::Tuple2: push_collection(Kind::Tuple, pop_n(2)); break;
    case Op::Tuple3: push_collection(Kind::Tuple, pop_n(3)); break;
    case Op::Append: {
      // The value is popped first, so the list must sit directly beneath it; the list itself stays
      // on the stack.
      const Items value = pop_n(1);
      append_items(top(), value);
      break;
    }
    case Op::Appends: {
      const Items items = pop_mark();
      append_items(top(), items);
      break;
    }
    case Op::SetItem: {
      // Key and value are popped as one pair and added to the dict below them, which stays on the
      // stack.
      const Items entry = pop_n(2);
      add_entries(top(), entry);
      break;
    }
    case Op::SetItems: {
      const Items flat = pop_mark();
      add_entries(top(), flat);
      break;
    }
    case Op::AddItems: {
      const Items items = pop_mark();
      add_set_items(top(), items);
      break;
    }

    // GET's id is a decimal line; BINGET and LONGBINGET read a one-byte or four-byte unsigned id.
    case Op::Get: push(memo_get(memo_id(in_.line()))); break;
    case Op::BinGet: push(memo_get(in_.byte())); break;
    case Op::LongBinGet: push(memo_get(in_.unsigned_le(4))); break;
    case Op::Put: memo_put(memo_id(in_.line())); break;
    case Op::BinPut: memo_put(in_.byte()); break;
    case Op::LongBinPut: memo_put(in_.unsigned_le(4)); break;
    // MEMOIZE uses the memo's current size as the id, numbering entries 0, 1, 2, ... while no
    // explicit PUT adds other ids.
    case Op::Memoize: memo_put(memo_.size()); break;

    case Op::Global: {
      const std::string_view module = in_.line();
      const std::string_view name = in_.line();
      push(make_global(resolve_global(module, name)));
      break;
    }
    case Op::StackGlobal: {
      // The name is on top with the module beneath it, and both must be Str nodes.
      const NodeId name = pop_expecting(Kind::Str);
      const NodeId module = pop_expecting(Kind::Str);
      push(make_global(resolve_global(text_of(module), text_of(name))));
      break;
    }
    case Op::Reduce:
    case Op::NewObj: {
      // The arguments are copied out of the tuple because call may grow children_, which would
      // invalidate a reference into it; REDUCE and NEWOBJ are handled alike.
      const Items args = children_of(pop_expecting(Kind::Tuple));
      push(call(pop(), args));
      break;
    }
    case Op::NewObjEx: {
      // Keyword arguments are on top; only an empty dict is accepted before the tuple and the
      // callable are taken.
      if (!children_of(pop_expecting(Kind::Dict)).empty()) fail("invalid value: keyword arguments are not supported");
      const Items args = children_of(pop_expecting(Kind::Tuple));
      push(call(pop(), args));
      break;
    }
    case Op::Inst: {
      const std::string_view module = in_.line();
      const std::string_view name = in_.line();
      const Builtin builtin = resolve_global(module, name);
      // INST names its callable inline and takes its arguments from the mark, so no Global node is
      // created.
      push(call_builtin(builtin, pop_mark()));
      break;
    }
    case Op::Obj: {
      Items items = pop_mark();
      // OBJ's first marked item is the callable and the rest are arguments, so an empty mark
      // leaves no callable.
      if (items.empty()) fail_underflow();
      const NodeId callable = items.front();
      items.erase(items.begin());
      push(call(callable, items));
      break;
    }
    // The state is popped and checked; the object beneath it stays on the stack unchanged.
    case Op::Build: build(pop()); break;

    // Bytes outside the opcode list land here, quoted as a character literal.
    default: fail("unsupported opcode " + quote_opcode(opcode));
  }
  return true;
}

void PickleMachine::finish() {
  const NodeId result = pop();
  // Trailing bytes are reported at the offset where they start, not at the STOP opcode.
  if (!in_.at_end()) throw EvalFailure{in_.offset(), "trailing bytes found"};
  doc_.root_ = result;
  // The root is set before the check, which draws on the same budget as the copies made by
  // reductions.
  if (std::optional<std::string> failure = doc_.check_tree(budget_)) fail(std::move(*failure));
}

NodeId PickleMachine::make_integer(std::string_view twos_complement) {
  // Values that fit in int64 become Int nodes; wider ones keep their trimmed two's-complement
  // bytes in a BigInt node, capped at kMaxIntegerBytes.
  if (const std::optional<std::int64_t> small = twos_complement_to_int64(twos_complement)) return make_int(*small);
  const std::string_view trimmed = trim_twos_complement(twos_complement);
  if (trimmed.size() > kMaxIntegerBytes) fail("invalid value: integer wider than 16384 bits");
  return make_text(Kind::BigInt, trimmed);
}

// MARK, BINFLOAT x k, APPENDS onto a list that holds nothing but such batches appends the k values
// unboxed. Whenever the bytes after the MARK are not exactly that, or the stack top is not such a
// list, nothing is consumed and the MARK runs as usual; where the pattern holds, the usual opcodes
// could not have failed either, so the result and every error stay the same.
bool PickleMachine::append_float_batch() {
  constexpr char kBinFloat = static_cast<char>(Op::BinFloat);
  constexpr char kAppends = static_cast<char>(Op::Appends);
  constexpr std::size_t kWidth = 9;
  // The list must be a stack item above the innermost mark, just as APPENDS would require.
  if (stack_.size() <= fence()) return false;
  const NodeId list = stack_.back();
  Slot& slot = doc_.slots_[list];
  if (slot.kind != Kind::List) return false;
  // A list that already holds boxed items keeps the generic path, so boxed and packed items never
  // mix in one list.
  if (slot.packed == 0 && !doc_.children_[slot.children].empty()) return false;
  const std::string_view rest = in_.remaining();
  std::size_t count = 0;
  while (rest.size() >= kWidth * (count + 1) && rest[kWidth * count] == kBinFloat) ++count;
  // Each record is the BINFLOAT byte plus eight value bytes; with two records left the APPENDS
  // must be at index 18. A bare MARK then APPENDS, with a count of zero, is taken as well.
  if (rest.size() <= kWidth * count || rest[kWidth * count] != kAppends) return false;
  if (slot.packed == 0) {
    // packed stores the index plus one so that zero means unboxed; once the next index would not
    // fit in 32 bits, the generic path is used.
    if (doc_.packed_.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    doc_.packed_.emplace_back();
    slot.packed = static_cast<std::uint32_t>(doc_.packed_.size());
  }
  PackedReals& values = doc_.packed_[slot.packed - 1];
  const char* p = rest.data();
  for (std::size_t i = 0; i < count; ++i, p += kWidth) {
    std::uint64_t bits;
    // memcpy reads the eight bytes without any alignment assumption, and big_endian64 turns them
    // into the value BINFLOAT would have produced.
    std::memcpy(&bits, p + 1, sizeof bits);
    values.push(std::bit_cast<double>(big_endian64(bits)));
  }
  // Skips the records and the APPENDS byte; the MARK byte was already read by run.
  in_.skip(kWidth * count + 1);
  return true;
}

void PickleMachine::box_packed(NodeId list) {
  // The packed flag is cleared first, and the vacated entry is reset to free its storage while its
  // index stays taken.
  const std::uint32_t index = doc_.slots_[list].packed - 1;
  doc_.slots_[list].packed = 0;
  PackedReals values = std::move(doc_.packed_[index]);
  doc_.packed_[index] = PackedReals{};
  Items items;
  items.reserve(values.size());
  // slots_ is indexed afresh after the loop because make_float grows it and would invalidate a
  // held reference.
  for (std::size_t i = 0; i < values.size(); ++i) items.push_back(make_float(values.at(i)));
  doc_.children_[doc_.slots_[list].children] = std::move(items);
}

// POP also discards a mark sitting on top of the stack, as Python's unpickler does.
void PickleMachine::pop_value_or_mark() {
  // A mark equal to the stack size has nothing above it, so that mark is what POP removes.
  if (!marks_.empty() && marks_.back() == stack_.size()) {
    marks_.pop_back();
  } else {
    pop();
  }
}

void PickleMachine::push_integer_literal(std::string_view digits, std::string_view literal) {
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    fail_literal(literal);
  }
  // Leading zeros are dropped but one digit always stays, so "000" becomes "0" and "007" becomes
  // "7".
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // The digit count is capped before conversion, so the cost of decimal_to_twos_complement stays
  // bounded.
  if (digits.size() > kMaxIntegerDigits) fail("invalid value: integer wider than 16384 bits");
  push(make_integer(decimal_to_twos_complement(digits, negative)));
}

// Protocol 0 writes booleans as the INT literals 01 and 00.
void PickleMachine::push_int_line(std::string_view line) {
  // Only the exact texts "01" and "00" are booleans; "1" and "0" stay integers.
  if (line == "01" || line == "00") {
    push(make_bool(line == "01"));
  } else {
    push_integer_literal(line, line);
  }
}

void PickleMachine::push_long_line(std::string_view line) {
  std::string_view digits = line;
  // A trailing L is dropped when present, so "12L" and "12" give the same value.
  if (!digits.empty() && digits.back() == 'L') digits.remove_suffix(1);
  push_integer_literal(digits, line);
}

void PickleMachine::push_collection(Kind kind, Items items) {
  if (kind == Kind::Dict) {
    // Building through add_entries makes DICT refuse odd item counts and unhashable keys exactly
    // as SETITEMS does.
    const NodeId dict = make_container(Kind::Dict, {});
    add_entries(dict, items);
    push(dict);
    return;
  }
  if (kind == Kind::FrozenSet) {
    // Only FROZENSET checks its items here; lists and tuples accept any item.
    for (NodeId item : items) check_hashable(item);
  }
  push(make_container(kind, std::move(items)));
}

void PickleMachine::append_items(NodeId list, const Items& items) {
  expect(list, Kind::List);
  Items& children = children_of(list);
  // children_of boxes a packed list first, so the new items follow its unboxed floats in order.
  children.insert(children.end(), items.begin(), items.end());
}

// Entries are appended in order; a repeated key is kept, the record mapper decides about it.
void PickleMachine::add_entries(NodeId dict, const Items& flat) {
  expect(dict, Kind::Dict);
  // An odd count leaves a key without a value and is reported as an underflow.
  if (flat.size() % 2 != 0) fail_underflow();
  for (std::size_t i = 0; i < flat.size(); i += 2) check_hashable(flat[i]);
  Items& children = children_of(dict);
  children.insert(children.end(), flat.begin(), flat.end());
}

void PickleMachine::add_set_items(NodeId set, const Items& items) {
  expect(set, Kind::Set);
  for (NodeId item : items) check_hashable(item);
  Items& children = children_of(set);
  children.insert(children.end(), items.begin(), items.end());
}

Builtin PickleMachine::resolve_global(std::string_view module, std::string_view name) const {
  if (!is_valid_utf8(module) || !is_valid_utf8(name)) fail("string is not UTF-8 encoded");
  const std::optional<Builtin> builtin = find_builtin(module, name);
  if (!builtin) fail("unsupported global: " + std::string(module) + "." + std::string(name));
  return *builtin;
}

NodeId PickleMachine::call(NodeId callable, const Items& args) {
  // Only Global nodes are callable, and each one names a supported builtin.
  expect(callable, Kind::Global);
  return call_builtin(doc_.slots_[callable].builtin, args);
}

NodeId PickleMachine::call_builtin(Builtin builtin, const Items& args) {
  switch (builtin) {
    case Builtin::Set: return make_set(Kind::Set, builtin, args);
    case Builtin::FrozenSet: return make_set(Kind::FrozenSet, builtin, args);
    case Builtin::Bytes:
    case Builtin::ByteArray: return make_bytes(builtin, args);
    case Builtin::CodecsEncode: return encode_latin1(builtin, args);
  }
  // Reached only if builtin holds a value outside the cases above.
  fail_unsupported_arguments(builtin);
}

// set() / set(iterable), and the same for frozenset.
NodeId PickleMachine::make_set(Kind kind, Builtin builtin, const Items& args) {
  if (args.empty()) return make_container(kind, {});
  if (args.size() != 1 || !is_sequence(args[0])) fail_unsupported_arguments(builtin);
  // The source size is charged before copying, so passing one memo-shared sequence many times
  // keeps drawing the budget down.
  charge_copy(children_of(args[0]).size());
  // The items are copied because make_container grows children_, which would invalidate a
  // reference into the source.
  Items items = children_of(args[0]);
  for (NodeId item : items) check_hashable(item);
  return make_container(kind, std::move(items));
}

// bytes() / bytes(b'..') / bytes([int, ...]) / bytes(str, 'latin-1'), and the same for bytearray.
NodeId PickleMachine::make_bytes(Builtin builtin, const Items& args) {
  if (args.empty()) return make_text(Kind::Bytes, {});
  // Two arguments mean bytes(str, encoding), handled like _codecs.encode.
  if (args.size() == 2) return encode_latin1(builtin, args);
  if (args.size() != 1) fail_unsupported_arguments(builtin);
  const NodeId source = args[0];
  if (kind_of(source) == Kind::Bytes) {
    Slot alias = doc_.slots_[source];  // payloads are immutable, so the copy can share them
    return add(alias);
  }
  if (kind_of(source) != Kind::List && kind_of(source) != Kind::Tuple) fail_unsupported_arguments(builtin);
  // Each item must be an Int in 0..255, so [72, 105] gives the two bytes "Hi", while a BigInt item
  // fails as an unsupported argument.
  charge_copy(children_of(source).size());
  std::string bytes;
  for (NodeId item : children_of(source)) {
    if (kind_of(item) != Kind::Int) fail_unsupported_arguments(builtin);
    const std::int64_t value = doc_.slots_[item].integer;
    if (value < 0 || value > 255) fail("invalid value: bytes must be in range(0, 256)");
    bytes += static_cast<char>(value);
  }
  return make_text(Kind::Bytes, bytes);
}

// Python's pickler writes bytes below protocol 3 as (text, 'latin1'): one code point per byte.
NodeId PickleMachine::encode_latin1(Builtin builtin, const Items& args) {
  if (args.size() != 2 || kind_of(args[0]) != Kind::Str || kind_of(args[1]) != Kind::Str) {
    fail_unsupported_arguments(builtin);
  }
  const std::string_view encoding = text_of(args[1]);
  // The encoding name must be a spelling of latin-1; the text is then converted one code point per
  // byte.
  if (!is_latin1_name(encoding)) fail("invalid value: unsupported encoding '" + std::string(encoding) + "'");
  const std::string_view text = text_of(args[0]);
  charge_copy(text.size());
  std::string bytes;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = *decode_utf8(text, pos);  // Str payloads are validated on entry
    if (cp > 0xFF) {
      // The code point is padded to at least four hex digits, so 0x100 prints as U+0100 and
      // 0x1F600 as U+1f600.
      const std::string digits = hex(cp);
      fail("invalid value: code point U+" + std::string(4 - std::min<std::size_t>(digits.size(), 4), '0') + digits +
           " is not latin-1");
    }
    bytes += static_cast<char>(cp);
  }
  return make_text(Kind::Bytes, bytes);
}

// Only plain-data reductions reach here; they carry no object state, so BUILD may only add none.
void PickleMachine::build(NodeId state) {
  // top() only ensures an object sits beneath the state, failing with an underflow otherwise; that
  // object is never changed.
  top();
  const Kind kind = kind_of(state);
  if (kind == Kind::None || (kind == Kind::Dict && children_of(state).empty())) return;
  fail("invalid value: object state is not supported");
}

std::optional<std::string> decode_pickle(std::string_view bytes, Document& out) {
  // The document is reset before decoding and again on failure, so the caller never sees nodes
  // from an earlier run or a partial tree.
  out = Document{};
  PickleMachine machine(bytes, out);
  std::size_t offset = 0;
  std::string text;
  try {
    machine.run();
    return std::nullopt;
  } catch (EvalFailure& failure) {
    offset = failure.offset;
    text = std::move(failure.text);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported at the offset of the opcode that was executing.
    offset = machine.op_offset();
    text = "invalid value: out of memory";
  }
  out = Document{};
  return "eval error at offset " + std::to_string(offset) + ": " + text;
}

}  // namespace tarnwick::persistence
