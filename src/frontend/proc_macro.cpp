// Registry of procedural macros and the token forms their input takes.
// Needs: registered functions. Gives: their nodes or failure text unchanged.
#include "frontend/proc_macro.hpp"

#include <charconv>
#include <fmt/format.h>

#include "frontend/parser/parser.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::frontend::proc_macro {

namespace {

using ast::AstNode;
using ast::Nodes;
using support::fail;

// Appends one token to text shared by the whole walk, calling itself for group contents. Each
// finished token ends in ")", so a trailing "[" can only be a group just opened, whose first inner
// token gets no space before it. The array [a, b] comes out as "Group([ [Ident(a) Punct(,)
// Ident(b)])".
void append_debug(std::string& out, const ProcMacroToken& t) {
  if (!out.empty() && out.back() != '[') out += ' ';
  if (const auto* i = std::get_if<token::Ident>(&t)) {
    out += "Ident(" + i->text + ")";
  } else if (const auto* l = std::get_if<token::Literal>(&t)) {
    out += "Literal(" + l->text + ")";
  } else if (const auto* p = std::get_if<token::Punct>(&t)) {
    out += fmt::format("Punct({})", p->ch);
  } else {
    const auto& g = std::get<token::Group>(t);
    out += fmt::format("Group({} [", g.delimiter);
    for (const ProcMacroToken& inner : g.tokens) append_debug(out, inner);
    out += "])";
  }
}

// Invalid UTF-8 decodes to U+FFFD, which is no word character, so such
// pieces never pass as identifiers.
bool is_word(std::string_view text) {
  // decode_utf8 moves pos forward itself; the loop has no other step. The first character gets the
  // same test as the rest, and empty text would pass, so callers must drop empty pieces
  // beforehand.
  size_t pos = 0;
  while (pos < text.size()) {
    if (!parser::parser::is_ident_continue(support::decode_utf8(text, pos))) return false;
  }
  return true;
}

// The length test stops a lone quote from counting as both ends, and keeps the size() - 2 in
// classify_piece from wrapping around.
bool is_quoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

// A signed 64-bit integer or a double in plain decimal text, read without
// the locale. from_chars takes no "+", and its "nan(...)" form is no part of
// the accepted text, so both are handled here.
bool is_number(std::string_view text) {
  std::string_view body = text;
  // Only one sign is allowed. Without the inner check, "+-5" would lose its plus and then be read
  // as -5.
  if (!body.empty() && body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) return false;
  }
  if (body.empty()) return false;
  const char* end = body.data() + body.size();
  int64_t integer = 0;
  // ptr == end demands that the whole text was used, so "12abc" is refused here. An integer too
  // large for 64 bits, such as 9223372036854775808, fails this step and is tried again as a
  // double.
  if (auto [ptr, ec] = std::from_chars(body.data(), end, integer); ec == std::errc{} && ptr == end) return true;
  std::string_view unsigned_part = body.front() == '-' ? body.substr(1) : body;
  const std::string word = support::to_lower(unsigned_part);
  if (word == "inf" || word == "infinity" || word == "nan") return true;
  // Matches any one of the three characters, not the sequence. No plain decimal number contains
  // them, while "nan(1)" does and would otherwise be accepted by from_chars below.
  if (word.find_first_of("in(") != std::string::npos) return false;
  double real = 0;
  auto [ptr, ec] = std::from_chars(body.data(), end, real);
  // Out-of-range values still read as a number written in decimal form.
  return (ec == std::errc{} || ec == std::errc::result_out_of_range) && ptr == end;
}

// The order of the tests decides the result. Quotes come first so that a quoted "a=b" stays one
// literal, and text that passes as a word never reaches the number test. Tokens are appended to
// out directly.
support::Status classify_piece(std::string_view piece, ProcMacroTokens& out) {
  if (is_quoted(piece)) {
    out.push_back(token::Literal{std::string(piece.substr(1, piece.size() - 2))});
    return support::ok_status();
  }
  // Splits at the first "=" only; a later one stays in the value. The value is either quoted,
  // giving a Literal, or taken as it is as an Ident, without the word or number test: opt = 3
  // gives Ident(opt) Punct(=) Ident(3).
  if (size_t eq = piece.find('='); eq != std::string_view::npos) {
    std::string_view key = support::trim_white_space(piece.substr(0, eq));
    std::string_view value = support::trim_white_space(piece.substr(eq + 1));
    out.push_back(token::Ident{std::string(key)});
    // Punct is an aggregate, so building it in place from a bare char relies on C++20
    // parenthesised aggregate initialisation.
    out.emplace_back(std::in_place_type<token::Punct>, '=');
    if (is_quoted(value)) {
      out.push_back(token::Literal{std::string(value.substr(1, value.size() - 2))});
    } else {
      out.push_back(token::Ident{std::string(value)});
    }
    return support::ok_status();
  }
  if (is_word(piece)) {
    out.push_back(token::Ident{std::string(piece)});
    return support::ok_status();
  }
  if (is_number(piece)) {
    out.push_back(token::Literal{std::string(piece)});
    return support::ok_status();
  }
  return fail(fmt::format("Invalid attribute argument: {}", piece));
}

// Turns one call argument into tokens. position is used only for the placeholder name at the end.
// An integer 5 and a string "5" both become Literal(5), so a macro cannot tell them apart from its
// tokens.
ProcMacroTokens argument_tokens(const AstNode& arg, size_t position) {
  if (const auto* lit = arg.get_if<ast::Lit>()) return {token::Literal{std::to_string(lit->value)}};
  if (const auto* s = arg.get_if<ast::StringLit>()) return {token::Literal{s->value}};
  if (const auto* v = arg.get_if<ast::Var>()) return {token::Ident{v->name}};
  if (const auto* array = arg.get_if<ast::ArrayLit>()) {
    // An array becomes a single Group with commas between its elements, nested arrays becoming
    // nested groups: [x, 7] holds Ident(x), Punct(,), Literal(7).
    token::Group group{'[', {}};
    for (size_t i = 0; i < array->elements.size(); ++i) {
      if (i > 0) group.tokens.emplace_back(std::in_place_type<token::Punct>, ',');
      // Each element counts as a one-element list of its own, so a
      // placeholder inside an array is always expr_0.
      for (ProcMacroToken& t : argument_tokens(array->elements[i], 0)) group.tokens.push_back(std::move(t));
    }
    return {std::move(group)};
  }
  // Any other expression is replaced by a name built from its zero-based position; the macro does
  // not get the expression itself. The arguments (a, g(1)) give Ident(a) Punct(,) Ident(expr_1).
  return {token::Ident{fmt::format("expr_{}", position)}};
}

}  // namespace

// Defined here because the header declares Group while ProcMacroToken is still incomplete, and
// comparing the vectors needs the full type.
bool token::Group::operator==(const Group& other) const {
  return delimiter == other.delimiter && tokens == other.tokens;
}

std::string debug_text(const ProcMacroTokens& tokens) {
  std::string out;
  for (const ProcMacroToken& t : tokens) append_debug(out, t);
  return out;
}

// Splits each text at its commas and classifies the trimmed pieces in order. The commas themselves
// leave no token, unlike those between function-like arguments.
support::Result<ProcMacroTokens> attribute_argument_tokens(const std::vector<std::string>& args) {
  ProcMacroTokens out;
  for (const std::string& text : args) {
    size_t start = 0;
    // The end position is still a valid start, giving one last empty piece after a trailing comma.
    // For "a, b" start goes 0, 2, 5, and 5 is past the size of 4, which ends the loop.
    while (start <= text.size()) {
      size_t comma = text.find(',', start);
      if (comma == std::string::npos) comma = text.size();
      std::string_view piece = support::trim_white_space(std::string_view(text).substr(start, comma - start));
      start = comma + 1;
      // start has already moved on, so skipping an empty piece cannot repeat it.
      if (piece.empty()) continue;
      // The first bad piece ends the work, and tokens gathered so far are dropped with out.
      if (auto s = classify_piece(piece, out); !s) return fail(s.error());
    }
  }
  return out;
}

void ProcMacroRegistry::register_proc_macro(ProcMacroDef def) {
  // Each kind has its own table, so one name can be registered once per kind. A new kind needs a
  // case here, since table is dereferenced after the switch.
  std::map<std::string, ProcMacroDef>* table = nullptr;
  switch (def.kind) {
    case ProcMacroKind::Attribute: table = &attribute_macros; break;
    case ProcMacroKind::FunctionLike: table = &function_macros; break;
    case ProcMacroKind::Derive: table = &derive_macros; break;
  }
  // Copied first because def, which owns the name, is moved in the same call.
  std::string key = def.name;
  table->insert_or_assign(std::move(key), std::move(def));
}

// One counter serves all names: asking for x, y, x from a new registry gives x__0, y__1, x__2. The
// binding table keeps just the latest result per name, so x then maps to x__2.
std::string ProcMacroRegistry::generate_hygienic_id(const std::string& name) {
  const uint64_t n = hygiene_counter++;
  std::string hygienic = fmt::format("{}__{}", name, n);
  hygienic_bindings.insert_or_assign(name, HygienicBinding{name, hygienic, 0});
  return hygienic;
}

ProcMacroMetadata ProcMacroRegistry::create_metadata() { return ProcMacroMetadata{{"crate"}, {}, {}}; }

// Has no failing path of its own. Commas separate the arguments, and each index is passed on so
// that placeholders match argument positions.
support::Result<ProcMacroTokens> ProcMacroRegistry::ast_to_proc_macro_tokens(const Nodes& args) {
  ProcMacroTokens out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out.emplace_back(std::in_place_type<token::Punct>, ',');
    for (ProcMacroToken& t : argument_tokens(args[i], i)) out.push_back(std::move(t));
  }
  return out;
}

support::Result<Nodes> ProcMacroRegistry::invoke(const ProcMacroDef& def, ProcMacroTokens tokens,
                                                 std::optional<AstNode> input) const {
  ProcMacroContext context{std::move(tokens), create_metadata(), std::move(input), hygienic_bindings,
                           hygiene_counter};
  return def.function(context);
}

// A derive gets no tokens and works from a copy of the item alone.
support::Result<Nodes> ProcMacroRegistry::process_derive_macro(const std::string& name, const AstNode& input) const {
  auto found = derive_macros.find(name);
  if (found == derive_macros.end()) return fail(fmt::format("Unknown derive macro: {}", name));
  return invoke(found->second, {}, input);
}

// The macro gets tokens but no input item, so one that requires an item reports its own failure.
support::Result<Nodes> ProcMacroRegistry::process_function_macro(const std::string& name, const Nodes& args) const {
  auto found = function_macros.find(name);
  if (found == function_macros.end()) return fail(fmt::format("Unknown function-like procedural macro: {}", name));
  auto tokens = ast_to_proc_macro_tokens(args);
  if (!tokens) return fail(tokens.error());
  return invoke(found->second, std::move(tokens).value(), std::nullopt);
}

// The name is looked up before the arguments are read, so an unknown macro is reported even when
// its arguments are also invalid.
support::Result<Nodes> ProcMacroRegistry::process_attribute_macro(const std::string& name,
                                                                  const std::vector<std::string>& args,
                                                                  const AstNode& item) const {
  auto found = attribute_macros.find(name);
  if (found == attribute_macros.end()) return fail(fmt::format("Unknown attribute macro: {}", name));
  auto tokens = attribute_argument_tokens(args);
  if (!tokens) return fail(tokens.error());
  return invoke(found->second, std::move(tokens).value(), item);
}

}  // namespace kivo::frontend::proc_macro
