// Trait objects: `Box<dyn Shape>`, `&dyn Shape`, `&mut dyn Shape` and, as
// the same thing, `impl Shape` of a trait of the program.
//
// A trait object is one word like every value: the address of the value (or
// an enum's tag) with the number of its type in the top 16 bits. A method
// call on one tests that number against each type implementing the trait
// and calls that type's method with the bits below sign-extended back.
// Needs: the program's declarations (traits, their impls, the numbers).
// Guarantees: a value becomes a trait object only where its type is known
// and implements the trait; anywhere else the compile stops (E4004), and a
// word that carries no known number stops the program, never calling some
// type's method on it.
#include <cctype>
#include <functional>

#include <fmt/format.h>

#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The trait's own method of this name, or one of a supertrait's.
const ast::Method* trait_method(const Declarations& decls, const std::string& trait, const std::string& m,
                                int depth = 0) {
  const ast::ConceptDef* def = decls.trait_named(trait);
  if (!def || depth > 16) return nullptr;
  for (const ast::AstNode& node : def->methods)
    if (const auto* method = node.get_if<ast::Method>(); method && method->name == m) return method;
  for (const std::string& super : def->supertraits)
    if (const ast::Method* found = trait_method(decls, super, m, depth + 1)) return found;
  return nullptr;
}

// Whether `trait` has `wanted` (`Display`, `fmt::Display`, ..) among the
// traits above it.
bool has_supertrait(const Declarations& decls, const std::string& trait, std::string_view wanted, int depth = 0) {
  const ast::ConceptDef* def = decls.trait_named(trait);
  if (!def || depth > 16) return false;
  for (const std::string& super : def->supertraits) {
    const std::string_view name = support::trim_white_space(super);
    if (name == wanted || name.ends_with("::" + std::string(wanted))) return true;
    if (has_supertrait(decls, std::string(name), wanted, depth + 1)) return true;
  }
  return false;
}

bool implements(const Declarations& decls, const std::string& type, const std::string& trait) {
  for (const std::string& t : decls.implementors(trait))
    if (t == type) return true;
  return false;
}

}  // namespace

std::optional<Type> MirGen::trait_object_text(std::string_view text) const {
  std::string_view t = support::trim_white_space(text);
  std::string_view rest;
  if (t.starts_with("dyn ")) {
    rest = t.substr(4);
  } else if (t.starts_with("impl ")) {
    rest = t.substr(5);
  } else {
    return std::nullopt;
  }
  // `dyn Shape + Send`: the first bound is the trait whose methods run.
  rest = support::trim_white_space(rest.substr(0, std::min(rest.find('+'), rest.size())));
  const std::string name(rest);
  if (!declarations_ || !declarations_->trait_named(name)) return std::nullopt;
  return ty::trait_object(name);
}

bool MirGen::refuse_foreign_trait_object(std::string_view type_text) {
  for (std::string_view word : {"dyn ", "impl "}) {
    for (size_t at = type_text.find(word); at != std::string_view::npos; at = type_text.find(word, at + 1)) {
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(type_text[at - 1])) || type_text[at - 1] == '_')) continue;
      std::string_view rest = support::trim_white_space(type_text.substr(at + word.size()));
      size_t end = 0;
      while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_' ||
                                   rest[end] == ':'))
        ++end;
      const std::string trait(rest.substr(0, end));
      if (trait.starts_with("Fn") || (declarations_ && declarations_->trait_named(trait))) continue;
      report("E4004", fmt::format("Unsupported feature: `{}{}` here: a trait object or `impl` type is made only of "
                                  "the program's own traits (a parameter may take any trait)",
                                  word, trait));
      return true;
    }
  }
  return false;
}

uint32_t MirGen::to_trait_object(uint32_t value, const Type* target) {
  const ty::ValueType want = ty::classify(target);
  if (!want.is(ty::ValueType::Kind::Dyn)) return value;
  const Type* held = types.get(value);
  const ty::ValueType have = ty::classify(held);
  if (have.is(ty::ValueType::Kind::Dyn)) return value;
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  const bool own_type = named && (have.is(ty::ValueType::Kind::Struct) || enum_named(named->name));
  if (!own_type) {
    report("E4004", fmt::format("Unsupported feature: a `dyn {}` is made here from a value whose type is {}; "
                                "a trait object holds a struct or an enum of the program whose type is declared",
                                want.name, held ? "`" + ty::display_name(*held) + "`" : "not known"));
    return value;
  }
  const int64_t tag = declarations_->trait_object_tag(named->name);
  if (tag == 0 || !implements(*declarations_, named->name, want.name)) {
    report("E4004", fmt::format("Unsupported feature: `{}` given where a `dyn {}` is expected does not implement "
                                "`{}` (a generic impl cannot make a trait object)",
                                named->name, want.name, want.name));
    return value;
  }
  uint32_t marked = take_id();
  set(marked, MirExpr::BinaryOp{value, "|", next_id_with_lit(tag << ty::kTraitTagShift)}, *target);
  return marked;
}

void MirGen::on_held_type(uint32_t object, const std::vector<std::string>& types_held, std::string_view reached,
                          const std::function<void(const std::string&, uint32_t)>& run) {
  const std::string trait = value_type(object).name;
  const uint32_t sixteen = next_id_with_lit(64 - ty::kTraitTagShift);
  uint32_t raised = take_id();
  set(raised, MirExpr::BinaryOp{object, "<<", sixteen}, ty::i64());
  uint32_t tag = take_id();
  set(tag, MirExpr::BinaryOp{object, ">>", next_id_with_lit(ty::kTraitTagShift)}, ty::i64());
  // Innermost first: a word no type's number matches stops the program.
  MirBody chain{MirStmt::PreCheck{fmt::format("a `dyn {}` whose value has no known type reached {}", trait, reached),
                                  next_id_with_lit(0)}};
  for (auto type = types_held.rbegin(); type != types_held.rend(); ++type) {
    MirBody call = collect([&] {
      uint32_t payload = take_id();
      set(payload, MirExpr::BinaryOp{raised, ">>", sixteen}, declared_type(*type).value_or(ty::named(*type)));
      run(*type, payload);
    });
    uint32_t same = take_id();
    set(same, MirExpr::BinaryOp{tag, "==", next_id_with_lit(declarations_->trait_object_tag(*type))},
        ty::boolean());
    MirBody test{MirStmt::If{std::move(call), std::move(chain), std::nullopt, same}};
    chain = std::move(test);
  }
  for (MirStmt& stmt : chain) emit(std::move(stmt));
}

// `{}` (or `.to_string()`) of a `dyn Named` where `trait Named: Display`,
// and `{:?}` where the trait has `Debug` above it: the text of the value the
// object holds, shown as that value's own type shows it. None when the value
// is no trait object or its trait promises no such text.
std::optional<uint32_t> MirGen::lower_trait_object_format(uint32_t value, const FormatOptions& options, bool print,
                                                          uint32_t id) {
  const ty::ValueType object = value_type(value);
  if (!object.is(ty::ValueType::Kind::Dyn) || !declarations_) return std::nullopt;
  const bool debug = options.spec.style == support::FormatStyle::Debug;
  if (!debug && options.spec.style != support::FormatStyle::Display) return std::nullopt;
  if (!has_supertrait(*declarations_, object.name, debug ? "Debug" : "Display")) return std::nullopt;
  std::vector<std::string> held;
  for (const std::string& type : declarations_->implementors(object.name))
    if (declarations_->trait_object_tag(type) != 0) held.push_back(type);
  const uint32_t text = take_id();
  emit(MirStmt::Assign{text, next_id_with_lit(0)});
  set_slot(text, ty::str());
  on_held_type(value, held, debug ? "`{:?}`" : "`{}`", [&](const std::string&, uint32_t payload) {
    emit(MirStmt::Assign{text, lower_formatted(payload, options, false, take_id())});
  });
  if (!print) return text;
  emit(MirStmt::VoidCall{"print_str", {text}});
  set(id, MirExpr::Lit{0}, ty::unit());
  return id;
}

std::optional<uint32_t> MirGen::lower_trait_object_call(const std::string& m, const mir::IdList& ids, uint32_t id) {
  if (ids.empty() || !declarations_) return std::nullopt;
  const ty::ValueType object = value_type(ids.front());
  if (!object.is(ty::ValueType::Kind::Dyn)) return std::nullopt;
  const ast::Method* method = trait_method(*declarations_, object.name, m);
  if (!method) {
    // A box's and a borrow's own conversions give the object itself.
    if ((m == "as_ref" || m == "as_mut" || m == "borrow" || m == "borrow_mut") && ids.size() == 1) return ids.front();
    if (m == "to_string" && ids.size() == 1) {
      if (auto text = lower_trait_object_format(ids.front(), {}, false, id)) return text;
    }
    report("E4004", fmt::format("Unsupported feature: `.{}()` on a `dyn {}`: the trait declares no method `{}`", m,
                                object.name, m));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  std::vector<std::string> owners;
  for (const std::string& type : declarations_->implementors(object.name))
    if (program_defines(type + "::" + m) && declarations_->trait_object_tag(type) != 0) owners.push_back(type);
  const std::optional<Type> result = method->ret.empty() ? std::optional<Type>(ty::unit()) : declared_type(method->ret);
  const uint32_t out = take_id();
  emit(MirStmt::Assign{out, next_id_with_lit(0)});
  set_slot(out, result.value_or(ty::i64()));
  on_held_type(ids.front(), owners, fmt::format("`.{}()`", m), [&](const std::string& type, uint32_t payload) {
    mir::IdList args = ids;
    args.front() = payload;
    uint32_t r = call_impl_method(type, m, std::move(args), {}, take_id());
    emit(MirStmt::Assign{out, r});
  });
  return out;
}

}  // namespace kivo::middle::mir::gen
