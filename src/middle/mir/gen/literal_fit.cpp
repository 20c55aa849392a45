// Integer literals checked against the type of the place they are given
// to: a field, an argument, a function's result, an element, an assigned
// place, the type a suffix or `as` gives. Lowering holds every integer in
// 64 bits, so a literal its type has no value for would run as another
// number (or as itself, past the type's range); such a program is refused.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/integer_range.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::middle::mir::gen {

namespace {

// Reads a value whose integers all take `range`'s type: literals, and
// arithmetic on them. Each literal is checked wherever it stands (`x + 300`
// of a `u8` is refused though `x` is no constant); arithmetic whose
// operands are all constants is done as the type does it.
class ConstantReading {
 public:
  explicit ConstantReading(const support::IntegerRange& range) : range_(range) {}

  // The value when it is a constant; a refusal is kept in `refusal`. A long
  // operand chain nests as deep as it is long.
  std::optional<__int128> read(const ast::AstNode& node) {
    if (support::stack_is_low()) return support::with_stack_headroom([&] { return read(node); });
    if (refusal) return std::nullopt;
    if (const auto* lit = node.get_if<ast::Lit>()) {
      if (lit->origin == ast::LitOrigin::Written) return literal(lit->value);
      if (lit->origin == ast::LitOrigin::Sum) {
        // A step past the type fails though the value comes back into it.
        for (const __int128 step : {static_cast<__int128>(lit->low), static_cast<__int128>(lit->high)}) {
          if (!checked(step, fmt::format("arithmetic on literals reaching {}", support::decimal(step)))) return std::nullopt;
        }
        return lit->value;
      }
      if (lit->origin == ast::LitOrigin::Shift && lit->shift >= range_.bits && range_.bits < 64)
        refusal = support::arithmetic_out_of_range(fmt::format("a shift by {} bits", lit->shift), range_);
      return std::nullopt;
    }
    if (const auto* unary = node.get_if<ast::UnaryOp>(); unary && unary->op == "-") {
      if (const auto* lit = unary->expr->get_if<ast::Lit>(); lit && lit->origin == ast::LitOrigin::Written)
        return literal(-static_cast<__int128>(lit->value));
      const std::optional<__int128> inner = read(*unary->expr);
      return inner ? checked(-*inner, fmt::format("`-{}`", support::decimal(*inner))) : std::nullopt;
    }
    if (const auto* binary = node.get_if<ast::BinaryOp>()) return arithmetic(*binary);
    return std::nullopt;
  }

  std::optional<std::string> refusal;

 private:
  std::optional<__int128> literal(__int128 value) {
    if (support::fits(range_, value)) return value;
    refusal = support::literal_out_of_range(value, range_);
    return std::nullopt;
  }

  std::optional<__int128> checked(__int128 value, const std::string& shown) {
    if (support::fits(range_, value)) return value;
    refusal = support::arithmetic_out_of_range(shown, range_);
    return std::nullopt;
  }

  // A shift moves the left operand's bits within its type; only a count
  // past its width leaves it. A 64-bit value's count is taken modulo 64,
  // as every shift of one is.
  std::optional<__int128> shifted(__int128 value, __int128 count, const std::string& op, const std::string& shown) {
    if (range_.bits == 64) return std::nullopt;
    if (count < 0 || count >= range_.bits) {
      refusal = support::arithmetic_out_of_range(shown, range_);
      return std::nullopt;
    }
    if (op == ">>") return value >> static_cast<int>(count);
    const unsigned __int128 mask = (static_cast<unsigned __int128>(1) << range_.bits) - 1;
    unsigned __int128 bits = (static_cast<unsigned __int128>(value) << static_cast<int>(count)) & mask;
    const bool is_signed = range_.min < 0;
    if (is_signed && (bits >> (range_.bits - 1)) != 0) return static_cast<__int128>(bits) - (static_cast<__int128>(1) << range_.bits);
    return static_cast<__int128>(bits);
  }

  std::optional<__int128> arithmetic(const ast::BinaryOp& b) {
    static const std::string kSameType[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
    const bool shift = b.op == "<<" || b.op == ">>";
    if (!shift && std::find(std::begin(kSameType), std::end(kSameType), b.op) == std::end(kSameType))
      return std::nullopt;
    const std::optional<__int128> left = read(*b.left);
    // A shift's count has a type of its own.
    const std::optional<__int128> right = shift ? count_of(*b.right) : read(*b.right);
    if (!left || !right || refusal) return std::nullopt;
    const std::string shown = fmt::format("`{} {} {}`", support::decimal(*left), b.op, support::decimal(*right));
    if (shift) return shifted(*left, *right, b.op, shown);
    if (b.op == "+") return checked(*left + *right, shown);
    if (b.op == "-") return checked(*left - *right, shown);
    if (b.op == "*") return checked(*left * *right, shown);
    if (b.op == "&") return *left & *right;
    if (b.op == "|") return *left | *right;
    if (b.op == "^") return *left ^ *right;
    // Division by zero stops the program where it runs, as Rust's does.
    if (*right == 0) return std::nullopt;
    return checked(b.op == "/" ? *left / *right : *left % *right, shown);
  }

  static std::optional<__int128> count_of(const ast::AstNode& node) {
    const auto* lit = node.get_if<ast::Lit>();
    if (lit && lit->origin != ast::LitOrigin::Other) return lit->value;
    return std::nullopt;
  }

  const support::IntegerRange& range_;
};

// The elements of an array or vector written out: `[1, 300]`, `vec![1, 300]`.
const ast::Nodes* written_elements(const ast::AstNode& node) {
  if (const auto* array = node.get_if<ast::ArrayLit>()) return &array->elements;
  if (const auto* vector = node.get_if<ast::DynamicArrayLit>()) return &vector->elements;
  if (const auto* macro = node.get_if<ast::MacroCall>(); macro && macro->name == "vec") return &macro->args;
  return nullptr;
}

}  // namespace

bool holds_integer_literal(const ast::AstNode& node) {
  if (const auto* lit = node.get_if<ast::Lit>()) return lit->origin != ast::LitOrigin::Other;
  if (const auto* unary = node.get_if<ast::UnaryOp>(); unary && unary->op == "-") return holds_integer_literal(*unary->expr);
  const auto* binary = node.get_if<ast::BinaryOp>();
  return binary && (holds_integer_literal(*binary->left) || holds_integer_literal(*binary->right));
}

void MirGen::refuse_unfitting_integers(const ast::AstNode& node, const Type& declared) {
  if (const std::optional<support::IntegerRange> range = support::integer_range(declared.display_name())) {
    ConstantReading reading(*range);
    reading.read(node);
    if (reading.refusal && !context_.reported(*reading.refusal)) report("E2002", *reading.refusal);
    return;
  }
  const Type* element = nullptr;
  if (const auto* array = declared.as<Type::Array>()) element = &*array->element;
  if (const auto* vector = declared.as<Type::DynamicArray>()) element = &*vector->element;
  if (const ast::Nodes* elements = element ? written_elements(node) : nullptr) {
    for (const ast::AstNode& e : *elements) refuse_unfitting_integers(e, *element);
    return;
  }
  if (const auto* repeated = element ? node.get_if<ast::ArrayRepeat>() : nullptr) {
    refuse_unfitting_integers(*repeated->value, *element);
    return;
  }
  const auto* parts = declared.as<Type::Tuple>();
  const auto* tuple = node.get_if<ast::Tuple>();
  if (!parts || !tuple || parts->elements.size() != tuple->elements.size()) return;
  for (size_t k = 0; k < parts->elements.size(); ++k) refuse_unfitting_integers(tuple->elements[k], parts->elements[k]);
}

}  // namespace kivo::middle::mir::gen
