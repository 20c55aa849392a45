/*
 * Turns kinds and type expressions into text, reads type expressions from text, and checks that
 * type constructors are applied to arguments of fitting kind. Text goes through
 * `TypeExpr::from_string` into a tree, which `KindContext::infer_kind` walks bottom-up, looking
 * constructor names up in the table that `add_kind` filled; a name has to be registered before it
 * is inferred. `KindSubstitution` stands apart from that path: it keeps its own bindings and
 * extends them with each `unify`. Failures come back as results carrying a message.
 */
#include "middle/types/kind.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::types::kind {

using support::fail;

// ---- Kind ------------------------------------------------------------------

std::string Kind::display_name() const {
  if (is_star()) return "*";
  if (auto* a = as_arrow()) {
    std::string param = a->param->display_name();
    // Arrows group to the right, so a parameter needs the parentheses and a result does not: (* ->
    // *) -> * is a different kind from * -> * -> *.
    if (a->param->as_arrow()) param = "(" + param + ")";
    return fmt::format("{} -> {}", param, a->result->display_name());
  }
  if (auto* var = as_variable()) return fmt::format("K{}", var->var.id);
  return "?";
}

// Prefix form needs no parentheses, because each Arrow is followed by exactly two kinds: * -> * ->
// * becomes Arrow_Star_Arrow_Star_Star.
std::string Kind::mangled_name() const {
  if (is_star()) return "Star";
  if (auto* a = as_arrow()) return fmt::format("Arrow_{}_{}", a->param->mangled_name(), a->result->mangled_name());
  if (auto* var = as_variable()) return fmt::format("KindVar_{}", var->var.id);
  return "KindError";
}

std::string Kind::debug_text() const {
  if (is_star()) return "Star";
  if (auto* a = as_arrow()) return fmt::format("Arrow({}, {})", a->param->debug_text(), a->result->debug_text());
  if (auto* var = as_variable()) return fmt::format("Variable(KindVar({}))", var->var.id);
  return "Error";
}

// A structural comparison in which a kind variable on either side fits anything. Nothing is bound,
// so one variable may fit * in one place and an arrow in another. Error fits only a variable, not
// even another Error.
bool Kind::compatible_with(const Kind& other) const {
  if (as_variable() || other.as_variable()) return true;
  if (other.is_star()) return is_star();
  auto* theirs = other.as_arrow();
  if (!theirs) return false;  // other is Error
  auto* mine = as_arrow();
  return mine && mine->param->compatible_with(*theirs->param) && mine->result->compatible_with(*theirs->result);
}

// Each argument strips one arrow: * -> * -> * applied to one * leaves * -> *, and a second *
// leaves *. A third fails because * is not an arrow. With no arguments the kind itself is
// returned.
support::Result<Kind> Kind::apply(const std::vector<Kind>& args) const {
  Kind current = *this;
  for (const Kind& arg : args) {
    auto* a = current.as_arrow();
    if (!a) return fail(fmt::format("Cannot apply non-arrow kind: {}", current.display_name()));
    if (!(*a->param == arg)) {
      return fail(fmt::format("Kind mismatch in application: expected {}, got {}", a->param->display_name(),
                              arg.display_name()));
    }
    // `a` points into `current`, so the result is copied out before the assignment destroys the
    // arrow that holds it.
    Kind next = *a->result;
    current = std::move(next);
  }
  return current;
}

// Parameters are not entered: * -> * -> * has arity 2, (* -> *) -> * has arity 1, and a kind that
// is no arrow has 0.
size_t Kind::arity() const {
  size_t n = 0;
  for (const Kind* k = this; auto* a = k->as_arrow(); k = &*a->result) ++n;
  return n;
}

// Feeds the same parts that equality compares, so equal kinds hash alike. The variant index comes
// first and keeps Star apart from Error, which have nothing else to feed.
size_t Kind::hash() const {
  detail::HashFeed h;
  h.feed(static_cast<uint64_t>(v.index()));
  if (auto* a = as_arrow()) {
    h.feed(static_cast<uint64_t>(a->param->hash()));
    h.feed(static_cast<uint64_t>(a->result->hash()));
  }
  if (auto* var = as_variable()) h.feed(uint64_t{var->var.id});
  return h.value();
}

// ---- TypeExpr --------------------------------------------------------------

namespace {

// Deeper nesting than any written type; past it the text is kept whole.
constexpr int kMaxDepth = 1000;

// ASCII only. "T", "K1" and "42" pass, "Vec" does not. Empty text would pass too, which is why the
// caller rejects it first.
bool all_capitals_or_digits(std::string_view t) {
  for (char c : t) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Declared ahead because the two readers call each other: this one provides the stack, the next
// one does the reading.
support::Result<TypeExpr> read_type_expr(std::string_view text, int depth);

support::Result<TypeExpr> read_type_expr_here(std::string_view text, int depth) {
  std::string_view t = support::trim_white_space(text);
  if (t.empty()) return fail("Empty type expression");
  if (depth >= kMaxDepth) return TypeExpr{TypeExpr::Constructor{std::string(t)}};
  if (all_capitals_or_digits(t)) return TypeExpr{TypeExpr::Variable{std::string(t)}};

  constexpr std::string_view kForall = "forall ";
  constexpr std::string_view kForallSign = "\xE2\x88\x80";  // ∀
  if (t.starts_with(kForall) || t.starts_with(kForallSign)) {
    while (t.starts_with(kForall)) t.remove_prefix(kForall.size());
    while (t.starts_with(kForallSign)) t.remove_prefix(kForallSign.size());
    // Everything after the quantifier becomes one variable name, so "forall a. a" yields the
    // variable "a. a" and no Forall node.
    return TypeExpr{TypeExpr::Variable{std::string(t)}};
  }

  size_t open = t.find('<');
  if (open != std::string_view::npos) {
    // Counts open brackets to find the one that closes the first. In "F<G<A>>" the level rises to
    // 2 at index 3, drops to 1 at index 5, and index 6 closes, leaving "G<A>" as the argument
    // text.
    int level = 1;
    for (size_t i = open + 1; i < t.size(); ++i) {
      if (t[i] == '<') {
        ++level;
      } else if (t[i] == '>') {
        if (level != 1) {
          --level;
          continue;
        }
        std::string_view args = t.substr(open + 1, i - open - 1);
        // Each argument adds one application to a left-leaning chain, so the
        // arguments count toward the depth like nesting does.
        const int chain = static_cast<int>(std::count(args.begin(), args.end(), ',')) + 1;
        // With depth 0 and 999 commas the chain is 1000 long, so the text is kept whole as a
        // constructor name.
        if (depth + chain >= kMaxDepth) return TypeExpr{TypeExpr::Constructor{std::string(t)}};
        TypeExpr result{TypeExpr::Constructor{std::string(t.substr(0, open))}};
        size_t start = 0;
        while (true) {
          size_t comma = args.find(',', start);
          std::string_view piece = args.substr(start, comma == std::string_view::npos ? args.npos : comma - start);
          // An empty piece fails the whole read, so "F<>" and "F<A,>" both report an empty type
          // expression.
          auto arg = read_type_expr(piece, depth + chain);
          if (!arg) return arg;
          // The expression built so far becomes the function of the next application: "F<A, B>"
          // ends as F applied to A, and that applied to B.
          result = TypeExpr{TypeExpr::Application{std::move(result), std::move(arg).value()}};
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        return result;
      }
    }
  }
  // Reached without a bracket, or when the first one is never closed: "Vec" and "F<A" both become
  // constructor names.
  return TypeExpr{TypeExpr::Constructor{std::string(t)}};
}

// The depth cap bounds the recursion, but a thousand levels still need more
// stack than a small thread has, so a read that runs the stack low continues
// on a fresh one.
support::Result<TypeExpr> read_type_expr(std::string_view text, int depth) {
  return support::with_stack_headroom([&] { return read_type_expr_here(text, depth); });
}

}  // namespace

support::Result<TypeExpr> TypeExpr::from_string(std::string_view text) { return read_type_expr(text, 0); }

// Each application prints its own brackets, so an expression read from "F<A, B>" prints as
// "F<A><B>".
std::string TypeExpr::display_name() const {
  if (auto* c = std::get_if<Constructor>(&v)) return c->name;
  if (auto* var = std::get_if<Variable>(&v)) return var->name;
  if (auto* a = std::get_if<Application>(&v)) {
    return fmt::format("{}<{}>", a->function->display_name(), a->argument->display_name());
  }
  const auto& f = std::get<Forall>(v);
  return fmt::format("\xE2\x88\x80{}. {}", f.var, f.body->display_name());
}

// ---- KindContext -----------------------------------------------------------

void KindContext::add_kind(std::string name, Kind kind) { kinds_.insert_or_assign(std::move(name), std::move(kind)); }

std::optional<Kind> KindContext::get_kind(std::string_view name) const {
  auto it = kinds_.find(std::string(name));
  if (it == kinds_.end()) return std::nullopt;
  return it->second;
}

// The function is inferred before the argument, and the first failure is returned. A type variable
// has kind *, and a Forall has the kind of its body. With Map registered as * -> * -> *, Map<T>
// has kind * -> *, ready for a second argument.
support::Result<Kind> KindContext::infer_kind(const TypeExpr& expr) const {
  if (auto* c = std::get_if<TypeExpr::Constructor>(&expr.v)) {
    auto k = get_kind(c->name);
    if (!k) return fail(fmt::format("Unknown type: {}", c->name));
    return *k;
  }
  if (std::holds_alternative<TypeExpr::Variable>(expr.v)) return Kind::star();
  if (auto* f = std::get_if<TypeExpr::Forall>(&expr.v)) return infer_kind(*f->body);

  const auto& app = std::get<TypeExpr::Application>(expr.v);
  auto fn = infer_kind(*app.function);
  if (!fn) return fn;
  auto arg = infer_kind(*app.argument);
  if (!arg) return arg;
  auto* arrow = fn->as_arrow();
  if (!arrow) return fail(fmt::format("Cannot apply non-arrow kind: {}", fn->display_name()));
  // Uses the lenient comparison, unlike `Kind::apply`, so an argument whose kind is a variable is
  // accepted.
  if (!arg->compatible_with(*arrow->param)) {
    return fail(fmt::format("Kind mismatch in type application: expected {}, got {}", arrow->param->display_name(),
                            arg->display_name()));
  }
  return *arrow->result;
}

// ---- KindSubstitution ------------------------------------------------------

Kind KindSubstitution::apply(const Kind& kind) const {
  if (auto* a = kind.as_arrow()) return Kind::arrow(apply(*a->param), apply(*a->result));
  if (auto* var = kind.as_variable()) {
    auto it = bindings_.find(var->var.id);
    if (it != bindings_.end()) return it->second;
  }
  return kind;
}

// Both sides are substituted on entry, so bindings made by the parameters are seen by the results:
// K1 -> K1 against * -> * binds K1 to *, then compares * with *. A failure in the results leaves
// the parameters' bindings in place.
support::Status KindSubstitution::unify(const Kind& first, const Kind& second) {
  Kind a = apply(first);
  Kind b = apply(second);
  auto* arrow_a = a.as_arrow();
  auto* arrow_b = b.as_arrow();
  if (arrow_a && arrow_b) {
    auto params = unify(*arrow_a->param, *arrow_b->param);
    if (!params) return params;
    return unify(*arrow_a->result, *arrow_b->result);
  }
  if (auto* var = a.as_variable()) {
    // Without this test a variable unified with itself would be bound to itself.
    if (auto* other = b.as_variable(); other && other->var == var->var) return support::ok_status();
    bindings_.insert_or_assign(var->var.id, b);
    return support::ok_status();
  }
  if (b.as_variable()) return unify(b, a);
  // Error paired with Error does not match here and falls through to the mismatch.
  if (a.is_star() && b.is_star()) return support::ok_status();
  return fail(fmt::format("Kind mismatch: {} vs {}", a.display_name(), b.display_name()));
}

}  // namespace kivo::middle::types::kind
