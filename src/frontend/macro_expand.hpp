// Macro expansion of one call, the reader of `macro_rules!` texts, and the
// attributes that generate items.
//
// The expander turns one macro call into the nodes that replace it: the
// built-ins (`vec` and the formatting macros) first, then the user macros
// registered with it. A user macro's matched rule is rendered
// back to source text with a placeholder word per pattern variable, parsed
// as a block body, and each placeholder then replaced by a copy of the
// argument it stands for, so an argument keeps its own grouping: with
// `$x * $x`, `sq!(1 + 2)` is (1 + 2) * (1 + 2). Expansion never changes the
// expander and files no diagnostics; every failure is a message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "support/format_spec.hpp"
#include "support/result.hpp"

namespace kivo::frontend::macro_expand {

struct MacroToken;
using MacroTokens = std::vector<MacroToken>;

namespace token {
// A run of word characters; "$name" or "$name:kind" is a pattern variable.
struct Ident {
  std::string text;
};
// Expands to a string literal holding `text`; the reader never makes one.
struct Literal {
  std::string text;
};
// Any other single character, white space included.
struct Punct {
  char32_t ch = 0;
};
// A bracketed stretch; `delimiter` is the opening bracket.
struct Group {
  char32_t delimiter = '(';
  MacroTokens tokens;
};
// "$( tokens ) [separator] [* | + | ?]": the arguments it may collect are
// bounded by `min` and `max` where present.
struct Repetition {
  MacroTokens tokens;
  std::optional<char32_t> separator;
  std::optional<uint64_t> min;
  std::optional<uint64_t> max;
};
}  // namespace token

struct MacroToken : std::variant<token::Ident, token::Literal, token::Punct, token::Group, token::Repetition> {
  using variant::variant;
  using Ident = token::Ident;
  using Literal = token::Literal;
  using Punct = token::Punct;
  using Group = token::Group;
  using Repetition = token::Repetition;

  template <class T> const T* get_if() const { return std::get_if<T>(static_cast<const variant*>(this)); }
};

bool operator==(const MacroToken& a, const MacroToken& b);
// `Ident("$x")`, `Punct(' ')`, `Group('(', [...])`, `Repetition([...], ',', 0, -)`.
std::string debug_text(const MacroToken& token);
std::string debug_text(const MacroTokens& tokens);

// One rule: what stood between its parentheses and between its braces.
struct MacroPattern {
  MacroTokens pattern;
  MacroTokens expansion;
};

struct DeclarativeMacro {
  std::string name;  // as written after "macro_rules!"
  std::vector<MacroPattern> rules;
};

// Pattern variable name -> the argument nodes it matched (one for a plain
// variable, every collected one for a variable inside a repetition; the
// repetition's own list is also bound as "repetition").
using Bindings = std::map<std::string, ast::Nodes>;

// Rendered expansions are parsed again and their results walked again; a
// macro that keeps producing calls stops at this depth.
inline constexpr int kMaxExpansionDepth = 64;

class MacroExpander {
 public:
  static MacroExpander default_() { return {}; }

  // Files `macro` under `name` (the defining item's name), replacing any
  // earlier one.
  void register_declarative_macro(std::string name, DeclarativeMacro macro);

  // The nodes that replace the call `name!(args)`.
  support::Result<ast::Nodes> expand_macro_call(std::string_view name, const ast::Nodes& args) const;

  // `assert_eq!(a, b)`: a block that evaluates both once and panics with
  // both values when they differ.
  static support::Result<ast::Nodes> expand_assert_eq(const ast::Nodes& args);

  // A matched rule's expansion with its variables bound; `macro_name` names
  // the macro in failure messages.
  static support::Result<ast::Nodes> expand_with_bindings(std::string_view macro_name, const MacroTokens& expansion,
                                                          const Bindings& bindings);

  std::map<std::string, DeclarativeMacro> macros;
};

// ---- reading macro_rules! texts (macro_reader.cpp) -------------------------

// Unicode scalar values of a text, read one at a time with look-ahead. Bytes
// that are not UTF-8 read as U+FFFD.
class MacroCursor {
 public:
  explicit MacroCursor(std::string_view text);
  // The character `ahead` places on, without taking it; none past the end.
  std::optional<char32_t> peek(size_t ahead = 0) const;
  std::optional<char32_t> take();
  bool at_end() const { return pos_ >= chars_.size(); }

  size_t depth = 0;  // open groups and repetitions

 private:
  std::u32string chars_;
  size_t pos_ = 0;
};

// Groups and repetitions a definition may nest; deeper ones fail.
inline constexpr size_t kMaxMacroNesting = 1000;

// macro_rules = "macro_rules!" name "{" { "(" tokens ")" "=>" "{" tokens "}" [";"] } "}"
support::Result<DeclarativeMacro> parse_macro_rules(std::string_view text);
// tokens = { word | "$" word [":" word] | "$(" tokens ")" [sep] ["*"|"+"|"?"] | group | char }
// read up to `closing` (taken) or an unmatched closing bracket (left).
support::Status parse_macro_tokens(MacroCursor& cursor, MacroTokens& out, char32_t closing);

// ---- attributes (macro_attributes.cpp) -------------------------------------

// The items that `attrs` of `item` generate, in attribute order (the item
// itself not among them). Unknown attributes file WW5001 and are passed over.
support::Result<ast::Nodes> process_attributes(const ast::Strings& attrs, const ast::AstNode& item);
// The error code of an expansion failure: E3002 for a derive this compiler
// does not support, E3001 for every other.
std::string_view expansion_error_code(std::string_view message);
// The `#[test]` copy of a function: "test_{name}", no trailing value.
support::Result<ast::AstNode> create_test_function(const ast::AstNode& item);
// Whether `item` is a function marked `#[test]`, which a program's own build
// leaves out (with its copy), as rustc does outside a test build.
bool is_test_function(const ast::AstNode& item);

// ---- formatting macros (macro_format.cpp) ----------------------------------

// Lowering built-ins the formatting macros call, since only lowering knows
// a value's type: the first prints its one argument by type (integers in
// decimal, `bool` as true/false, `char` as the character, `str` as its
// text), the second gives that text as a new `str`.
inline constexpr std::string_view kPrintByType = "__print_by_type";
// `vec![value; count]` is `__vec_repeat(value, count)`: a vector of `count`
// elements, a collection literal built afresh for each.
inline constexpr std::string_view kVectorRepeat = "__vec_repeat";
inline constexpr std::string_view kTextByType = "__text_by_type";
// `write!(f, ..)` is `__write_text(f, text)`: `text` appended to what the
// formatter `f` (a `fmt::Formatter` or a `String` variable) holds, `Ok(())`.
inline constexpr std::string_view kWriteText = "__write_text";

// The body of the `fmt` a `#[derive(Debug)]` gives a type:
// `__derived_debug(value, f)` writes `value` part by part into `f`.
inline constexpr std::string_view kDerivedDebug = "__derived_debug";
// `eprint!(..)` and `eprintln!(..)` are `__eprint_text(text)`: the
// formatted text written to standard error.
inline constexpr std::string_view kEprintText = "__eprint_text";

// A stretch of literal text, or a hole (`value` set) with its placeholder's
// options. Straight from the format text, a value or count is `Ignore` (the
// next argument), `Lit{n}` (argument n) or `Var{name}` (a named argument,
// else the variable of that name); once the call's arguments are read, it
// is the expression to show.
struct FormatPiece {
  std::string text;
  std::optional<ast::AstNode> value;
  support::FormatSpec spec;
  // A width or precision taken from an argument (`{:1$}`, `{:w$}`, `{:.*}`);
  // the spec's own count is unused then.
  std::optional<ast::AstNode> width;
  std::optional<ast::AstNode> precision;
};

// "{}" and "{ARG:OPTIONS}" are holes, "{{" and "}}" braces. ARG is empty,
// a position or a name; options are
// `[[fill]align][+|-][#][0][width][.precision][?|x|X|o|b|e|E]`, a count
// being a number, `N$`, `name$` or (precision only) `*`. Anything else
// fails with the rest of a message ("has an unsupported placeholder
// `{:y}`"). With options, the lowering built-ins take three more
// arguments: the packed spec's flags, width and precision.
support::Result<std::vector<FormatPiece>> parse_format_text(std::string_view text);

// `print!`, `println!`, `format!`, `write!`, `writeln!`, `panic!`, `assert!`
// and `assert_eq!`;
// nothing for any other name.
std::optional<support::Result<ast::Nodes>> expand_formatting_macro(std::string_view name, const ast::Nodes& args);


}  // namespace kivo::frontend::macro_expand
