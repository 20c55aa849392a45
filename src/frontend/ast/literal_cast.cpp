#include "frontend/ast/literal_cast.hpp"

#include <cstdint>

#include "support/integer_range.hpp"

namespace kivo::frontend::ast {

namespace {

// The number a written literal under a cast to `type` stands for. One past
// i64::MAX is held as its bits under a cast to u64 (the parser's reading
// of it); negated literals below zero have been checked where they were read.
std::optional<__int128> written_number(const AstNode& node, std::string_view type) {
  if (const auto* wide = node.get_if<Cast>(); wide && wide->ty == "u64" && wide->expr->is<Lit>()) {
    const Lit& lit = wide->expr->as<Lit>();
    if (lit.origin != LitOrigin::Written || lit.value >= 0) return std::nullopt;
    return static_cast<__int128>(static_cast<std::uint64_t>(lit.value));
  }
  // `-1 as U` with `type U = u64`: the parser, which does not know the
  // alias, leaves the negation for here.
  if (const auto* neg = node.get_if<UnaryOp>(); neg && neg->op == "-" && neg->expr->is<Lit>()) {
    const Lit& lit = neg->expr->as<Lit>();
    if (lit.origin != LitOrigin::Written || lit.value < 0) return std::nullopt;
    return -static_cast<__int128>(lit.value);
  }
  const auto* lit = node.get_if<Lit>();
  if (lit == nullptr || lit->origin != LitOrigin::Written) return std::nullopt;
  if (lit->value < 0 && type == "u64") return static_cast<__int128>(static_cast<std::uint64_t>(lit->value));
  return lit->value;
}

}  // namespace

std::optional<std::string> literal_outside_cast(const Cast& cast) {
  const std::optional<support::IntegerRange> range = support::integer_range(cast.ty);
  if (!range) return std::nullopt;
  const std::optional<__int128> value = written_number(*cast.expr, cast.ty);
  if (!value || support::fits(*range, *value)) return std::nullopt;
  return support::literal_out_of_range(*value, *range);
}

}  // namespace kivo::frontend::ast
