// Item rules with a grammar of their own: structs, enums, concepts, impl
// blocks, use declarations, modules, macro definitions, and the list
// members they are made of (fields, variants, parameters).
#include <algorithm>
#include <cctype>
#include <optional>

#include "frontend/parser/items_common.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/pattern.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "frontend/parser/stmt.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser {

using namespace kit;

// ---- shared pieces ----

ParseResult<Unit> items::read_generics(std::string_view s, ast::Generics& generics, ast::Strings& lifetimes) {
  // Generics are optional: without a readable list this succeeds, consumes nothing and leaves both
  // outputs as they were. An unrecoverable failure is passed on. Results are appended, so callers
  // pass the empty lists of a new node.
  auto list = parser::parse_generic_params_as_enum(s);
  if (!list.ok()) {
    if (!list.failure().recoverable()) return list.failure();
    return success(s);
  }
  // Lifetimes go to a list of their own: `<'a, T, const N: usize>` puts `'a` in `lifetimes`, and
  // `T` and `N` in `generics`. Order is kept within each list, but not between the two.
  for (auto& param : list.value()) {
    if (auto* lt = std::get_if<ast::GenericParam::Lifetime>(&param)) {
      lifetimes.push_back(std::move(lt->name));
    } else {
      generics.push_back(std::move(param));
    }
  }
  return success(list.rest());
}

// Reads a parenthesised parameter list into name and type pairs. Parameters that need a binding
// inside the body add `let` statements to `copies`, which the caller puts in front of the body
// with `prepend`. With a null `copies` the names are rewritten all the same and no statements are
// given.
ParseResult<ast::Params> items::read_params(std::string_view s, ast::Nodes* copies) {
  s = ws(s);
  if (!eat(s, "(")) return tag_error(s);
  // `fn index(&self, (r, c): (usize, usize))`: a tuple pattern takes a
  // parameter of a hidden name, and a `let` of the pattern before the body
  // binds its parts.
  size_t index = 0;
  ast::Nodes destructured;
  // The ordinary form is tried first. A pattern is tried only after a recoverable failure on text
  // that opens with `(`, and its own failure is not reported: the one from the ordinary form is.
  auto param = [&](std::string_view in) -> ParseResult<std::pair<std::string, std::string>> {
    auto plain = top_level::parse_param(in);
    // Counts every parameter, ordinary ones too, so the hidden name carries the position: in
    // `(&self, (r, c): (usize, usize))` the tuple is `{parameter 1}`. The braces keep it apart
    // from names a program can write.
    const size_t k = index++;
    if (plain.ok() || !plain.failure().recoverable() || !starts_with(ws(in), "(")) return plain;
    // The pattern reader takes the `: T` after it as part of the pattern.
    auto pattern = pattern::parse_pattern(ws(in));
    const auto* annotated = pattern.ok() ? pattern.value().get_if<ast::TypeAnnotatedPattern>() : nullptr;
    if (!annotated) return plain;
    std::string name = "{parameter " + std::to_string(k) + "}";
    // For that tuple this is `let (r, c): (usize, usize) = {parameter 1};`. The statements wait in
    // a local list, so a parameter list that fails adds nothing to `copies`.
    destructured.push_back(ast::Let{false, *annotated->pattern, annotated->ty, ast::AstNode(ast::Var{name})});
    return success(ws(pattern.rest()), std::pair{std::move(name), annotated->ty});
  };
  auto params = separated_list0(ws(s), ",", param);
  if (!params.ok()) return params.failure();
  if (copies) copies->insert(copies->end(), destructured.begin(), destructured.end());
  s = ws(params.rest());
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, ")")) return tag_error(s);
  ast::Params read = std::move(params).value();
  for (auto& [name, type] : read) {
    // The prefix is the one `parse_param` puts on, so `mut n` becomes `n` with `let mut n = n;` in
    // the body. `&mut self` starts with `&` and keeps its name.
    if (!name.starts_with("mut ")) continue;
    // `mut self` too: a method taking `self` whose body changes its own
    // copy (a builder's `fn retries(mut self, n: u32) -> Self`).
    name.erase(0, 4);
    // The body changes its own copy: `let mut p = p;` before it.
    if (copies) copies->push_back(ast::Let{true, ast::AstNode(ast::Var{name}), std::nullopt, ast::AstNode(ast::Var{name})});
  }
  return success(ws(s), std::move(read));
}

// Puts the statements from `read_params` before the body's own, which use the names they bind.
// With nothing to add, the body is left as it is.
void items::prepend(ast::Nodes& body, ast::Nodes copies) {
  if (copies.empty()) return;
  for (ast::AstNode& stmt : body) copies.push_back(std::move(stmt));
  body = std::move(copies);
}

// No arrow means `()` with nothing consumed. `-> !` gives the text `!`, which a caller that has no
// use for it must replace, as `parse_concept_member` does.
ParseResult<std::string> items::read_return_type(std::string_view s) {
  std::string_view t = ws(s);
  if (eat(t, "->")) {
    if (std::string_view u = ws(t); eat(u, "!") && !starts_with(ws(u), "=")) return success(ws(u), std::string("!"));
    auto ty = parser::parse_type(ws(t));
    if (ty.ok()) return success(ws(ty.rest()), std::move(ty).value());
    if (!ty.failure().recoverable()) return ty.failure();
  }
  // Also reached when the type after `->` fails recoverably. The rest then still starts before the
  // arrow, so the caller stops at `->` instead of taking the item as one without a return type.
  return success(s, std::string("()"));
}

// An absent clause leaves `where` untouched and consumes nothing. A clause that reads replaces the
// old content, unlike `read_generics`, which appends.
ParseResult<Unit> items::read_where(std::string_view s, ast::WhereClauses& where) {
  auto w = parser::parse_where_clause(s);
  if (w.ok()) {
    where = std::move(w).value();
    return success(w.rest());
  }
  if (!w.failure().recoverable()) return w.failure();
  return success(s);
}

namespace top_level {

namespace {

// Attributes and visibility in front of an item.
struct ItemHead {
  ast::Strings attrs;
  bool pub_ = false;
  std::string_view rest;
};

// Every item rule here that takes attributes and `pub` together starts with this. `impl` passes
// false for `with_visibility`, so a `pub` before it stays in the text and the keyword check
// refuses it.
ParseResult<ItemHead> item_head(std::string_view input, bool with_visibility) {
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  ItemHead head{std::move(attrs).value(), false, attrs.rest()};
  if (with_visibility) {
    // The value is taken without a check, so this counts on `parse_visibility` succeeding when no
    // `pub` is there.
    auto vis = parse_visibility(head.rest);
    head.pub_ = vis.value();
    head.rest = vis.rest();
  }
  head.rest = ws(head.rest);
  return success(head.rest, std::move(head));
}

// "{" [ element { "," element } [","] ] "}"
template <class Rule>
auto braced_list(std::string_view s, Rule&& rule) -> ParseResult<std::vector<rule_value_t<Rule>>> {
  s = ws(s);
  if (!eat(s, "{")) return tag_error(s);
  // An element that fails recoverably ends the list in front of it, so a malformed field shows up
  // as a missing `}` at that place. A comma after the last element is left by the list and taken
  // below.
  auto list = separated_list0(ws(s), ",", rule);
  if (!list.ok()) return list.failure();
  s = ws(list.rest());
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), std::move(list).value());
}

}  // namespace

namespace {

// A variant as read, with the field names of a struct-like variant.
struct EnumVariantRead {
  // The name and its payload types. For a struct-like variant `field_names` runs parallel to the
  // types; for tuple and unit variants it is empty.
  std::pair<std::string, ast::Strings> variant;
  ast::Strings field_names;
  // Set only when the source writes `= integer`; `parse_enum_def` works out the values of the
  // others.
  std::optional<int64_t> discriminant;
  // Marked `#[default]`: the value a derived `Default` gives.
  bool default_ = false;
};
// Declared ahead because `parse_enum_def` passes it as a function pointer before its body appears.
ParseResult<EnumVariantRead> parse_enum_variant_with_fields(std::string_view input);
ParseResult<EnumVariantRead> parse_enum_variant_body(std::string_view input);
// The attribute an enum carries naming its `#[default]` variant, read by a
// derived `Default` (frontend/macro_attributes.cpp).
constexpr std::string_view kDefaultVariantAttr = "default_variant=";

// Struct and enum definitions share their head and differ in the braced list:
// `[attrs] [pub] keyword Name <generics> [where ...] { element, ... }`.
template <class Def, class Element, class Store>
NodeResult parse_braced_type_def(std::string_view input, std::string_view keyword,
                                 ParseResult<Element> (*element)(std::string_view), Store store) {
  // `element` reads one entry of the braces, and `store` moves the finished list into the
  // definition. The store step is separate because a struct keeps one field list while an enum
  // spreads each entry over several parallel lists.
  auto head = item_head(input, true);
  if (!head.ok()) return head.failure();
  std::string_view s = head.rest();
  if (!eat_word(s, keyword)) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  Def def;
  def.name = std::move(name).value();
  def.attrs = std::move(head.value().attrs);
  def.pub_ = head.value().pub_;
  auto g = items::read_generics(ws(name.rest()), def.generics, def.lifetimes);
  if (!g.ok()) return g.failure();
  auto w = items::read_where(g.rest(), def.where_clauses);
  if (!w.ok()) return w.failure();
  auto list = braced_list(w.rest(), element);
  if (!list.ok()) return list.failure();
  store(def, std::move(list).value());
  return success(list.rest(), AstNode(std::move(def)));
}

}  // namespace

namespace {

// tuple_struct = attrs ["pub"] "struct" ident generics? "(" [ [vis] type { "," [vis] type } [","] ] ")"
//                where? ";" | attrs ["pub"] "struct" ident generics? ";"
// Its fields are named by position: "0", "1", ...
NodeResult parse_tuple_struct_def(std::string_view input) {
  // Covers both forms that end in `;`. A struct with braces gets as far as the `(` check and fails
  // there, which sends `parse_struct_def` back to read the same text from the start as the braced
  // form.
  auto head = item_head(input, true);
  if (!head.ok()) return head.failure();
  std::string_view s = head.rest();
  if (!eat_word(s, "struct")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  ast::StructDef def;
  def.name = std::move(name).value();
  def.attrs = std::move(head.value().attrs);
  def.pub_ = head.value().pub_;
  auto g = items::read_generics(ws(name.rest()), def.generics, def.lifetimes);
  if (!g.ok()) return g.failure();
  s = ws(g.rest());
  // A unit struct (`struct Marker;`) is a tuple struct without fields.
  if (eat(s, ";")) return success(ws(s), AstNode(std::move(def)));
  if (!eat(s, "(")) return tag_error(s);
  // The `)` is looked for before each field, which admits both `()` and a comma after the last
  // field.
  for (s = ws(s); !eat(s, ")"); s = ws(s)) {
    // A field's visibility is read and dropped; the definition has no place for it.
    s = ws(parse_visibility(s).rest());
    auto type = parser::parse_type(s);
    if (!type.ok()) return type.failure();
    // The count of fields so far is the next name: `(i32, pub f64)` gives `0: i32` and `1: f64`.
    def.fields.emplace_back(std::to_string(def.fields.size()), std::move(type).value());
    s = ws(type.rest());
    // The `)` is only looked at here, as the loop header takes it. Two types with neither a comma
    // nor `)` between them are refused.
    if (!eat(s, ",") && !starts_with(s, ")")) return tag_error(s);
  }
  // In the tuple form the where clause follows the fields; in the braced form it comes before
  // them.
  auto w = items::read_where(s, def.where_clauses);
  if (!w.ok()) return w.failure();
  s = ws(w.rest());
  if (!eat(s, ";")) return tag_error(s);
  return success(ws(s), AstNode(std::move(def)));
}

}  // namespace

// struct_def = attrs ["pub"] "struct" ident generics? where? "{" struct_field,* "}" | tuple_struct
NodeResult parse_struct_def(std::string_view input) {
  // An unrecoverable failure is final, so the braced form is not tried after it.
  if (auto tuple = parse_tuple_struct_def(input); tuple.ok() || !tuple.failure().recoverable()) return tuple;
  return parse_braced_type_def<ast::StructDef>(input, "struct", parse_struct_field,
                               [](ast::StructDef& def, ast::Params fields) { def.fields = std::move(fields); });
}

// enum_def = attrs ["pub"] "enum" ident generics? where? "{" enum_variant,* "}"
NodeResult parse_enum_def(std::string_view input) {
  return parse_braced_type_def<ast::EnumDef>(input, "enum", parse_enum_variant_with_fields,
                               [](ast::EnumDef& def, std::vector<EnumVariantRead> read) {
                                 // `discriminants` stays empty unless some variant writes a value.
                                 // If one does, every variant gets an entry, so the list lines up
                                 // with `variants`.
                                 const bool given = std::any_of(read.begin(), read.end(), [](const auto& v) {
                                   return v.discriminant.has_value();
                                 });
                                 int64_t next = 0;
                                 // A variant without a value takes the one before plus one,
                                 // starting from 0: `A = 5, B, C = 9, D` gives 5, 6, 9, 10, and
                                 // `A, B = 4` gives 0, 4. The name must be used for the default
                                 // attribute before `v.variant` is moved away.
                                 for (auto& v : read) {
                                   if (v.default_) def.attrs.push_back(std::string(kDefaultVariantAttr) + v.variant.first);
                                   if (given) def.discriminants.push_back(next = v.discriminant.value_or(next));
                                   ++next;
                                   def.variants.push_back(std::move(v.variant));
                                   def.variant_fields.push_back(std::move(v.field_names));
                                 }
                               });
}

namespace {

// member = attributes "fn" ident [ generics ] params [ "->" type ] [ where ]
//          ( "{" block_body "}" | ";" )
NodeResult parse_concept_member(std::string_view input) {
  // Reads a trait method with or without a body. Parameters, return type and where clause go
  // through the shared `items::` readers, in the order they are written, each starting at the rest
  // of the one before.
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  std::string_view s = ws(attrs.rest());
  if (!eat_word(s, "fn")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  ast::Method m;
  m.name = std::move(name).value();
  m.attrs = std::move(attrs).value();
  auto g = items::read_generics(ws(name.rest()), m.generics, m.lifetimes);
  if (!g.ok()) return g.failure();
  ast::Nodes copies;
  auto params = items::read_params(g.rest(), &copies);
  if (!params.ok()) return params.failure();
  m.params = std::move(params).value();
  auto ret = items::read_return_type(params.rest());
  if (!ret.ok()) return ret.failure();
  m.ret = std::move(ret).value();
  // A member that never returns is recorded as returning `()`, so `!` does not reach the method
  // node.
  if (m.ret == "!") m.ret = "()";
  auto w = items::read_where(ret.rest(), m.where_clauses);
  if (!w.ok()) return w.failure();
  s = ws(w.rest());
  // The body is read on a copy of the position. If it fails recoverably or its `}` is missing, `s`
  // still stands at `{`, and the check for `;` below reports the failure there.
  if (std::string_view t = s; eat(t, "{")) {
    auto body = stmt::parse_block_body(ws(t));
    if (!body.ok() && !body.failure().recoverable()) return body.failure();
    if (body.ok()) {
      t = ws(body.rest());
      if (eat(t, "}")) {
        m.body = std::move(body).value();
        // Only a method with a body needs the parameter bindings; a signature that ends in `;`
        // lets them go.
        items::prepend(*m.body, std::move(copies));
        return success(ws(t), AstNode(std::move(m)));
      }
    }
  }
  if (!eat(s, ";")) return tag_error(s);
  return success(ws(s), AstNode(std::move(m)));
}

// assoc_type = "type" ident [ ":" bounds ] [ "=" type ] ";"
NodeResult parse_concept_type(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat_word(s, "type")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  ast::AssociatedType assoc{std::move(name).value(), std::nullopt, {}};
  s = ws(name.rest());
  if (eat(s, ":")) {
    auto bounds = parser::parse_trait_bounds(ws(s));
    if (!bounds.ok()) return bounds.failure();
    assoc.bounds = std::move(bounds).value();
    s = ws(bounds.rest());
  }
  // The default is optional: `type Out = i32;` stores `i32` in `default_`, and without `=` it
  // stays unset.
  if (eat(s, "=")) {
    auto ty = parser::parse_type(ws(s));
    if (!ty.ok()) return ty.failure();
    assoc.default_ = std::move(ty).value();
    s = ws(ty.rest());
  }
  if (!eat(s, ";")) return tag_error(s);
  return success(ws(s), AstNode(std::move(assoc)));
}

// assoc_const = attrs "const" ident ":" type [ "=" expr ] ";"
// A constant without a value is one each impl gives: the trait keeps only
// its name, as `AssociatedType` with the type it is declared with.
NodeResult parse_concept_const(std::string_view input) {
  // The form with a value goes first and its node is returned as it is. After a recoverable
  // failure the text is read again from the start, attributes included; these are only stepped
  // over.
  if (auto with_value = parse_const_def(input); with_value.ok() || !with_value.failure().recoverable())
    return with_value;
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  std::string_view s = ws(attrs.rest());
  if (!eat_word(s, "const")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, ":")) return tag_error(s);
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure();
  s = ws(ty.rest());
  if (!eat(s, ";")) return tag_error(s);
  // The declared type sits in the field that holds an associated type's default, so `const N:
  // usize;` gives a node of the same shape as `type N = usize;`.
  return success(ws(s), AstNode(ast::AssociatedType{std::move(name).value(), std::move(ty).value(), {}}));
}

// Items one after another until one fails recoverably.
template <class Rule>
ParseResult<ast::Nodes> repeated(std::string_view s, Rule&& rule) {
  // Ends at the first element that fails recoverably and returns what was read, even if that is
  // nothing. That element's own failure is dropped, so the caller's check for `}` is what reports
  // a bad member.
  ast::Nodes out;
  for (;;) {
    auto r = rule(ws(s));
    if (!r.ok()) {
      if (!r.failure().recoverable()) return r.failure();
      return success(s, std::move(out));
    }
    // The rest is a tail of the same text, so equal sizes mean that nothing was consumed. Without
    // this check such an element would repeat without end.
    if (r.rest().size() == s.size()) return error(s, ErrorKind::Many0);
    s = r.rest();
    out.push_back(std::move(r).value());
  }
}

}  // namespace

// Reads the header, then the members in any order, and sorts them into the two lists of the
// definition afterwards.
NodeResult parse_concept_def(std::string_view input) {
  auto head = item_head(input, true);
  if (!head.ok()) return head.failure();
  std::string_view s = head.rest();
  // `trait` is read as `concept`, the way programs written for Rust say it.
  if (!eat_word(s, "concept") && !eat_word(s, "trait")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  ast::ConceptDef def;
  def.name = std::move(name).value();
  def.attrs = std::move(head.value().attrs);
  def.pub_ = head.value().pub_;
  auto g = items::read_generics(ws(name.rest()), def.generics, def.lifetimes);
  if (!g.ok()) return g.failure();
  s = ws(g.rest());
  if (eat(s, ":")) {
    // Each supertrait is kept as its written path: `: Clone + std::fmt::Display` stores `Clone`
    // and `std::fmt::Display`. A path must follow the `:` and each `+`.
    for (;;) {
      auto path = parser::parse_path(ws(s));
      if (!path.ok()) return path.failure();
      def.supertraits.push_back(join(path.value(), "::"));
      s = ws(path.rest());
      if (!eat(s, "+")) break;
    }
  }
  auto w = items::read_where(s, def.where_clauses);
  if (!w.ok()) return w.failure();
  s = ws(w.rest());
  if (!eat(s, "{")) return tag_error(s);
  // Methods go to `methods`; associated types and constants (a constant
  // with a value is a `ConstDef`, which impls without their own take) to
  // `associated_types`.
  auto members = repeated(s, [](std::string_view in) {
    return alt(in, parse_concept_member, parse_concept_type, parse_concept_const);
  });
  if (!members.ok()) return members.failure();
  for (AstNode& member : members.value()) {
    (member.is<ast::Method>() ? def.methods : def.associated_types).push_back(std::move(member));
  }
  s = ws(members.rest());
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), AstNode(std::move(def)));
}

namespace {

// "std::fmt::Display" -> "Display"; generic arguments stay ("Add<Point>").
std::string last_path_segment(const std::string& path) {
  const size_t open = path.find('<');
  // The search starts at the first `<` and goes backwards, so a `::` inside the arguments does not
  // count: `ops::Add<geo::Point>` becomes `Add<geo::Point>`. Without a `<` the whole text is
  // searched.
  const size_t cut = path.rfind("::", open);
  return cut == std::string::npos ? path : path.substr(cut + 2);
}

}  // namespace

// Replaces `Self::name` in a type's text by `type`. With `Item` and `u32`, `Option<Self::Item>`
// becomes `Option<u32>`.
std::string with_associated_type(std::string text, const std::string& name, const std::string& type) {
  const std::string written = "Self::" + name;
  for (size_t at = text.find(written); at != std::string::npos; at = text.find(written, at)) {
    const size_t end = at + written.size();
    // Only a whole word counts: `Self::Items` and `MySelf::Item` stay as written when the name is
    // `Item`.
    if ((at > 0 && support::is_word_char(text[at - 1])) || (end < text.size() && support::is_word_char(text[end]))) {
      at = end;
      continue;
    }
    text.replace(at, written.size(), type);
    // The search goes on behind the inserted text. If `type` itself contains `Self::name`, looking
    // at it again would never end.
    at += type.size();
  }
  return text;
}

// impl_block = attrs "impl" generics? [ trait "for" ] type where? "{" ( func | type_alias )* "}"
NodeResult parse_impl_block(std::string_view input) {
  // Reads the header and the members first, then rewrites the signatures. The rewriting has to
  // wait for the whole body, since a `type` line may stand after the functions that use it.
  auto head = item_head(input, false);
  if (!head.ok()) return head.failure();
  std::string_view s = head.rest();
  if (!eat_word(s, "impl")) return tag_error(s);
  ast::ImplBlock block;
  block.attrs = std::move(head.value().attrs);
  auto g = items::read_generics(ws(s), block.generics, block.lifetimes);
  if (!g.ok()) return g.failure();
  s = ws(g.rest());
  // trait "for" type, else a type alone. The trait is known by its last
  // path segment: `fmt::Display` and `std::fmt::Display` are `Display`.
  bool header = false;
  // The trait is read as a type so that it may carry arguments, as in `From<Point>`. Whether it
  // was a trait is known only once `for` follows; if not, the same text is read again below as the
  // type of the block.
  if (auto concept_name = parser::parse_type(s); concept_name.ok()) {
    std::string_view t = ws(concept_name.rest());
    if (eat_word(t, "for")) {
      auto ty = parser::parse_type(ws(t));
      if (ty.ok()) {
        // `written_concept` keeps the full path, and `concept_` the short name that the check for
        // `Debug` below compares.
        block.written_concept = concept_name.value();
        block.concept_ = last_path_segment(block.written_concept);
        block.ty = std::move(ty).value();
        s = ty.rest();
        header = true;
      } else if (!ty.failure().recoverable()) {
        return ty.failure();
      }
    }
  }
  // Also reached when the type after `for` fails recoverably. The trait is then taken as the type,
  // and the check for `{` stops at `for`.
  if (!header) {
    auto ty = parser::parse_type(s);
    if (!ty.ok()) return ty.failure();
    block.ty = std::move(ty).value();
    s = ty.rest();
  }
  auto w = items::read_where(s, block.where_clauses);
  if (!w.ok()) return w.failure();
  s = ws(w.rest());
  if (!eat(s, "{")) return tag_error(s);
  auto funcs =
      repeated(s, [](std::string_view in) { return alt(in, parse_func, parse_type_alias, parse_const_def); });
  if (!funcs.ok()) return funcs.failure();
  block.body = std::move(funcs).value();
  // `type Output = P;` names a type for the signatures of this block only:
  // `Self::Output` in them is read as `P`, and the alias goes.
  std::vector<ast::TypeAlias> associated;
  // Takes the aliases out of the body and keeps copies, which leaves functions and constants as
  // the members.
  std::erase_if(block.body, [&](AstNode& member) {
    if (!member.is<ast::TypeAlias>()) return false;
    associated.push_back(member.as<ast::TypeAlias>());
    return true;
  });
  // Only the return type and the parameter types are rewritten. A `Self::Output` inside a function
  // body is not touched.
  for (AstNode& member : block.body) {
    auto* def = member.get_if<ast::FuncDef>();
    if (!def) continue;
    for (const ast::TypeAlias& alias : associated) {
      // Also inside other types: `Option<Self::Item>`.
      def->ret = with_associated_type(std::move(def->ret), alias.name, alias.ty);
      for (auto& param : def->params)
        param.second = with_associated_type(std::move(param.second), alias.name, alias.ty);
    }
  }
  // The aliases stay on the block as name and type pairs after their nodes have gone.
  for (const ast::TypeAlias& alias : associated) block.associated_types.emplace_back(alias.name, alias.ty);
  // A type may have both a Display and a Debug `fmt`: the Debug one is
  // known as `__debug_fmt`, the name `{:?}` calls.
  if (block.concept_ == "Debug") {
    for (AstNode& member : block.body) {
      if (auto* def = member.get_if<ast::FuncDef>(); def && def->name == "fmt") def->name = std::string(ast::kDebugFmt);
    }
  }
  s = ws(funcs.rest());
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), AstNode(std::move(block)));
}

namespace {

// The `as NAME` after a used path, if any.
ParseResult<std::string> use_alias(std::string_view input) {
  // Without `as` the alias is the empty string and nothing is consumed. Once `as` is read, a name
  // must follow.
  std::string_view s = ws(input);
  if (!eat_word(s, "as")) return success(input, std::string());
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  return success(name.rest(), std::move(name).value());
}

// use_tree = "*" | "self" [ "as" ident ]
//          | path ( "::" "*" | "::" "{" use_tree,* [","] "}" | [ "as" ident ] )
// A tree is the uses it stands for, each with its whole path: `a::{b::C,
// d::*}` is `a::b::C` and `a::d::*`.
ParseResult<std::vector<ast::Use>> use_tree(std::string_view input) {
  // Calls itself for each entry in braces and returns a flat list. Each level puts its own path in
  // front of what the inner level gave: for `a::{b::{c, d}}` the inner call gives `b::c` and
  // `b::d`, and the outer one makes them `a::b::c` and `a::b::d`.
  std::string_view s = ws(input);
  std::vector<ast::Use> uses;
  if (eat(s, "*")) {
    // The path is empty until an enclosing tree puts its own in front. At the top level nothing
    // does, and `parse_use` refuses it.
    uses.push_back(ast::Use{{}, false, true, ""});
    return success(s, std::move(uses));
  }
  ast::Strings path;
  // `{self, B}` names the path before the braces; `self::x` is a path.
  if (std::string_view t = s; eat_word(t, "self") && !starts_with(ws(t), "::")) {
    // The path stays empty here as well, so `a::{self as x}` becomes the use of `a` under the name
    // `x`.
    s = t;
  } else {
    auto base = parser::parse_path(s);
    if (!base.ok()) return base.failure();
    path = std::move(base).value();
    s = base.rest();
  }
  if (std::string_view t = ws(s); !path.empty() && eat(t, "::")) {
    t = ws(t);
    if (eat(t, "*")) {
      uses.push_back(ast::Use{std::move(path), false, true, ""});
      return success(t, std::move(uses));
    }
    // After a path and `::` only `*` or a braced list can come, since `parse_path` has already
    // taken the plain segments.
    if (!eat(t, "{")) return tag_error(t);
    auto trees = separated_list0(ws(t), ",", use_tree);
    if (!trees.ok()) return trees.failure();
    t = ws(trees.rest());
    if (eat(t, ",")) t = ws(t);
    if (!eat(t, "}")) return tag_error(t);
    for (auto& tree : trees.value()) {
      for (ast::Use& use : tree) {
        // The prefix is copied, not moved, because every use of the list needs it.
        use.path.insert(use.path.begin(), path.begin(), path.end());
        uses.push_back(std::move(use));
      }
    }
    return success(t, std::move(uses));
  }
  auto alias = use_alias(s);
  if (!alias.ok()) return alias.failure();
  uses.push_back(ast::Use{std::move(path), false, false, std::move(alias).value()});
  return success(alias.rest(), std::move(uses));
}

}  // namespace

// use = [ "pub" ] "use" use_tree ";"
ParseResult<ast::Nodes> parse_use(std::string_view input) {
  // One declaration can stand for several uses, so the result is a list of nodes, each carrying
  // the visibility of the whole.
  auto vis = parse_visibility(input);
  std::string_view s = ws(vis.rest());
  if (!eat_word(s, "use")) return tag_error(s);
  s = ws(s);
  // `use ::std::fmt;` names the same path as `use std::fmt;`.
  if (std::string_view t = s; eat(t, "::")) s = ws(t);
  auto tree = use_tree(s);
  if (!tree.ok()) return tree.failure();
  ast::Nodes uses;
  for (ast::Use& use : tree.value()) {
    // An empty path names nothing to import, as in `use *;` or `use self;`.
    if (use.path.empty()) return tag_error(s);
    use.pub_ = vis.value();
    uses.push_back(std::move(use));
  }
  s = ws(tree.rest());
  // The `;` is taken when it is there; the declaration reads without it too.
  if (std::string_view t = s; eat(t, ";")) s = ws(t);
  return success(s, std::move(uses));
}

// Lifts the constants out of an impl block and puts them before it under qualified names: `impl
// Buf<T> { const N: usize = 4; }` gives the constant `Buf::N`, then the block without it. An item
// of another kind comes back alone and unchanged.
ast::Nodes with_associated_consts(AstNode item) {
  ast::Nodes out;
  if (auto* block = item.get_if<ast::ImplBlock>()) {
    // The generic arguments are cut off, so the constant has one name whatever they are.
    const std::string owner = block->ty.substr(0, block->ty.find('<'));
    std::erase_if(block->body, [&](AstNode& member) {
      auto* constant = member.get_if<ast::ConstDef>();
      if (!constant) return false;
      constant->name = owner + "::" + constant->name;
      out.push_back(std::move(member));
      return true;
    });
  }
  out.push_back(std::move(item));
  return out;
}

// Reads `mod name { ... }` with its items, or `mod name;`, which sets `file` and leaves the items
// empty.
NodeResult parse_mod(std::string_view input) {
  auto head = item_head(input, true);
  if (!head.ok()) return head.failure();
  std::string_view s = head.rest();
  if (!eat_word(s, "mod")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  // Modules can hold modules, so the depth is checked before the body is read; going too deep is
  // returned as a failure.
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  ast::ModDef def{std::move(name).value(), {}, head.value().pub_, std::move(head.value().attrs)};
  s = ws(name.rest());
  if (std::string_view t = s; eat(t, "{")) {
    t = ws(t);
    ast::Nodes items;
    for (;;) {
      std::string_view at = ws(t);
      // Uses are tried before other items because one declaration may add several nodes, while
      // `parse_top_level_item` returns a single one.
      auto uses = parse_use(at);
      if (uses.ok()) {
        for (auto& u : uses.value()) items.push_back(std::move(u));
        t = ws(uses.rest());
        continue;
      }
      if (!uses.failure().recoverable()) return uses.failure();
      auto item = parse_top_level_item(at);
      if (!item.ok()) {
        if (!item.failure().recoverable()) return item.failure();
        break;
      }
      // An item that consumed nothing would be read again for ever, so the loop ends and the check
      // for `}` decides.
      if (item.rest().size() == at.size()) break;
      for (auto& node : with_associated_consts(std::move(item).value())) items.push_back(std::move(node));
      t = ws(item.rest());
    }
    t = ws(t);
    if (eat(t, "}")) {
      def.items = std::move(items);
      return success(ws(t), AstNode(std::move(def)));
    }
  }
  // A body that does not reach its `}` also ends up here. `s` still stands at `{`, so that is
  // where the failure is reported.
  if (!eat(s, ";")) return tag_error(s);
  def.file = true;
  return success(ws(s), AstNode(std::move(def)));
}

// The rules of the macro are not parsed, only kept as text up to the matching brace. The body must
// stand in `{ }`.
NodeResult parse_macro_def(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "macro_rules!")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, "{")) return tag_error(s);
  std::string_view body = ws(s);
  // `close` is the offset in `body` just past the matching `}`. For the body text `a }` it is 3:
  // the stored text is the first 2 characters, and the rest starts behind the brace.
  size_t close = brace_close(s, body);
  if (close == std::string_view::npos) return error(body, ErrorKind::Eof);
  AstNode node = ast::MacroDef{std::move(name).value(), std::string(body.substr(0, close - 1))};
  return success(body.substr(close), std::move(node));
}

namespace {

// enum_variant = ident [ "(" type,* ")" | "{" struct_field,* "}" ]
// enum_variant = attrs ident [ "(" type,* ")" | "{" struct_field,* "}" | "=" integer ]
ParseResult<EnumVariantRead> parse_enum_variant_with_fields(std::string_view input) {
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  for (const std::string& attr : attrs.value()) {
    // Matches `derive` alone or with a list, but not a longer attribute name that merely starts
    // with those letters.
    if (attr == "derive" || attr.starts_with("derive(")) {
      return refuse(ws(input), "E3002", "derive attribute can only be used on struct or enum, not on an enum variant");
    }
  }
  // The attribute must be exactly `default`; one with arguments does not mark the variant.
  const bool marked_default = std::find(attrs.value().begin(), attrs.value().end(), "default") != attrs.value().end();
  auto read = parse_enum_variant_body(attrs.rest());
  if (read.ok()) read.value().default_ = marked_default;
  return read;
}

// Each form works on a copy of the position. A form that does not read through falls to the next,
// and at the end the name alone counts as a unit variant. Its rest then begins at the text that
// did not read, where the enclosing list finds neither a comma nor `}`.
ParseResult<EnumVariantRead> parse_enum_variant_body(std::string_view input) {
  auto name = parser::parse_ident(ws(input));
  if (!name.ok()) return name.failure();
  std::string_view s = ws(name.rest());
  if (std::string_view t = s; eat(t, "(")) {
    auto types = separated_list0(ws(t), ",", parser::parse_type);
    if (!types.ok() && !types.failure().recoverable()) return types.failure();
    if (types.ok()) {
      t = ws(types.rest());
      if (eat(t, ",")) t = ws(t);
      if (eat(t, ")"))
        return success(ws(t), EnumVariantRead{{std::move(name).value(), std::move(types).value()}, {}});
    }
  }
  if (std::string_view t = s; starts_with(t, "{")) {
    auto fields = braced_list(t, parse_struct_field);
    if (!fields.ok() && !fields.failure().recoverable()) return fields.failure();
    if (fields.ok()) {
      ast::Strings types;
      ast::Strings names;
      // `Move { x: i32, y: i64 }` gives the types `i32, i64` and the names `x, y`, matched by
      // position.
      for (auto& f : fields.value()) {
        names.push_back(std::move(f.first));
        types.push_back(std::move(f.second));
      }
      return success(fields.rest(), EnumVariantRead{{std::move(name).value(), std::move(types)}, std::move(names)});
    }
  }
  // `Low = 1`: a unit variant's value under `as`, an integer literal.
  if (std::string_view t = s; eat(t, "=")) {
    t = ws(t);
    const bool negative = eat(t, "-");
    size_t digits = 0;
    while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
    int64_t value = 0;
    // At most 18 digits are taken, leading zeros included. The largest such value,
    // 999999999999999999, fits `int64_t`, so neither the sum below nor the sign change can
    // overflow.
    if (digits == 0 || digits > 18) return tag_error(s);
    for (size_t k = 0; k < digits; ++k) value = value * 10 + (t[k] - '0');
    // For `Low = -3` the sign is read first, the digits give 3, and the stored value is -3.
    return success(ws(t.substr(digits)),
                   EnumVariantRead{{std::move(name).value(), ast::Strings{}}, {}, negative ? -value : value});
  }
  return success(s, EnumVariantRead{{std::move(name).value(), ast::Strings{}}, {}, std::nullopt});
}

}  // namespace

// Gives the name and payload types alone; field names, a written value and the default mark are
// left out.
ParseResult<std::pair<std::string, ast::Strings>> parse_enum_variant(std::string_view input) {
  auto read = parse_enum_variant_with_fields(input);
  if (!read.ok()) return read.failure();
  return success(read.rest(), std::move(read).value().variant);
}

// Visibility is read and dropped, as for tuple struct fields. The name and the type are returned
// as text.
ParseResult<std::pair<std::string, std::string>> parse_struct_field(std::string_view input) {
  std::string_view s = ws(parse_visibility(input).rest());
  auto name = parser::parse_ident(s);
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, ":")) return tag_error(s);
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure();
  return success(ws(ty.rest()), std::pair{std::move(name).value(), std::move(ty).value()});
}

// The receiver forms of `self` come first, each tried from the start of the input, and then the
// ordinary `name: type`. A receiver's type is the text `Self` in all four forms; how it is
// borrowed shows only in the name, as in `&mut self`.
ParseResult<std::pair<std::string, std::string>> parse_param(std::string_view input) {
  struct Receiver {
    std::string_view first;  // before "self", or empty
    std::string_view name;
  };
  static constexpr Receiver kReceivers[] = {
      {"&mut", "&mut self"}, {"&", "&self"}, {"mut", "mut self"}, {"", "self"}};
  for (const Receiver& r : kReceivers) {
    std::string_view s = ws(input);
    if (!r.first.empty()) {
      // `&mut` and `mut` end in a letter and are matched as words, whereas `&` may touch what
      // follows, as in `&self`.
      bool word = r.first == "&mut" || r.first == "mut";
      if (!(word ? eat_word(s, r.first) : eat(s, r.first))) continue;
      s = ws(s);
    }
    if (!eat_word(s, "self")) continue;
    s = ws(s);
    // `self: T` gives its own type, so it is no shorthand and goes to the ordinary form below.
    if (!not_followed_by(s, ":").ok()) continue;
    return success(s, std::pair{std::string(r.name), std::string("Self")});
  }
  // `mut p: T` is read as "mut p"; `read_params` takes the word off.
  std::string_view start = ws(input);
  std::string prefix;
  // A `mut` directly before `:` is not taken as the modifier but left to be read as the name.
  if (std::string_view t = start; eat_word(t, "mut") && !starts_with(ws(t), ":")) {
    start = ws(t);
    prefix = "mut ";
  }
  auto name = parser::parse_ident(start);
  if (!name.ok()) return name.failure();
  std::string_view s = ws(name.rest());
  if (!eat(s, ":")) return tag_error(s);
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure();
  return success(ws(ty.rest()), std::pair{prefix + std::move(name).value(), std::move(ty).value()});
}

// Looks ahead past blanks and consumes nothing: on success the rest is the input itself, blanks
// included.
ParseResult<Unit> not_followed_by(std::string_view input, std::string_view literal) {
  if (starts_with(ws(input), literal)) return error(input, ErrorKind::Not);
  return success(input);
}

}  // namespace top_level

}  // namespace kivo::frontend::parser
