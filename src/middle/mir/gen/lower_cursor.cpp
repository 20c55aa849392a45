// Iterators held in variables. `let it = v.iter();` keeps a cursor: the
// elements gathered into a vector, and the index of the next one, in a
// pair whose address the methods below read and move on (`next`, `peek`,
// `next_if`, `len`, `as_str`).
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

// One method call on a cursor: the receiver's parts, read once.
class CursorMethods {
 public:
  using Handler = std::optional<uint32_t> (CursorMethods::*)();

  CursorMethods(MirGen& gen, const std::string& method, const mir::IdList& ids, uint32_t id, const Type& element)
      : gen_(gen), m_(method), ids_(ids), id_(id), element_(element), items_type_(ty::dynamic_array(element)),
        cursor_(ids.front()) {
    items_ = gen_.tuple_part(cursor_, 0, &items_type_);
    const Type index_type = ty::i64();
    at_ = gen_.tuple_part(cursor_, 1, &index_type);
    left_ = gen_.take_id();
    gen_.set(left_, MirExpr::BinaryOp{at_, "<", gen_.sequence_length(items_)}, ty::boolean());
  }

  // The method's lowering; none when the cursor has no such method taking
  // these arguments.
  std::optional<uint32_t> lower() {
    const Handler* handler = table().find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

 private:
  static const MethodTable<Handler>& table() {
    static const MethodTable<Handler> rows = {
        {"next", &CursorMethods::next_or_peek},   {"peek", &CursorMethods::next_or_peek},
        {"by_ref", &CursorMethods::by_ref},       {"len", &CursorMethods::remaining},
        {"is_empty", &CursorMethods::remaining},  {"as_str", &CursorMethods::as_str},
        {"next_if", &CursorMethods::next_if},     {"next_if_eq", &CursorMethods::next_if},
    };
    return rows;
  }

  // Moves the cursor past the element at its place.
  void advance() {
    uint32_t place = gen_.take_id();
    gen_.set(place, MirExpr::BinaryOp{cursor_, "+", gen_.next_id_with_lit(8)}, ty::i64());
    uint32_t next = gen_.take_id();
    gen_.set(next, MirExpr::BinaryOp{at_, "+", gen_.next_id_with_lit(1)}, ty::i64());
    gen_.emit(MirStmt::PtrStore{place, next, 8});
  }

  uint32_t rest() {
    uint32_t count = gen_.take_id();
    gen_.set(count, MirExpr::BinaryOp{gen_.sequence_length(items_), "-", at_}, ty::i64());
    return count;
  }

  std::optional<uint32_t> next_or_peek() {
    if (ids_.size() != 1) return std::nullopt;
    return gen_.option_cell(left_, element_, [&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      if (m_ == "next") advance();
      return e;
    });
  }

  std::optional<uint32_t> by_ref() {
    if (ids_.size() != 1) return std::nullopt;
    return cursor_;
  }

  // `len` and `is_empty`: of the elements not yet taken.
  std::optional<uint32_t> remaining() {
    if (ids_.size() != 1) return std::nullopt;
    const uint32_t count = rest();
    if (m_ == "len") return count;
    gen_.set(id_, MirExpr::BinaryOp{count, "==", gen_.next_id_with_lit(0)}, ty::boolean());
    return id_;
  }

  // The characters not yet taken, as text.
  std::optional<uint32_t> as_str() {
    if (ids_.size() != 1 || !element_.is(types::TypeTag::Char)) return std::nullopt;
    uint32_t empty = gen_.take_id();
    gen_.set(empty, MirExpr::StringLit{""}, ty::str());
    const uint32_t text = gen_.make_slot(empty, ty::str());
    gen_.count_loop(rest(), [&](uint32_t k) {
      uint32_t i = gen_.take_id();
      gen_.set(i, MirExpr::BinaryOp{at_, "+", k}, ty::i64());
      uint32_t piece = gen_.take_id();
      gen_.emit(MirStmt::Call{"to_string_char", {gen_.sequence_get(items_, i)}, {}, piece});
      gen_.set_slot(piece, ty::str());
      uint32_t joined = gen_.take_id();
      gen_.emit(MirStmt::Call{"host_str_concat", {text, piece}, {}, joined});
      gen_.set_slot(joined, ty::str());
      gen_.emit(MirStmt::Assign{text, joined});
    });
    return text;
  }

  // `next_if(f)` and `next_if_eq(&x)`: taken only when the next element
  // passes the test.
  std::optional<uint32_t> next_if() {
    if (ids_.size() != 2) return std::nullopt;
    uint32_t take = gen_.make_slot(gen_.bool_constant(false), ty::boolean());
    MirBody test = gen_.collect([&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      uint32_t passes = 0;
      if (m_ == "next_if") {
        passes = gen_.take_id();
        gen_.call_closure(ids_[1], m_, {e}, passes);
      } else {
        // `next_if_eq(&'*')`: the value borrowed, read from its slot.
        passes = gen_.compare_values(e, gen_.plain_key(ids_[1]));
        uint32_t same = gen_.take_id();
        gen_.set(same, MirExpr::BinaryOp{passes, "==", gen_.next_id_with_lit(1)}, ty::boolean());
        passes = same;
      }
      gen_.emit(MirStmt::Assign{take, passes});
    });
    gen_.emit(MirStmt::If{std::move(test), {}, std::nullopt, left_});
    return gen_.option_cell(take, element_, [&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      advance();
      return e;
    });
  }

  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
  const Type element_;
  const Type items_type_;
  const uint32_t cursor_;
  uint32_t items_ = 0;
  uint32_t at_ = 0;
  uint32_t left_ = 0;
};

std::optional<uint32_t> MirGen::lower_cursor_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const auto* named = types.get(ids.front()) ? types.get(ids.front())->as<Type::Named>() : nullptr;
  if (!named || named->name != kCursorType || named->args.size() != 1) return std::nullopt;
  CursorMethods method(*this, m, ids, id, named->args[0]);
  if (std::optional<uint32_t> lowered = method.lower()) return lowered;
  report("E2006", fmt::format("Undefined function: an iterator held in a variable has no method `{}` taking {} "
                              "argument{}",
                              m, ids.size() - 1, ids.size() == 2 ? "" : "s"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

}  // namespace kivo::middle::mir::gen
