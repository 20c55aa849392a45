/*
 * Answers structural questions about MIR statements and expressions (which ids they read, which
 * they write, which bodies nest inside them, what their kind is called) and renders a whole
 * function as text on top of those answers. The queries look at one node only and return fresh
 * lists, so a caller that wants a whole tree walks the bodies itself, as the printer does by
 * recursing between statement and body. The attribute helpers stand apart from this and only
 * filter and rewrite strings. Nothing here changes the MIR or keeps state between calls.
 */
#include "middle/mir/mir.hpp"

#include <array>

#include "support/overloaded.hpp"

namespace kivo::middle::mir::mir {

namespace {

using support::Overloaded;

// The result is a view into the caller's characters, so it is valid only as long as they are. Text
// made of blanks alone comes back empty.
std::string_view trim_blanks(std::string_view s) {
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Keeps the order of the field list and any repeated ids; the field names are dropped.
void append_fields(IdList& out, const FieldIds& fields) {
  for (const auto& [name, id] : fields) out.push_back(id);
}

}  // namespace

std::string_view semiring_op_name(SemiringOp op) { return op == SemiringOp::Add ? "Add" : "Mul"; }

// The two plain words need an exact match after trimming and lose their "#[...]" wrapper. Identity
// texts match by prefix and lose only the '#', so " #[identity(0)] " becomes "[identity(0)]" with
// its brackets kept.
std::optional<std::string> normalise_algebraic_attr(std::string_view attr) {
  std::string_view text = trim_blanks(attr);
  if (text == "#[associative]" || text == "associative") return std::string("associative");
  if (text == "#[commutative]" || text == "commutative") return std::string("commutative");
  // substr clamps its count to the text's length, so texts shorter than the prefix simply compare
  // unequal.
  if (text.substr(0, 8) == "identity" || (text.size() >= 10 && text.substr(0, 10) == "#[identity")) {
    while (!text.empty() && text.front() == '#') text.remove_prefix(1);
    return std::string(text);
  }
  return std::nullopt;
}

// Kept attributes stay in input order, and duplicates are not merged.
std::vector<std::string> normalise_algebraic_attrs(const std::vector<std::string>& attrs) {
  std::vector<std::string> out;
  for (const auto& attr : attrs)
    if (auto kept = normalise_algebraic_attr(attr)) out.push_back(std::move(*kept));
  return out;
}

// The visitor has one lambda per kind and no catch-all, so a kind added to the variant does not
// compile until its operands are stated here. Ids come back in a fixed order per kind, repeats
// included. A ForRange reports the id of its range expression, not the start and end ids inside
// that expression.
IdList stmt_operands(const MirStmt& stmt) {
  using S = MirStmt;
  return std::visit(Overloaded{
                        [](const S::Assign& s) { return IdList{s.value}; },
                        [](const S::Call& s) { return s.args; },
                        [](const S::VoidCall& s) { return s.args; },
                        [](const S::Return& s) { return IdList{s.value}; },
                        [](const S::FoldAssign& s) { return s.operands; },
                        [](const S::Nop&) { return IdList{}; },
                        [](const S::Eval& s) { return IdList{s.id}; },
                        [](const S::If& s) { return IdList{s.cond}; },
                        [](const S::TryProp& s) { return IdList{s.value}; },
                        [](const S::DictInsert& s) {
                          return IdList{s.map, s.key, s.value};
                        },
                        [](const S::DictGet& s) {
                          return IdList{s.map, s.key};
                        },
                        [](const S::MapNew&) { return IdList{}; },
                        [](const S::StructInit& s) {
                          IdList out;
                          append_fields(out, s.fields);
                          return out;
                        },
                        [](const S::ForRange& s) { return IdList{s.range}; },
                        [](const S::While& s) { return IdList{s.cond}; },
                        [](const S::Break&) { return IdList{}; },
                        [](const S::Continue&) { return IdList{}; },
                        [](const S::Swap& s) {
                          // The size is an id like the two others, not a byte count.
                          return IdList{s.first, s.second, s.size};
                        },
                        [](const S::PreCheck& s) { return IdList{s.cond}; },
                        [](const S::PostCheck& s) { return IdList{s.cond}; },
                        [](const S::InvariantCheck& s) { return IdList{s.cond}; },
                        [](const S::PtrStore& s) {
                          return IdList{s.ptr, s.value};
                        },
                    },
                    stmt.kind);
}

// Unlike the operand visitor, this chain falls through to an empty list, so the compiler does not
// notice a new kind that writes a slot; it has to be added by hand.
IdList stmt_destinations(const MirStmt& stmt) {
  using S = MirStmt;
  // Braces pick the initializer-list constructor: dest 4 gives a list holding 4, not a list of
  // four zeros.
  if (auto s = stmt.as<S::Assign>()) return {s->dest};
  if (auto s = stmt.as<S::Call>()) return {s->dest};
  if (auto s = stmt.as<S::FoldAssign>()) return {s->dest};
  if (auto s = stmt.as<S::DictGet>()) return {s->dest};
  if (auto s = stmt.as<S::MapNew>()) return {s->dest};
  if (auto s = stmt.as<S::StructInit>()) return {s->dest};
  if (auto s = stmt.as<S::If>()) return s->result ? IdList{*s->result} : IdList{};
  // The success slot comes first, then the error slot.
  if (auto s = stmt.as<S::TryProp>()) return {s->ok_dest, s->err_dest};
  if (auto s = stmt.as<S::ForRange>()) return {s->var_id};
  return {};
}

// Also without a catch-all, so each new expression kind must be given its operands. Plain numbers
// such as the width of a Deref or the size of a StackArray are not ids and are left out.
IdList expr_operands(const MirExpr& expr) {
  using E = MirExpr;
  return std::visit(Overloaded{
                        [](const E::Var& e) { return IdList{e.id}; },
                        [](const E::Lit&) { return IdList{}; },
                        [](const E::StringLit&) { return IdList{}; },
                        [](const E::FString& e) { return e.parts; },
                        [](const E::ConstEval&) { return IdList{}; },
                        [](const E::TimingOwned& e) { return IdList{e.id}; },
                        [](const E::Struct& e) {
                          IdList out;
                          append_fields(out, e.fields);
                          return out;
                        },
                        [](const E::FieldAccess& e) { return IdList{e.base}; },
                        [](const E::Syscall& e) {
                          // The syscall number is itself an id, and it goes ahead of the
                          // arguments.
                          IdList out{e.number};
                          out.insert(out.end(), e.args.begin(), e.args.end());
                          return out;
                        },
                        [](const E::As& e) { return IdList{e.operand}; },
                        [](const E::Range& e) {
                          return IdList{e.start, e.end};
                        },
                        [](const E::Deref& e) { return IdList{e.ptr}; },
                        [](const E::BinaryOp& e) {
                          return IdList{e.left, e.right};
                        },
                        [](const E::StackArray& e) { return e.elements; },
                        [](const E::SemiringFold& e) { return e.operands; },
                        [](const E::AddressOf& e) { return IdList{e.id}; },
                    },
                    expr.kind);
}

// The pointers refer into the statement and last only while it stays alive and unmodified. An If
// yields two entries even when its else body is empty, and the printer relies on the else body
// being at index 1.
std::vector<const MirBody*> stmt_bodies(const MirStmt& stmt) {
  if (auto s = stmt.as<MirStmt::If>()) return {&s->then_body, &s->else_body};
  if (auto s = stmt.as<MirStmt::ForRange>()) return {&s->body};
  if (auto s = stmt.as<MirStmt::While>()) return {&s->body};
  return {};
}

std::string_view stmt_kind_name(const MirStmt& stmt) {
  // Must follow the order of MirStmt::Kind, since the variant index selects the name: If is
  // alternative 7 and names[7] is "If". Reordering one without the other mislabels statements
  // silently.
  static constexpr std::array<std::string_view, 22> names = {
      "Assign",   "Call",       "VoidCall", "Return",    "FoldAssign",     "Nop",      "Eval",  "If",
      "TryProp",  "DictInsert", "DictGet",  "MapNew",    "StructInit",     "ForRange", "While", "Break",
      "Continue", "Swap",       "PreCheck", "PostCheck", "InvariantCheck", "PtrStore"};
  return names[stmt.index()];
}

std::string_view expr_kind_name(const MirExpr& expr) {
  // Bound to the order of MirExpr::Kind in the same way; BinaryOp is alternative 12. A kind added
  // there needs an entry here, or its index runs past the array.
  static constexpr std::array<std::string_view, 16> names = {
      "Var",     "Lit", "StringLit", "FString", "ConstEval", "TimingOwned", "Struct",       "FieldAccess",
      "Syscall", "As",  "Range",     "Deref",   "BinaryOp",  "StackArray",  "SemiringFold", "AddressOf"};
  return names[expr.index()];
}

}  // namespace kivo::middle::mir::mir

namespace kivo::middle::mir::mir {

namespace {

void append_ids(std::string& out, const IdList& ids) {
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
}

// Operands are printed as ids and never expanded, so a Var that names itself cannot recurse. Kinds
// with no case of their own show just their operand list. Lit(3) shows the value 3, while Var(3)
// shows the id 3; a BinaryOp over ids 3 and 4 reads "BinaryOp(3 + 4)".
std::string expr_text(const MirExpr& e) {
  std::string out(expr_kind_name(e));
  out += "(";
  if (auto x = e.as<MirExpr::Lit>())
    out += std::to_string(x->value);
  else if (auto x = e.as<MirExpr::ConstEval>())
    out += std::to_string(x->value);
  else if (auto x = e.as<MirExpr::StringLit>())
    out += "\"" + x->text + "\"";
  else if (auto x = e.as<MirExpr::BinaryOp>())
    out += std::to_string(x->left) + " " + x->op + " " + std::to_string(x->right);
  else if (auto x = e.as<MirExpr::Struct>()) {
    out += x->name;
    for (const auto& [name, id] : x->fields) out += ", " + name + ": " + std::to_string(id);
  } else if (auto x = e.as<MirExpr::FieldAccess>())
    out += std::to_string(x->base) + "." + x->field;
  else if (auto x = e.as<MirExpr::As>())
    out += std::to_string(x->operand) + " as " + x->target->display_name();
  else if (auto x = e.as<MirExpr::SemiringFold>()) {
    // The name is copied into a string first because a string_view cannot be joined to a literal
    // with +.
    out += std::string(semiring_op_name(x->op)) + ", ";
    append_ids(out, x->operands);
  } else
    append_ids(out, expr_operands(e));
  return out + ")";
}

// Declared ahead because statements and bodies print each other recursively.
void append_body(std::string& out, const MirBody& body, int depth);

// Writes one line per statement, then its bodies one level deeper. An Assign of id 3 to slot 4 at
// depth 1 gives "  Assign [3] -> 4"; the brackets or the arrow are omitted when there is nothing
// to read or write.
void append_stmt(std::string& out, const MirStmt& s, int depth) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += stmt_kind_name(s);
  if (auto x = s.as<MirStmt::Call>()) out += " \"" + x->callee + "\"" + (x->written ? " written" : "");
  if (auto x = s.as<MirStmt::VoidCall>()) out += " \"" + x->callee + "\"";
  // A Nop has no operands or destinations, so its slot and position would not show up otherwise.
  if (auto x = s.as<MirStmt::Nop>())
    out += " id " + std::to_string(x->id) + " position " + std::to_string(x->position);
  IdList reads = stmt_operands(s);
  if (!reads.empty()) {
    out += " [";
    append_ids(out, reads);
    out += "]";
  }
  IdList writes = stmt_destinations(s);
  if (!writes.empty()) {
    out += " -> ";
    append_ids(out, writes);
  }
  out += "\n";
  auto bodies = stmt_bodies(s);
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Only an If has a second body, so index 1 marks the else branch; the word is printed even
    // when that branch is empty.
    if (i == 1) {
      out.append(static_cast<size_t>(depth) * 2, ' ');
      out += "else\n";
    }
    append_body(out, *bodies[i], depth + 1);
  }
}

void append_body(std::string& out, const MirBody& body, int depth) {
  for (const auto& s : body) append_stmt(out, s, depth);
}

}  // namespace

std::string mir_text(const Mir& m) {
  std::string out = "fn " + m.name.value_or("anon") + "(";
  for (size_t i = 0; i < m.params.size(); ++i) out += (i ? ", " : "") + m.params[i].first;
  out += ")\n";
  append_body(out, m.stmts, 1);
  // The table walks in ascending id order, so the listing does not depend on the order in which
  // expressions were inserted.
  for (const auto& [id, e] : m.exprs) {
    out += "  %" + std::to_string(id) + " = " + expr_text(e);
    // An id without a recorded type gets no suffix, as get returns null for it.
    if (const Type* t = m.types.get(id)) out += " : " + t->display_name();
    out += "\n";
  }
  return out;
}

}  // namespace kivo::middle::mir::mir
