// Generic parameter lists, bounds and where clauses. The live forms build
// `GenericParam` records and where-clause pairs for the item rules; the text
// forms serve library callers.
#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/parser.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser::parser {

namespace {

std::string_view skip(std::string_view input) { return skip_blanks(input); }

// "const" ident ":" type
ParseResult<std::pair<std::string, std::string>> const_param(std::string_view input) {
  auto kw = literal_token(skip(input), "const");
  if (!kw.ok()) return kw.failure();
  auto name = parse_ident(skip(kw.rest()));
  if (!name.ok()) return name.failure();
  auto colon = tag(skip(name.rest()), ":");
  if (!colon.ok()) return colon.failure();
  auto ty = parse_type(skip(colon.rest()));
  if (!ty.ok()) return ty.failure();
  return success(skip(ty.rest()), std::make_pair(name.value(), ty.value()));
}

// ident [ trait_bounds ]; bounds that do not read leave the rest after the
// name and its blanks.
ParseResult<std::pair<std::string, std::vector<std::string>>> bounded_name(std::string_view input) {
  auto name = parse_ident(skip(input));
  if (!name.ok()) return name.failure();
  std::string_view after = skip(name.rest());
  auto bounds = parse_trait_bounds(after);
  if (bounds.ok()) return success(bounds.rest(), std::make_pair(name.value(), bounds.value()));
  if (!bounds.failure().recoverable()) return bounds.failure();
  return success(after, std::make_pair(name.value(), std::vector<std::string>{}));
}

// The comma list read inside "<" ... ">": a list, then one optional trailing
// comma; whatever is left of the bracketed text is dropped.
template <class Rule>
auto bracket_list(std::string_view text, std::string_view whole, Rule rule)
    -> ParseResult<std::vector<rule_value_t<Rule>>> {
  auto list = separated_list0(text, ",", rule);
  if (!list.ok()) {
    if (!list.failure().recoverable()) return widen_to(list.failure(), whole);
    return success(text, std::vector<rule_value_t<Rule>>{});
  }
  return list;
}

}  // namespace

ParseResult<std::string> parse_lifetime_param(std::string_view input) {
  auto quote = tag(input, "'");
  if (!quote.ok()) return quote.failure();
  auto name = parse_ident(quote.rest());
  if (!name.ok()) return name;
  return success(name.rest(), "'" + name.value());
}

ParseResult<std::vector<std::string>> parse_trait_bounds(std::string_view input) {
  auto colon = tag(skip(input), ":");
  if (!colon.ok()) return colon.failure();
  std::vector<std::string> bounds;
  // A callable bound reads as the function type it stands for. A lifetime
  // (`T: 'static`) or `?Sized` bound constrains nothing lowering looks at:
  // it is read and left out of the list, so the parameters after it stay.
  auto bound = [&bounds](std::string_view text) -> ParseResult<std::string> {
    if (auto lifetime = parse_lifetime_param(text); lifetime.ok()) return lifetime;
    if (starts_with(text, "?")) return parse_type_path(skip(text.substr(1)));
    auto callable = parse_callable_bound(text);
    auto read = callable.ok() ? callable : parse_type_path(text);
    if (read.ok()) bounds.push_back(read.value());
    return read;
  };
  auto first = bound(skip(colon.rest()));
  if (!first.ok()) return first.failure();
  std::string_view at = skip(first.rest());
  while (starts_with(at, "+")) {
    // A "+" promises another bound; without one the whole list is refused.
    auto next = bound(skip(at.substr(1)));
    if (!next.ok()) return next.failure();
    at = skip(next.rest());
  }
  return success(at, std::move(bounds));
}

ParseResult<ast::GenericParam> parse_generic_param_as_enum(std::string_view input) {
  using ast::GenericParam;
  auto as_const = [](std::string_view in) -> ParseResult<GenericParam> {
    auto r = const_param(in);
    if (!r.ok()) return r.failure();
    return success(r.rest(), GenericParam(GenericParam::Const{r.value().first, r.value().second}));
  };
  auto as_lifetime = [](std::string_view in) -> ParseResult<GenericParam> {
    auto r = parse_lifetime_param(in);
    if (!r.ok()) return r.failure();
    return success(r.rest(), GenericParam(GenericParam::Lifetime{r.value()}));
  };
  auto as_type = [](std::string_view in) -> ParseResult<GenericParam> {
    auto r = bounded_name(in);
    if (!r.ok()) return r.failure();
    return success(r.rest(), GenericParam(GenericParam::Type{r.value().first, r.value().second}));
  };
  return alt(input, as_const, as_lifetime, as_type);
}

ParseResult<std::string_view> take_generic_param_text(std::string_view input) {
  size_t depth = 1;
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '<') {
      ++depth;
    } else if (input[i] == '>' && (i == 0 || input[i - 1] != '-')) {
      // The ">" of a bound's "->" closes nothing.
      if (depth == 1) return success(input.substr(i), input.substr(0, i));
      --depth;
    }
  }
  note_end_seen(input);
  return error(input, ErrorKind::TakeUntil);
}

ParseResult<ast::Generics> parse_generic_params_as_enum(std::string_view input) {
  NestingGuard guard(input);
  if (!guard) return guard.failure();
  auto open = tag(skip(input), "<");
  if (!open.ok()) return open.failure();
  auto text = take_generic_param_text(skip(open.rest()));
  if (!text.ok()) return text.failure();
  std::string_view rest = skip(text.rest().substr(1));
  auto params = bracket_list(text.value(), input, parse_generic_param_as_enum);
  if (!params.ok()) return params.failure();
  return success(rest, std::move(params).value());
}

// where_predicate = ident { "::" ident } trait_bounds
// A bound on an associated type (`S::Val: Display`) names no parameter of
// the item: it is kept under its path and constrains nothing here.
ParseResult<std::pair<std::string, std::vector<std::string>>> parse_where_predicate(
    std::string_view input) {
  auto name = parse_ident(input);
  if (!name.ok()) return name.failure();
  std::string bounded = name.value();
  std::string_view rest = name.rest();
  while (starts_with(skip(rest), "::")) {
    auto part = parse_ident(skip(skip(rest).substr(2)));
    if (!part.ok()) break;
    bounded += "::" + part.value();
    rest = part.rest();
  }
  auto bounds = parse_trait_bounds(rest);
  if (!bounds.ok()) return bounds.failure();
  return success(bounds.rest(), std::make_pair(std::move(bounded), std::move(bounds).value()));
}

ParseResult<ast::WhereClauses> parse_where_clause(std::string_view input) {
  auto kw = literal_token(skip(input), "where");
  if (!kw.ok()) return kw.failure();
  auto list = separated_list0(skip(kw.rest()), ",", parse_where_predicate);
  if (!list.ok()) return list.failure();
  std::string_view rest = list.rest();
  if (std::string_view at = skip(rest); starts_with(at, ",")) rest = skip(at.substr(1));
  return success(rest, std::move(list).value());
}

ParseResult<std::pair<std::vector<std::string>, std::vector<std::string>>> parse_generic_params(
    std::string_view input) {
  auto open = tag(skip(input), "<");
  if (!open.ok()) return open.failure();
  // Each element is marked: true for a lifetime.
  auto element = [](std::string_view in) -> ParseResult<std::pair<bool, std::string>> {
    auto lt = parse_lifetime_param(in);
    if (lt.ok()) return success(lt.rest(), std::make_pair(true, lt.value()));
    if (!lt.failure().recoverable()) return lt.failure();
    auto other = parse_generic_param_as_string(in);
    if (!other.ok()) return other.failure();
    return success(other.rest(), std::make_pair(false, other.value()));
  };
  auto list = separated_list0(skip(open.rest()), ",", element);
  if (!list.ok()) return list.failure();
  std::string_view at = skip(list.rest());
  if (starts_with(at, ",")) at = skip(at.substr(1));
  auto close = tag(at, ">");
  if (!close.ok()) return close.failure();
  std::pair<std::vector<std::string>, std::vector<std::string>> split;
  for (auto& [is_lifetime, text] : list.value()) {
    (is_lifetime ? split.first : split.second).push_back(std::move(text));
  }
  return success(skip(close.rest()), std::move(split));
}

ParseResult<std::string> parse_generic_param_as_string(std::string_view input) {
  auto c = const_param(input);
  if (c.ok()) return success(c.rest(), "const " + c.value().first + ": " + c.value().second);
  if (!c.failure().recoverable()) return c.failure();
  auto t = bounded_name(input);
  if (!t.ok()) return t.failure();
  if (t.value().second.empty()) return success(t.rest(), t.value().first);
  return success(t.rest(), t.value().first + ": " + support::join(t.value().second, " + "));
}

ParseResult<std::string> parse_generic_arg_text(std::string_view input) { return parse_type(input); }

}  // namespace kivo::frontend::parser::parser
