// The MIR: one function as an ordered statement list over numbered
// expression trees, the contract between lowering and the LLVM back end.
//
// Ids are u32 values from one counter per function, starting at 1; parameter
// k lives in the slot of id k+1. An id names an expression tree (its entry in
// `exprs`) that code generation evaluates where the id is used; ids that name
// slots hold `Var` of themselves. Every id used as an operand has an `exprs`
// entry. Tables keyed by id iterate in ascending id order.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "middle/ctfe/value.hpp"
#include "middle/mir/id_table.hpp"
#include "middle/types/type.hpp"

namespace kivo::middle::mir::mir {

using ctfe::ConstValue;
using types::Type;

enum class SemiringOp : uint8_t { Add = 0, Mul = 1 };

// "Add" or "Mul".
std::string_view semiring_op_name(SemiringOp op);

using IdList = std::vector<uint32_t>;
using FieldIds = std::vector<std::pair<std::string, uint32_t>>;

// A pure value; every id inside it is an operand.
struct MirExpr {
  struct Var {
    uint32_t id = 0;
    bool operator==(const Var&) const = default;
  };
  struct Lit {
    int64_t value = 0;
    bool operator==(const Lit&) const = default;
  };
  struct StringLit {
    std::string text;
    bool operator==(const StringLit&) const = default;
  };
  struct FString {
    IdList parts;
    bool operator==(const FString&) const = default;
  };
  struct ConstEval {
    int64_t value = 0;
    bool operator==(const ConstEval&) const = default;
  };
  struct TimingOwned {
    uint32_t id = 0;
    bool operator==(const TimingOwned&) const = default;
  };
  // Built in the caller's frame, one 8-byte cell per field in this order.
  struct Struct {
    std::string name;
    FieldIds fields;
    bool operator==(const Struct&) const = default;
  };
  struct FieldAccess {
    uint32_t base = 0;
    std::string field;
    bool operator==(const FieldAccess&) const = default;
  };
  struct Syscall {
    uint32_t number = 0;
    IdList args;
    bool operator==(const Syscall&) const = default;
  };
  // The target is boxed: conversions are rare and a type is large, so the
  // expression table stays compact.
  struct As {
    uint32_t operand = 0;
    types::Box<Type> target = Type();
    bool operator==(const As&) const = default;
  };
  // Half-open; used as a plain value it stands for its start.
  struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const Range&) const = default;
  };
  struct Deref {
    uint32_t ptr = 0;
    uint8_t width = 8;
    bool operator==(const Deref&) const = default;
  };
  // The address of slot `id`, so a callee can read and write the caller's
  // variable; the slot stays in memory for as long as the function runs.
  // When `id` holds a FieldAccess, the address of that field in its struct.
  struct AddressOf {
    uint32_t id = 0;
    bool operator==(const AddressOf&) const = default;
  };
  struct BinaryOp {
    uint32_t left = 0;
    std::string op;
    uint32_t right = 0;
    bool operator==(const BinaryOp&) const = default;
  };
  // `size` cells of 8 bytes from the runtime allocator; value is the address.
  struct StackArray {
    uint64_t size = 0;
    IdList elements;
    bool operator==(const StackArray&) const = default;
  };
  struct SemiringFold {
    SemiringOp op = SemiringOp::Add;
    IdList operands;
    bool operator==(const SemiringFold&) const = default;
  };

  using Kind = std::variant<Var, Lit, StringLit, FString, ConstEval, TimingOwned, Struct, FieldAccess,
                            Syscall, As, Range, Deref, BinaryOp, StackArray, SemiringFold, AddressOf>;
  Kind kind;

  MirExpr() : kind(Lit{0}) {}
  template <typename K, typename = std::enable_if_t<!std::is_same_v<std::decay_t<K>, MirExpr>>>
  MirExpr(K&& k) : kind(std::forward<K>(k)) {}

  template <typename K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  template <typename K>
  const K* as() const {
    return std::get_if<K>(&kind);
  }
  template <typename K>
  K* as() {
    return std::get_if<K>(&kind);
  }
  size_t index() const { return kind.index(); }
  bool operator==(const MirExpr&) const = default;
};

struct MirStmt;
using MirBody = std::vector<MirStmt>;

struct MirStmt {
  // Store the value of `value` into slot `dest`.
  struct Assign {
    uint32_t dest = 0;
    uint32_t value = 0;
    bool operator==(const Assign&) const = default;
  };
  struct Call {
    std::string callee;
    IdList args;
    std::vector<Type> type_args;
    uint32_t dest = 0;
    // The callee is a name the program wrote, called with `args.size()`
    // arguments: a function the program defines under that name is the one
    // meant, ahead of any runtime function or built-in of the name. Without
    // it the name is lowering's own (a runtime function, or an item it
    // generated), which a program function never replaces.
    bool written = false;
    bool operator==(const Call&) const = default;
  };
  struct VoidCall {
    std::string callee;
    IdList args;
    bool operator==(const VoidCall&) const = default;
  };
  struct Return {
    uint32_t value = 0;
    bool operator==(const Return&) const = default;
  };
  struct FoldAssign {
    IdList operands;
    uint32_t dest = 0;
    SemiringOp op = SemiringOp::Add;
    bool operator==(const FoldAssign&) const = default;
  };
  // Parameter `position` lives in slot `id`; no code.
  struct Nop {
    uint32_t id = 0;
    uint32_t position = 0;
    bool operator==(const Nop&) const = default;
  };
  struct Eval {
    uint32_t id = 0;
    bool operator==(const Eval&) const = default;
  };
  // `result`, when present, is the slot the branches store their value into.
  struct If {
    MirBody then_body;
    MirBody else_body;
    std::optional<uint32_t> result;
    uint32_t cond = 0;
    bool operator==(const If&) const = default;
  };
  struct TryProp {
    uint32_t value = 0;
    uint32_t ok_dest = 0;
    uint32_t err_dest = 0;
    bool operator==(const TryProp&) const = default;
  };
  struct DictInsert {
    uint32_t map = 0;
    uint32_t key = 0;
    uint32_t value = 0;
    bool operator==(const DictInsert&) const = default;
  };
  struct DictGet {
    uint32_t map = 0;
    uint32_t key = 0;
    uint32_t dest = 0;
    bool operator==(const DictGet&) const = default;
  };
  struct MapNew {
    uint32_t dest = 0;
    bool operator==(const MapNew&) const = default;
  };
  struct StructInit {
    std::string name;
    FieldIds fields;
    uint32_t dest = 0;
    bool operator==(const StructInit&) const = default;
  };
  // `range` names a `Range` expression; start and end are read once and
  // compared as the type of `var_id` orders them (unsigned for unsigned
  // types). `inclusive`: the end is the last value walked, not the one past
  // it, which for the type's largest value would not exist.
  // `label`: the program's name for the loop (empty: none), which a
  // labelled `Break` or `Continue` names to leave an outer loop.
  struct ForRange {
    std::string var;
    MirBody body;
    uint32_t range = 0;
    uint32_t var_id = 0;
    std::string label;
    bool inclusive = false;
    bool operator==(const ForRange&) const = default;
  };
  struct While {
    MirBody body;
    uint32_t cond = 0;
    std::string label;
    bool operator==(const While&) const = default;
  };
  // Leaves (or goes on with) the innermost loop, or with a label the
  // innermost loop of that label around it.
  struct Break {
    std::string label;
    bool operator==(const Break&) const = default;
  };
  struct Continue {
    std::string label;
    bool operator==(const Continue&) const = default;
  };
  struct Swap {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t size = 0;
    bool operator==(const Swap&) const = default;
  };
  struct PreCheck {
    std::string message;
    uint32_t cond = 0;
    bool operator==(const PreCheck&) const = default;
  };
  struct PostCheck {
    std::string message;
    uint32_t cond = 0;
    bool operator==(const PostCheck&) const = default;
  };
  struct InvariantCheck {
    std::string message;
    uint32_t cond = 0;
    bool operator==(const InvariantCheck&) const = default;
  };
  struct PtrStore {
    uint32_t ptr = 0;
    uint32_t value = 0;
    uint8_t width = 8;
    bool operator==(const PtrStore&) const = default;
  };

  using Kind = std::variant<Assign, Call, VoidCall, Return, FoldAssign, Nop, Eval, If, TryProp, DictInsert,
                            DictGet, MapNew, StructInit, ForRange, While, Break, Continue, Swap, PreCheck,
                            PostCheck, InvariantCheck, PtrStore>;
  Kind kind;

  MirStmt() : kind(Break{}) {}
  template <typename K, typename = std::enable_if_t<!std::is_same_v<std::decay_t<K>, MirStmt>>>
  MirStmt(K&& k) : kind(std::forward<K>(k)) {}

  template <typename K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  template <typename K>
  const K* as() const {
    return std::get_if<K>(&kind);
  }
  template <typename K>
  K* as() {
    return std::get_if<K>(&kind);
  }
  size_t index() const { return kind.index(); }
  // Same kind and payload; nested bodies compare statement by statement.
  bool operator==(const MirStmt&) const = default;
};

// A fault of the program that lowering found, such as a name nothing binds.
// The function is still lowered, so later stages never meet a hole; the
// driver stops before code generation when any function has one.
struct LoweringError {
  std::string code;  // a registered error code ("E2009")
  std::string message;
  bool operator==(const LoweringError&) const = default;
};

// The struct a function is declared to return, with its field count. Code
// generation has the caller provide the storage such a result is written
// into, so a returned struct needs no block that nothing frees.
struct StructResult {
  std::string name;
  uint32_t fields = 0;
  bool operator==(const StructResult&) const = default;
};

// The callee of a call through a closure value: its first operand is the
// closure, the others the arguments.
inline constexpr std::string_view kClosureCall = "__closure_call";

// One function. Copies are deep.
struct Mir {
  std::optional<std::string> name;                       // absent: not a function ("anon")
  std::vector<std::pair<std::string, uint32_t>> params;  // name as written, 0-based position
  MirBody stmts;
  IdTable<MirExpr> exprs;
  IdTable<int64_t> constants;
  IdTable<Type> types;
  std::map<std::string, ConstValue> global_consts;
  std::vector<std::string> algebraic_attrs;
  std::vector<LoweringError> errors;
  std::optional<StructResult> struct_result;
  // The declared field order of every struct a value here is typed with,
  // so fields are read where the declaration puts them even when no
  // literal of the struct is compiled.
  std::map<std::string, std::vector<std::string>> struct_layouts;
  // The code of the closures made here: functions of their own, compiled
  // with this one.
  std::vector<Mir> lifted;

  // Every field equal; tables compare by their entries, not insertion order.
  bool operator==(const Mir&) const = default;
};

// The function attributes that survive into `algebraic_attrs`, in order:
// "associative" and "commutative" (bare or as "#[...]") and "identity..."
// texts with their leading '#' removed; all others are dropped.
std::vector<std::string> normalise_algebraic_attrs(const std::vector<std::string>& attrs);
std::optional<std::string> normalise_algebraic_attr(std::string_view attr);

// Ids a statement reads (operands) and writes (destinations), not looking
// into nested bodies. `Nop` has neither.
IdList stmt_operands(const MirStmt& stmt);
IdList stmt_destinations(const MirStmt& stmt);
// Ids an expression reads.
IdList expr_operands(const MirExpr& expr);
// Nested statement lists of `If`, `ForRange` and `While`.
std::vector<const MirBody*> stmt_bodies(const MirStmt& stmt);

// A readable listing of a function: statements (nested bodies indented, with
// the ids they read and write) then the expression table. For dumps in tests
// and traces; not a format anything parses.
std::string mir_text(const Mir& mir);

// Name of the kind, as used in messages ("Assign", "ForRange", "Lit"...).
std::string_view stmt_kind_name(const MirStmt& stmt);
std::string_view expr_kind_name(const MirExpr& expr);

}  // namespace kivo::middle::mir::mir
