// The inference context: environments, generic scopes, generic-parameter
// texts and the two small entry points built on the rules.
#include <fmt/format.h>

#include <functional>

#include "middle/resolver/new_resolver.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::TraitBound;
using types::Type;
using types::TypeParam;
using types::TypeTag;
using types::TypeVar;

namespace {

// Splits at every occurrence of `separator` and trims each piece.
std::vector<std::string_view> split_trimmed(std::string_view text, char separator) {
  // Never returns an empty list: a text without the separator, even an empty one, gives one piece,
  // so callers may read the first piece unchecked.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    // On the last piece `at` is npos, and `substr` cuts the oversized count down to the rest of
    // the text.
    pieces.push_back(support::trim_white_space(text.substr(start, at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

// Splits a bound list at the "+" between bounds, not those inside an
// identity bound's "<...>" (the capability list is joined by "+" as well).
std::vector<std::string_view> split_bounds(std::string_view text) {
  std::vector<std::string_view> pieces;
  long depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      ++depth;
    } else if (text[i] == '>') {
      // A stray `>` takes the depth below zero, which is why the test for `+` asks for `<= 0` and
      // still splits there.
      --depth;
    } else if (text[i] == '+' && depth <= 0) {
      pieces.push_back(support::trim_white_space(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  // The tail is pushed even when empty, so `Clone +` yields an empty second piece, which
  // `read_bound` then refuses as unknown.
  pieces.push_back(support::trim_white_space(text.substr(start)));
  return pieces;
}

// Bound names must match exactly, case included, while the capability words inside `Identity<...>`
// are read in either case.
support::Result<TraitBound> read_bound(std::string_view piece) {
  using Tag = TraitBound::Tag;
  struct Word {
    std::string_view text;
    Tag tag;
  };
  static constexpr Word kWords[] = {
      {"Clone", Tag::Clone}, {"Copy", Tag::Copy},   {"Debug", Tag::Debug},           {"Default", Tag::Default},
      {"PartialEq", Tag::PartialEq}, {"Eq", Tag::Eq}, {"PartialOrd", Tag::PartialOrd}, {"Ord", Tag::Ord},
      {"Hash", Tag::Hash},   {"Future", Tag::Future},
  };
  for (const Word& w : kWords) {
    if (piece == w.text) return TraitBound(w.tag);
  }
  constexpr std::string_view kIdentity = "Identity<";
  // Ten characters are the nine of `Identity<` and the closing `>`. The shortest form,
  // `Identity<>`, gets through here but fails below, since its one empty word is no capability.
  if (piece.size() >= 10 && piece.starts_with(kIdentity) && piece.ends_with('>')) {
    // For `Identity<read+write>`, 20 characters long, this takes 20 - 9 - 1 = 10 characters from
    // position 9: `read+write`.
    std::string_view caps = piece.substr(kIdentity.size(), piece.size() - kIdentity.size() - 1);
    auto levels = InferContext::read_capability_words(caps);
    if (!levels) return fail(fmt::format("Invalid identity constraint: {}", levels.error()));
    return TraitBound::identity(std::move(*levels));
  }
  return fail(fmt::format("Unknown trait bound: {}", piece));
}

}  // namespace

// Keeps the levels in the order written, duplicates included. The first unknown word refuses the
// whole list, and the message quotes it as it was spelled.
support::Result<std::vector<types::identity::CapabilityLevel>> InferContext::read_capability_words(
    std::string_view text) {
  using types::identity::CapabilityLevel;
  // The position of a word is cast straight to `CapabilityLevel`, so this order must stay in step
  // with the enumerators' values: `write` is 2.
  static constexpr std::string_view kWords[] = {"immutable", "read", "write", "execute", "owned"};
  std::vector<CapabilityLevel> levels;
  for (std::string_view piece : split_trimmed(text, '+')) {
    std::string lower = support::to_lower(piece);
    bool known = false;
    for (size_t i = 0; i < std::size(kWords); ++i) {
      if (lower == kWords[i]) {
        levels.push_back(static_cast<CapabilityLevel>(i));
        known = true;
        break;
      }
    }
    if (!known) return fail(fmt::format("Unknown capability: {}", piece));
  }
  return levels;
}

// ---- creation and environments ---------------------------------------------------

InferContext::InferContext() { register_builtin_generics(); }

// Files each built-in both as a function and as a type constructor. The variable `a` is shared by
// all three types, so uses that must not influence each other need `instantiate` first.
void InferContext::register_builtin_generics() {
  Type a = Type::variable(TypeVar::fresh());
  Type vec = Type::named("Vec", {a});
  Type option = Type::named("Option", {a});
  Type b = Type::variable(TypeVar::fresh());
  Type result = Type::named("Result", {a, b});
  // These calls copy the types; the moves into the constructor table empty them and so have to
  // come after.
  add_function("Vec", vec);
  add_function("Option", option);
  add_function("Result", result);
  set_type_constructor("Vec", std::move(vec));
  set_type_constructor("Option", std::move(option));
  set_type_constructor("Result", std::move(result));
}

// `TypeConstructors` leaves the switch and shares the final return, so there is a reference to
// give back on every path.
InferContext::Env& InferContext::env(EnvKind kind) {
  switch (kind) {
    case EnvKind::Variables: return variables;
    case EnvKind::Functions: return functions;
    case EnvKind::TypeConstructors: break;
  }
  return type_constructors;
}

// Inside a closure every change is journaled, so the closure's work can be
// taken back as if it had been done on a copy of the context.
void InferContext::set_entry(EnvKind kind, std::string name, Type type) {
  Env& target = env(kind);
  if (!open_closure_marks_.empty()) {
    // The old value has to be read before the assignment below replaces it. `nullopt` records that
    // the name had no entry, which is different from restoring some type.
    auto it = target.find(name);
    journal_.push_back(EnvChange{kind, name, it == target.end() ? std::nullopt : std::optional<Type>(it->second)});
  }
  target.insert_or_assign(std::move(name), std::move(type));
}

// Within a scope, the binding hidden by this one is logged first. If `x` is declared twice in one
// scope, two entries are logged, and undoing them newest first ends at the `x` from before the
// scope. With no scope open nothing is logged and the binding stays.
void InferContext::declare(std::string name, Type type) {
  if (!scope_marks_.empty()) {
    auto it = variables.find(name);
    scope_log_.emplace_back(name, it == variables.end() ? std::nullopt : std::optional<Type>(it->second));
  }
  set_entry(EnvKind::Variables, std::move(name), std::move(type));
}

// A mark is the log's length on entry. If it is 3 and the scope declares two names, `exit_scope`
// pops from 5 back to 3 and leaves the outer scopes' entries alone.
void InferContext::enter_scope() { scope_marks_.push_back(scope_log_.size()); }

// Undoes the scope's bindings newest first, through `set_entry` so a closure
// open around the scope can take the undoing back as well.
void InferContext::exit_scope() {
  // An exit without a matching entry changes nothing.
  if (scope_marks_.empty()) return;
  const size_t mark = scope_marks_.back();
  scope_marks_.pop_back();
  while (scope_log_.size() > mark) {
    auto [name, before] = std::move(scope_log_.back());
    scope_log_.pop_back();
    if (before) {
      set_entry(EnvKind::Variables, std::move(name), std::move(*before));
    } else if (auto it = variables.find(name); it != variables.end()) {
      // `set_entry` can only insert or replace, so a removal is journaled by hand, and before the
      // erase, while the old type can still be read.
      if (!open_closure_marks_.empty()) journal_.push_back(EnvChange{EnvKind::Variables, name, it->second});
      variables.erase(it);
    }
  }
}

// Gives a copy of the type with new variables, so that one use of a generic cannot fix the type of
// another. No substitution is consulted: a variable that is already solved is renewed too unless
// the caller resolved it beforehand.
Type InferContext::instantiate(const Type& type) const {
  // Maps old variable ids to new variables for this one call, so repeated variables stay linked:
  // `(a, a)` becomes `(c, c)`, not `(c, d)`.
  std::unordered_map<uint32_t, Type> fresh;
  std::function<Type(const Type&)> copy = [&](const Type& t) -> Type {
    if (const auto* v = t.as<Type::Variable>()) {
      // The empty `Type()` is a placeholder; a fresh variable is made only when the id is seen for
      // the first time.
      auto [it, added] = fresh.try_emplace(v->var.id, Type());
      if (added) it->second = Type::variable(TypeVar::fresh());
      return it->second;
    }
    auto all = [&](const std::vector<Type>& ts) {
      std::vector<Type> out;
      for (const Type& x : ts) out.push_back(copy(x));
      return out;
    };
    if (const auto* a = t.as<Type::Array>()) return Type::array(copy(*a->element), a->size);
    if (const auto* sl = t.as<Type::Slice>()) return Type::slice(copy(*sl->element));
    if (const auto* d = t.as<Type::DynamicArray>()) return Type::dynamic_array(copy(*d->element));
    if (const auto* p = t.as<Type::Ptr>()) return Type::ptr(copy(*p->pointee), p->mutability);
    if (const auto* r = t.as<Type::Ref>()) return Type::ref(copy(*r->referent), r->lifetime, r->mutability);
    if (const auto* tu = t.as<Type::Tuple>()) return Type::tuple(all(tu->elements));
    if (const auto* n = t.as<Type::Named>()) return Type::named(n->name, all(n->args));
    if (const auto* f = t.as<Type::Function>()) return Type::function(all(f->params), copy(*f->result));
    if (const auto* f = t.as<Type::AsyncFunction>()) return Type{Type::AsyncFunction{all(f->params), copy(*f->result)}};
    // Shapes not handled above go through as they are, with whatever they contain.
    return t;
  };
  return copy(type);
}

// Reads a type in the light of the constraints filed so far, without waiting for the final solve.
// The answer comes from `solved_`, kept apart from the `substitution_` that `lookup` and
// `final_type` read.
Type InferContext::now(const Type& type) {
  advance_solved_prefix(constraints_.size());
  return solved_.substitution.resolve(type);
}

namespace {

// Peels every outer reference, so `&&i32` gives `i32`. The result points into `t`, which must
// outlive it; callers therefore hold the result of `now` in a local.
const Type& without_refs(const Type& t) {
  const Type* at = &t;
  while (const auto* r = at->as<Type::Ref>()) at = &*r->referent;
  return *at;
}

// Must accept the same shapes as `sequence_element`: `relate` dereferences that pointer after
// checking only this.
bool is_sequence(const Type& t) {
  return t.as<Type::Array>() || t.as<Type::Slice>() || t.as<Type::DynamicArray>();
}

const Type* sequence_element(const Type& t) {
  if (const auto* a = t.as<Type::Array>()) return &*a->element;
  if (const auto* s = t.as<Type::Slice>()) return &*s->element;
  if (const auto* d = t.as<Type::DynamicArray>()) return &*d->element;
  return nullptr;
}

}  // namespace

// Files that two types must agree, leaving out differences the rules tolerate. Nothing is reported
// here; a mismatch shows up when the constraints are solved.
void InferContext::relate(const Type& expected, const Type& found) {
  const Type e = now(expected);
  const Type f = now(found);
  const Type& want = without_refs(e);
  const Type& got = without_refs(f);
  // Raw pointers are addresses like any other 64-bit value: unchecked.
  if (want.as<Type::Ptr>() || got.as<Type::Ptr>()) return;
  if (want.as<Type::TraitObject>() || got.as<Type::TraitObject>()) return;
  // This holds in one direction only: a string found where a character is expected passes, while
  // the reverse goes on to `constrain_eq`.
  if (want.is(TypeTag::Char) && got.is(TypeTag::Str)) return;
  // A length named by a constant is not known here.
  const auto* wa = want.as<Type::Array>();
  const auto* ga = got.as<Type::Array>();
  // When either length is not a literal, as in `[i32; N]` against `[i32; 4]`, only the element
  // types are compared. Two literal lengths go on to the full comparison.
  if (wa && ga && !(std::holds_alternative<types::ArraySize::Literal>(wa->size.v) &&
                        std::holds_alternative<types::ArraySize::Literal>(ga->size.v))) {
    constrain_eq(*wa->element, *ga->element);
    return;
  }
  // Sequences of different kinds, such as an array given for a slice, need only agree on their
  // elements.
  if (is_sequence(want) && is_sequence(got) && want.tag() != got.tag()) {
    constrain_eq(*sequence_element(want), *sequence_element(got));
    return;
  }
  constrain_eq(want, got);
}

// Gives nothing for a type that is still unknown as well as for one that is no sequence, so an
// empty answer is no proof of a fault.
std::optional<Type> InferContext::element_of(const Type& container) {
  const Type t = now(container);
  const Type& bare = without_refs(t);
  if (const Type* element = sequence_element(bare)) return *element;
  return std::nullopt;
}

// Turns a written variant name into its key in `functions`. A name with a path must match a key
// exactly; a bare one goes through `bare_variants_`, after declared structs have had precedence.
std::optional<std::string> InferContext::variant_key(const std::string& written) const {
  if (written.find("::") != std::string::npos) {
    if (functions.count(written) != 0) return written;
    return std::nullopt;
  }
  // `Circle { r }` beside `enum Shape { Circle(Circle) }` is the struct:
  // the variant is written with its enum's path.
  if (declared_structs_.count(written) != 0) return std::nullopt;
  auto it = bare_variants_.find(written);
  // An enum declared inside a closure is gone again with the closure.
  if (it == bare_variants_.end() || it->second.empty() || functions.count(it->second) == 0) return std::nullopt;
  return it->second;
}

void InferContext::add_function(std::string name, Type type) {
  set_entry(EnvKind::Functions, std::move(name), std::move(type));
}

void InferContext::set_type_constructor(std::string name, Type type) {
  set_entry(EnvKind::TypeConstructors, std::move(name), std::move(type));
}

// Searches the variables only, and resolves through `substitution_`; for constraints not yet in
// there, pass the result to `now`.
std::optional<Type> InferContext::lookup(std::string_view name) const {
  auto it = variables.find(std::string(name));
  if (it == variables.end()) return std::nullopt;
  return substitution_.resolve(it->second);
}

// Overwrites any item the caller set, so a constraint is charged to the item being inferred now.
void InferContext::constrain(Constraint constraint) {
  constraint.item = current_item_;
  constraints_.push_back(std::move(constraint));
}

// Solving works on simplified types in which every array length is 0: `[i32; 3]` and `[i32; 4]`
// would look equal. Where a length was dropped on either side, `written` keeps both types as
// given, lengths included.
void InferContext::constrain_eq(Type first, Type second) {
  bool lengths_left_open = false;
  // Both sides are modelled before the next line moves the originals away.
  Constraint::Equal eq{modelled(first, &lengths_left_open), modelled(second, &lengths_left_open)};
  if (lengths_left_open) eq.written = std::make_shared<const std::pair<Type, Type>>(std::move(first), std::move(second));
  constraints_.push_back(Constraint{std::move(eq), current_item_});
}

bool InferContext::is_known_type(std::string_view name) const {
  static constexpr std::string_view kLibrary[] = {"Option", "Result",   "HashMap", "HashSet", "BTreeMap", "BTreeSet",
                                                  "VecDeque", "Future", "Some",    "None",    "Ok",       "Err"};
  for (std::string_view known : kLibrary) {
    if (name == known) return true;
  }
  const std::string key(name);
  return type_constructors.count(key) != 0 || declared_types_.count(key) != 0;
}

// Reduces a type to what the rules can compare. References and single-owner or shared boxes vanish
// at each level walked, and what is not modelled becomes a fresh variable, which can match
// anything and so cannot cause a false mismatch.
Type InferContext::modelled(const Type& t, bool* lengths_left_open) {
  auto all = [&](const std::vector<Type>& ts) {
    std::vector<Type> out;
    out.reserve(ts.size());
    for (const Type& x : ts) out.push_back(modelled(x, lengths_left_open));
    return out;
  };
  auto unknown = [] { return Type::variable(TypeVar::fresh()); };
  auto inner = [&](const Type& x) { return modelled(x, lengths_left_open); };
  if (const auto* r = t.as<Type::Ref>()) return inner(*r->referent);
  if (t.as<Type::TraitObject>()) return unknown();
  if (const auto* a = t.as<Type::Array>()) {
    const types::ArraySize open = types::ArraySize::literal(0);
    // A literal length of 0 loses nothing by the change and does not raise the flag. With a null
    // pointer the lengths are dropped without notice.
    if (lengths_left_open && !(a->size == open)) *lengths_left_open = true;
    return Type::array(inner(*a->element), open);
  }
  if (const auto* sl = t.as<Type::Slice>()) return Type::slice(inner(*sl->element));
  if (const auto* d = t.as<Type::DynamicArray>()) return Type::dynamic_array(inner(*d->element));
  if (const auto* tu = t.as<Type::Tuple>()) return Type::tuple(all(tu->elements));
  if (const auto* f = t.as<Type::Function>()) return Type::function(all(f->params), inner(*f->result));
  if (const auto* f = t.as<Type::AsyncFunction>()) return Type{Type::AsyncFunction{all(f->params), inner(*f->result)}};
  const auto* n = t.as<Type::Named>();
  // Primitives, variables and raw pointers leave here unchanged; a pointee is not modelled.
  if (n == nullptr) return t;
  std::string_view name = n->name;
  // Only the last path segment counts, so `std::rc::Rc` is treated as `Rc`.
  if (size_t colons = name.rfind("::"); colons != std::string_view::npos) name = name.substr(colons + 2);
  if (n->args.size() == 1 && (name == "Box" || name == "Rc" || name == "Arc")) return inner(n->args[0]);
  // Brings the written `Vec<T>` and the dynamic array to one shape, so the two can be equated.
  if (n->args.size() == 1 && name == "Vec") return Type::dynamic_array(inner(n->args[0]));
  if (n->args.empty()) {
    // A bare name may spell a type that is not a named one; a result that is itself a name or a
    // variable says nothing new and is passed over.
    if (auto word = parse_type_string(name); word && !word->as<Type::Named>() && !word->as<Type::Variable>()) {
      return *word;
    }
  }
  if (!is_known_type(name)) return unknown();
  // A generic alias is not followed with its arguments.
  if (auto it = type_constructors.find(std::string(name)); it != type_constructors.end()) {
    // A constructor whose type carries its own name, as `Vec` does, is a real type. One that leads
    // to anything else is an alias and is left unknown.
    const auto* declared = it->second.as<Type::Named>();
    if (declared == nullptr || declared->name != name) return unknown();
  }
  std::vector<Type> args = all(n->args);
  // `io::Result<T>` and `fmt::Result` leave the error type to their module.
  if (name == "Result") {
    while (args.size() < 2) args.push_back(unknown());
  }
  // The path is gone from the name, so `io::Result<T>` and `Result<T, E>` meet as the same type
  // with two arguments each.
  return Type::named(std::string(name), std::move(args));
}

// Returns the previous item's index so the caller can put it back after a nested item. The new
// index is the count before the push: with two names filed, the next item is 2.
uint32_t InferContext::enter_item(std::string name) {
  const uint32_t before = current_item_;
  current_item_ = static_cast<uint32_t>(item_names_.size());
  item_names_.push_back(std::move(name));
  return before;
}

// ---- generic scopes ----------------------------------------------------------------

void InferContext::enter_generic_scope(std::vector<TypeParam> params) {
  types::GenericContext inner;
  inner.type_params = std::move(params);
  // The current context moves into the new one as its parent, and must do so before it is
  // overwritten below.
  inner.parent.emplace(std::move(generic_context));
  generic_context = std::move(inner);
}

// The outermost context has no parent and stays in place.
void InferContext::exit_generic_scope() {
  if (!generic_context.parent) return;
  // The parent is owned by the very object about to be replaced, so it is moved out to a local
  // first.
  types::GenericContext outer = std::move(**generic_context.parent);
  generic_context = std::move(outer);
}

// Reads texts such as `T: Clone + Identity<read+write>`, which gives the name `T` and two bounds.
// One bad bound refuses the whole list, and so does a colon with nothing after it.
support::Result<std::vector<TypeParam>> InferContext::parse_generic_params(const std::vector<std::string>& texts) {
  std::vector<TypeParam> params;
  for (const std::string& text : texts) {
    std::vector<std::string_view> parts = split_trimmed(text, ':');
    TypeParam param;
    param.name = std::string(parts[0]);
    if (parts.size() > 1) {
      for (std::string_view piece : split_bounds(parts[1])) {
        auto bound = read_bound(piece);
        if (!bound) return fail(bound.error());
        param.bounds.push_back(std::move(*bound));
      }
    }
    params.push_back(std::move(param));
  }
  return params;
}

// ---- entry points built on the rules -------------------------------------------------

types::Substitution InferContext::take_substitution() && { return std::move(substitution_); }

// Infers on a copy, so the constraints and bindings this produces do not reach the finished
// context. The answer is then resolved with this context's own substitution; a failed inference
// gives nothing and its message is dropped.
std::optional<Type> InferContext::final_type(const ast::AstNode& node) const {
  InferContext copy = *this;
  auto t = copy.infer(node);
  if (!t) return std::nullopt;
  return substitution_.resolve(*t);
}

// Infers all items in one context before solving, so constraints from different items are solved
// together. Inference stops at its first error, while solving reports its errors as one list.
support::Status type_check(const ast::Nodes& items) {
  InferContext ctx;
  for (const ast::AstNode& item : items) {
    auto t = ctx.infer(item);
    if (!t) return fail(fmt::format("Type inference error: {}", t.error()));
  }
  auto solved = ctx.solve();
  if (!solved) {
    return fail(fmt::format("Type errors:\n{}", support::join(solved.error(), "\n", [](const types::UnifyError& e) {
                              return e.display_name();
                            })));
  }
  return support::ok_status();
}

}  // namespace kivo::middle::resolver
