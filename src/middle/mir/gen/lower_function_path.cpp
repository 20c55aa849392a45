// Paths named as function values: `.map(String::from)`, `.fold(0, i32::max)`,
// `.filter(char::is_alphanumeric)`, `.map(Shape::Circle)`, `.map(Some)` and
// a generic function of the program. Each becomes a closure whose code is
// the call the path names, so a call through it lowers as the written call
// would; its parameters take the types of what it is called with.
#include <array>
#include <memory>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/path_calls.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

struct PathFunction {
  std::string_view path;
  size_t arity;
};

// Functions and constructors of the standard library, by their whole path,
// beside those the table of built-in path calls offers as values
// (`String::from`, `std::cmp::max`...).
constexpr auto kFreeFunctions = std::to_array<PathFunction>({
    {"Some", 1},       {"Option::Some", 1}, {"Ok", 1},      {"Err", 1},
    {"Result::Ok", 1}, {"Result::Err", 1},  {"Rc::new", 1}, {"max", 2},
    {"min", 2},        {"drop", 1},         {"std::mem::drop", 1},
});

// Methods of the standard types named as `Type::method`: the first argument
// is the receiver.
constexpr auto kMethods = std::to_array<PathFunction>({
    {"abs", 1},
    {"to_string", 1},
    {"to_owned", 1},
    {"clone", 1},
    {"len", 1},
    {"is_empty", 1},
    {"as_str", 1},
    {"trim", 1},
    {"trim_start", 1},
    {"trim_end", 1},
    {"to_uppercase", 1},
    {"to_lowercase", 1},
    {"to_ascii_uppercase", 1},
    {"to_ascii_lowercase", 1},
    {"is_alphabetic", 1},
    {"is_numeric", 1},
    {"is_alphanumeric", 1},
    {"is_whitespace", 1},
    {"is_uppercase", 1},
    {"is_lowercase", 1},
    {"is_control", 1},
    {"is_ascii", 1},
    {"is_ascii_digit", 1},
    {"is_ascii_alphabetic", 1},
    {"is_ascii_alphanumeric", 1},
    {"is_ascii_punctuation", 1},
    {"is_ascii_whitespace", 1},
    {"is_ascii_uppercase", 1},
    {"is_ascii_lowercase", 1},
    {"is_ascii_hexdigit", 1},
    {"len_utf8", 1},
    {"sqrt", 1},
    {"cbrt", 1},
    {"floor", 1},
    {"ceil", 1},
    {"round", 1},
    {"trunc", 1},
    {"fract", 1},
    {"signum", 1},
    {"exp", 1},
    {"ln", 1},
    {"log10", 1},
    {"log2", 1},
    {"sin", 1},
    {"cos", 1},
    {"tan", 1},
    {"recip", 1},
    {"to_degrees", 1},
    {"to_radians", 1},
    {"is_nan", 1},
    {"is_finite", 1},
    {"is_positive", 1},
    {"is_negative", 1},
    {"is_sign_negative", 1},
    {"count_ones", 1},
    {"leading_zeros", 1},
    {"trailing_zeros", 1},
    {"unwrap", 1},
    {"unwrap_or_default", 1},
    {"is_some", 1},
    {"is_none", 1},
    {"is_ok", 1},
    {"is_err", 1},
    {"ok", 1},
    {"err", 1},
    {"max", 2},
    {"min", 2},
    {"pow", 2},
    {"powi", 2},
    {"powf", 2},
    {"atan2", 2},
    {"hypot", 2},
    {"abs_diff", 2},
    {"rem_euclid", 2},
    {"div_euclid", 2},
    {"wrapping_add", 2},
    {"wrapping_sub", 2},
    {"wrapping_mul", 2},
    {"saturating_add", 2},
    {"saturating_sub", 2},
    {"saturating_mul", 2},
    {"checked_add", 2},
    {"checked_sub", 2},
    {"checked_mul", 2},
    {"checked_div", 2},
    {"cmp", 2},
    {"partial_cmp", 2},
    {"total_cmp", 2},
    {"eq", 2},
    {"ne", 2},
    {"contains", 2},
    {"starts_with", 2},
    {"ends_with", 2},
    {"unwrap_or", 2},
    {"to_digit", 2},
    {"is_digit", 2},
    {"clamp", 3},
    {"mul_add", 3},
});

// The standard types whose methods a path may name, and whether a receiver
// of that type is a number, `char` or `bool` (typed as written) rather than
// a value whose type the call gives.
struct StandardType {
  std::string_view name;
  bool scalar;
};
constexpr auto kStandardTypes = std::to_array<StandardType>({
    {"i8", true},     {"i16", true},   {"i32", true},   {"i64", true},       {"isize", true},      {"u8", true},
    {"u16", true},    {"u32", true},   {"u64", true},   {"usize", true},     {"f32", true},        {"f64", true},
    {"char", true},   {"bool", true},  {"str", false},  {"String", false},   {"Option", false},    {"Result", false},
    {"Vec", false},   {"ToString", false}, {"Clone", false}, {"Ord", false}, {"PartialOrd", false}, {"PartialEq", false},
});

template <size_t N>
std::optional<size_t> arity_in(const std::array<PathFunction, N>& table, std::string_view path) {
  for (const PathFunction& f : table)
    if (f.path == path) return f.arity;
  return std::nullopt;
}

std::vector<std::string> path_segments(std::string_view path) {
  std::vector<std::string> out;
  for (size_t at = 0;;) {
    const size_t next = path.find("::", at);
    out.emplace_back(path.substr(at, next - at));
    if (next == std::string_view::npos) return out;
    at = next + 2;
  }
}

// `path(a0, ..)`, as the parser reads a call written so.
ast::AstNode call_of_path(std::string_view path, ast::Nodes args) {
  std::vector<std::string> segments = path_segments(path);
  if (segments.size() == 1) return ast::AstNode(ast::Call{std::nullopt, segments.front(), std::move(args), {}, false});
  std::string last = std::move(segments.back());
  segments.pop_back();
  return ast::AstNode(ast::PathCall{std::move(segments), std::move(last), std::move(args), {}});
}

}  // namespace

uint32_t MirGen::lower_path_closure(const std::vector<std::string>& params, ast::AstNode body) {
  auto made = std::make_shared<ast::Closure>();
  made->params = params;
  made->body = std::move(body);
  ClosureRecord record;
  record.node = std::move(made);
  return lower_closure_record(std::move(record), nullptr);
}

std::optional<uint32_t> MirGen::lower_function_path(const std::string& path) {
  auto argument_names = [](size_t n) {
    std::vector<std::string> names;
    ast::Nodes reads;
    for (size_t k = 0; k < n; ++k) {
      names.push_back(fmt::format("__arg{}", k));
      reads.push_back(ast::AstNode(ast::Var{names.back()}));
    }
    return std::pair{std::move(names), std::move(reads)};
  };
  // `Shape::Circle`: the variant made of the values given, typed as declared.
  if (auto variant = variant_named(path, nullptr); variant && !variant->field_types().empty() &&
                                                   variant->field_names()->empty()) {
    auto [names, reads] = argument_names(variant->field_types().size());
    // A generic enum's fields are typed by the values given.
    if (variant->def->generics.empty())
      for (size_t k = 0; k < names.size(); ++k) names[k] += ": " + variant->field_types()[k];
    return lower_path_closure(names, call_of_path(path, std::move(reads)));
  }
  // A generic function of the program: each call through the value runs
  // the instance its arguments choose.
  if (const ast::FuncDef* def = declarations_ ? declarations_->definition_of(path) : nullptr;
      def && !def->generics.empty()) {
    auto [names, reads] = argument_names(def->params.size());
    return lower_path_closure(names, call_of_path(path, std::move(reads)));
  }
  if (program_defines(path)) return std::nullopt;
  std::optional<size_t> arity = built_in_value_arity(path);
  if (!arity) arity = arity_in(kFreeFunctions, path);
  if (arity) {
    auto [names, reads] = argument_names(*arity);
    return lower_path_closure(names, call_of_path(path, std::move(reads)));
  }
  const size_t split = path.rfind("::");
  if (split == std::string::npos) return std::nullopt;
  const std::string_view owner = std::string_view(path).substr(0, split);
  const std::string method = path.substr(split + 2);
  const auto* type = std::find_if(kStandardTypes.begin(), kStandardTypes.end(),
                                  [&](const StandardType& t) { return t.name == owner; });
  const std::optional<size_t> method_arity = arity_in(kMethods, method);
  if (type == kStandardTypes.end() || !method_arity) return std::nullopt;
  auto [names, reads] = argument_names(*method_arity);
  if (type->scalar) names.front() += fmt::format(": {}", type->name);
  ast::AstNode receiver = std::move(reads.front());
  reads.erase(reads.begin());
  return lower_path_closure(names, ast::AstNode(ast::Call{ast::NodeBox(std::move(receiver)), method, std::move(reads),
                                                          {}, false}));
}

}  // namespace kivo::middle::mir::gen
