// The type check the driver asks for, and the legacy syntax-directed checker.
// Needs: every item registered (signatures, constants) before `typecheck`.
// Gives: one boolean; every finding is a diagnostic in the thread's reporter,
// nothing is printed. The findings that made the answer false are also kept
// as one line each (`typecheck_findings`) for the driver to show. Order: move check (answer unused), constraint check,
// the legacy checker when inference failed without a mismatch, then the
// identity lint when all passed.
#include <fmt/format.h>

#include <cctype>
#include <mutex>

#include "diagnostics/reporter.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/passes/identity_verification.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/unified_typecheck.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::middle::resolver {

using types::TypeTag;

namespace {

// Only files the diagnostic. The caller turns its own answer to false: `check_node` does so after
// E2007 but not after E2006.
void report(std::string_view code, std::string message) {
  diagnostics::emit(error_codes::diagnostic_from_code(code, std::move(message)));
}

Type type_of(TypeTag tag) { return Type::from_tag(tag); }

// Judges by tag alone, so a caller that needs the element or the lanes still has to test what
// `as<Type::Vector>()` returns.
bool is_vector(const Type& t) { return t.is(TypeTag::V4I64) || t.is(TypeTag::Vector); }

// One mismatch among the errors is enough to fail the check. Errors of other kinds alone hand the
// decision to the legacy checker.
bool has_mismatch(const std::vector<types::UnifyError>& errors) {
  for (const types::UnifyError& error : errors)
    if (std::holds_alternative<types::UnifyError::Mismatch>(error.v)) return true;
  return false;
}

// The name a reader finds the item by; "" for items without one.
std::string item_name(const ast::AstNode& item) {
  // An impl block has no name of its own and goes by the text of its type.
  if (const auto* def = item.get_if<ast::FuncDef>()) return def->name;
  if (const auto* block = item.get_if<ast::ImplBlock>()) return block->ty;
  if (const auto* def = item.get_if<ast::ConstDef>()) return def->name;
  if (const auto* def = item.get_if<ast::StructDef>()) return def->name;
  if (const auto* def = item.get_if<ast::EnumDef>()) return def->name;
  return "";
}

// A type variable's number ("T12") means nothing to a reader: it shows as "_".
std::string without_variable_numbers(std::string_view text) {
  // Replaces a `T` followed by digits only where it stands as a whole word: "Vec<T12>" becomes
  // "Vec<_>", while "MyT1", "T12x" and a bare "T" stay as they are.
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    // The casts to unsigned char matter: the `<cctype>` functions are undefined for negative
    // values, which bytes of non-ASCII text can be.
    const bool starts_word = k == 0 || !(std::isalnum(static_cast<unsigned char>(text[k - 1])) || text[k - 1] == '_');
    size_t end = k + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    const bool ends_word = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_');
    if (text[k] == 'T' && starts_word && end > k + 1 && ends_word) {
      out += '_';
      // Stops on the last digit because the loop's own increment moves past it. For "T12" at the
      // start, `end` is 3, `k` becomes 2, and the scan goes on at 3.
      k = end - 1;
      continue;
    }
    out += text[k];
  }
  return out;
}

// Only the message is cleaned, so an item that is itself called `T1` keeps its name: "main" and
// "got T3" give "in `main`: got _".
std::string finding(std::string_view where, std::string_view what) {
  if (where.empty()) return without_variable_numbers(what);
  return fmt::format("in `{}`: {}", where, without_variable_numbers(what));
}

// Taken as a mark before a check. `errors_filed_since` then reads from that position, which works
// as long as diagnostics are only appended in between.
size_t filed_count() {
  return diagnostics::TL_REPORTER.with([](diagnostics::DiagnosticReporter& r) { return r.diagnostics.size(); });
}

// The messages of the errors filed after the first `mark` diagnostics.
std::vector<std::string> errors_filed_since(size_t mark) {
  return diagnostics::TL_REPORTER.with([mark](diagnostics::DiagnosticReporter& r) {
    std::vector<std::string> messages;
    for (size_t k = mark; k < r.diagnostics.size(); ++k) {
      // Warnings filed after the mark are passed over.
      if (r.diagnostics[k].severity >= diagnostics::Severity::Error) messages.push_back(r.diagnostics[k].message);
    }
    return messages;
  });
}

// Gives 0 when the size is not a literal. The number is used in the message text only and decides
// nothing.
uint64_t lane_count(const types::ArraySize& size) {
  const auto* literal = std::get_if<types::ArraySize::Literal>(&size.v);
  return literal ? literal->count : 0;
}

}  // namespace

// Runs its stages from the least to the most dependent and leaves at the first one that decides
// for failure, so the identity lint sees only items that passed typing. Findings are rebuilt on
// each call, and `failed` adds those of the move check last.
bool Resolver::typecheck(const ast::Nodes& items) {
  typecheck_findings_.clear();
  // The move checker's findings (unknown or moved names) do not decide the
  // answer; they are shown beside the findings that do.
  std::vector<std::string> move_findings;
  for (const ast::AstNode& item : items) {
    // The lock covers one item's move check and the reading of its messages, and is released
    // before the next item and before inference starts.
    std::lock_guard<std::mutex> exclusive(borrow_checker.lock);
    // Marking anew for each item is what ties the messages to that item's name.
    const size_t mark = filed_count();
    (void)borrow_checker.value.check(item, *this);
    for (std::string& message : errors_filed_since(mark)) move_findings.push_back(finding(item_name(item), message));
  }
  // Every failing exit goes through here, after its own findings are stored, so the move findings
  // follow the ones that decided the answer.
  auto failed = [&] {
    typecheck_findings_.insert(typecheck_findings_.end(), move_findings.begin(), move_findings.end());
    return false;
  };

  std::vector<std::string> error_items;
  std::vector<std::pair<std::string, std::string>> certain;
  // `error_items` runs parallel to the returned errors and names the item of each. `certain` holds
  // pairs of item name and text, and fails the check even when inference itself succeeded.
  auto inferred = typecheck_new(items, &error_items, &certain);
  // `error()` may be read only when no value is held, so `!inferred` has to be tested first.
  const bool mismatched = !inferred && has_mismatch(inferred.error());
  if (mismatched || !certain.empty()) {
    report("E2001", "Type checking failed");
    for (const auto& [where, text] : certain) {
      report("E2001", fmt::format("  Type error: {}", text));
      typecheck_findings_.push_back(finding(where, text));
    }
    // Stays empty when only `certain` brought us here: inference may then have succeeded and hold
    // no errors, or have failed without a mismatch, and those errors are not shown.
    const std::vector<types::UnifyError> errors = mismatched ? inferred.error() : std::vector<types::UnifyError>{};
    for (size_t k = 0; k < errors.size(); ++k) {
      report("E2001", fmt::format("  Type error: {}", errors[k].display_name()));
      // The name list may be shorter than the error list. The missing name is then "", which makes
      // `finding` leave out the "in" part. Binding the result to a const reference keeps the
      // temporary string alive.
      const std::string& where = k < error_items.size() ? error_items[k] : std::string();
      typecheck_findings_.push_back(finding(where, errors[k].display_name()));
    }
    return failed();
  }
  // Reached only with no mismatch and nothing certain: inference gave up for another reason, so
  // the legacy checker's answer counts.
  if (!inferred) {
    diagnostics::emit(diagnostics::Diagnostic::warning("W0003", "Using fallback type checking"));
    bool passed = true;
    for (const ast::AstNode& item : items) {
      const size_t mark = filed_count();
      // Errors of a passing item, such as an unknown function name, stay in the reporter and are
      // not kept as findings.
      if (check_node(item)) continue;
      passed = false;
      for (std::string& message : errors_filed_since(mark))
        typecheck_findings_.push_back(finding(item_name(item), message));
    }
    if (!passed) return failed();
  }

  bool answer = true;
  // A failing item does not end the loop, so each item gets its identity check. Texts returned
  // with success become warnings and leave the answer alone.
  for (const ast::AstNode& item : items) {
    auto findings = passes::identity_verification::verify_identities(item);
    if (!findings) {
      report("E2033", "Identity verification failed");
      for (const std::string& text : findings.error()) {
        report("E2033", fmt::format("  Identity error: {}", text));
        typecheck_findings_.push_back(finding(item_name(item), text));
      }
      answer = false;
      continue;
    }
    for (const std::string& text : *findings)
      diagnostics::emit(diagnostics::Diagnostic::warning("W0003", fmt::format("Identity warning: {}", text)));
  }
  return answer ? true : failed();
}

// ---- legacy checker ----

namespace {

// The legacy checker's own typing is a guess for most expressions; it only
// judges types it is sure of: literals, comparisons and the results of
// calls of declared functions, and only when they are plain scalars.
bool is_plain(const Type& t) {
  // Types outside this list, such as arrays or named types, are not judged: `sure_fit` accepts
  // them wherever they are expected.
  switch (t.tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64: case TypeTag::U8:
    case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize: case TypeTag::F32:
    case TypeTag::F64: case TypeTag::Bool: case TypeTag::Char: case TypeTag::Str: case TypeTag::V4I64:
    case TypeTag::Vector:
      return true;
    default:
      return false;
  }
}

// `Bool` and `Char` are left out, so an integer literal does not fit where one of them is
// expected.
bool is_integer_tag(const Type& t) {
  switch (t.tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64: case TypeTag::U8:
    case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize:
      return true;
    default:
      return false;
  }
}

// Whether a value of the sure type `actual`, computed by `expr`, fits where
// `expected` is wanted: a literal takes the integer or float type its place
// declares.
bool sure_fit(const ast::AstNode& expr, const Type& actual, const Type& expected) {
  // The order settles the easy cases first. A literal `5` (sure type I64) then fits an expected U8
  // but not F64, and a call that returns I64 does not fit U8, since only literals adapt.
  if (!is_plain(expected) || actual == expected) return true;
  if (expr.is<ast::Lit>() && is_integer_tag(expected)) return true;
  if (expr.is<ast::FloatLit>() && (expected.is(TypeTag::F32) || expected.is(TypeTag::F64))) return true;
  return false;
}

// Checks every node of the list, all of them even after a failure.
template <class Check>
bool check_all(const ast::Nodes& nodes, Check&& check) {
  bool passed = true;
  // `check(node)` stands left of `&&` on purpose: with the operands swapped, the first failure
  // would stop later nodes from being checked and reported. An empty list passes.
  for (const ast::AstNode& node : nodes) passed = check(node) && passed;
  return passed;
}

}  // namespace

// Walks the tree and answers false if any visited node fails, going on after a failure so that one
// run reports as much as it can. Each level of the recursion goes through `with_stack_headroom`,
// because nesting depth is set by the source program. A kind without a branch passes, and its
// children are not visited.
bool Resolver::check_node(const ast::AstNode& node) const {
  return support::with_stack_headroom([&]() -> bool {
    auto check = [this](const ast::AstNode& n) { return check_node(n); };
    if (const auto* def = node.get_if<ast::FuncDef>()) return check_all(def->body, check);
    if (const auto* call = node.get_if<ast::Call>()) {
      bool passed = true;
      if (const Signature* sig = signatures.find(call->method)) {
        // Equal counts are the precondition for indexing `sig->params[k]` below. With unequal
        // counts only E2007 is filed, and the argument types are not compared.
        if (sig->params.size() == call->args.size()) {
          for (size_t k = 0; k < call->args.size(); ++k) {
            std::optional<Type> sure = sure_type(call->args[k]);
            // An argument without a sure type, such as a variable, is neither compared nor
            // reported.
            if (!sure) continue;
            const Type& actual = *sure;
            const Type& expected = sig->params[k].second;
            if (sure_fit(call->args[k], actual, expected)) continue;
            report("E2008", fmt::format("Argument {} to {} has type {}, expected {}", k + 1, call->method,
                                        actual.display_name(), expected.display_name()));
            passed = false;
          }
        } else {
          report("E2007",
                 fmt::format("{} expects {} arguments, got {}", call->method, sig->params.size(), call->args.size()));
          passed = false;
        }
      } else if (call->method.find("::") == std::string::npos && call->method.find('<') == std::string::npos) {
        // Unknown plain names are reported but do not fail: the table does
        // not hold every callable the lowering knows.
        report("E2006", fmt::format("Unknown function {}", call->method));
      }
      // The arguments are walked even when the call itself failed, so nested calls get their own
      // reports.
      return check_all(call->args, check) && passed;
    }
    if (const auto* bin = node.get_if<ast::BinaryOp>()) {
      // The node's own operands are judged before its children, so an outer mismatch is reported
      // ahead of the inner ones.
      bool passed = check_binary_operands(*bin);
      passed = check_node(*bin->left) && passed;
      return check_node(*bin->right) && passed;
    }
    if (const auto* let = node.get_if<ast::Let>()) {
      bool passed = true;
      if (std::optional<Type> sure = let->ty ? sure_type(*let->expr) : std::nullopt) {
        const Type declared = string_to_type(*let->ty);
        passed = !is_plain(declared) || types_compatible(*sure, declared);
      }
      return check_node(*let->expr) && passed;
    }
    if (const auto* while_ = node.get_if<ast::While>()) {
      bool passed = true;
      // Only a sure type can fail here: `while 1` is reported as I64, while a condition that is a
      // plain variable passes.
      if (std::optional<Type> cond = sure_type(*while_->cond); cond && !cond->is(TypeTag::Bool)) {
        report("E2019", fmt::format("While condition must be bool, got {}", cond->display_name()));
        passed = false;
      }
      passed = check_node(*while_->cond) && passed;
      return check_all(while_->body, check) && passed;
    }
    if (const auto* if_ = node.get_if<ast::If>()) {
      bool passed = check_node(*if_->cond);
      passed = check_all(if_->then, check) && passed;
      return check_all(if_->else_, check) && passed;
    }
    if (const auto* sub = node.get_if<ast::Subscript>()) {
      bool passed = check_node(*sub->base);
      return check_node(*sub->index) && passed;
    }
    if (const auto* ret = node.get_if<ast::Return>()) return check_node(*ret->value);
    if (const auto* stmt = node.get_if<ast::ExprStmt>()) return check_node(*stmt->expr);
    return true;
  });
}

// Gives a type only where the syntax or a signature settles it. Callers treat nullopt as "do not
// judge", so a new case here makes the checker stricter everywhere.
std::optional<Type> Resolver::sure_type(const ast::AstNode& expr) const {
  if (expr.is<ast::Lit>()) return type_of(TypeTag::I64);
  if (expr.is<ast::FloatLit>()) return type_of(TypeTag::F64);
  if (expr.is<ast::StringLit>()) return type_of(TypeTag::Str);
  if (expr.is<ast::Bool>()) return type_of(TypeTag::Bool);
  if (const auto* bin = expr.get_if<ast::BinaryOp>()) {
    static const char* const kBoolOps[] = {"<", ">", "==", "!=", "<=", ">=", "&&", "||"};
    for (const char* op : kBoolOps)
      if (bin->op == op) return type_of(TypeTag::Bool);
    // Arithmetic stays unsure even between literals: `1 + 2` has no sure type, while `1 < 2` is
    // Bool.
    return std::nullopt;
  }
  // A call with a receiver stays unsure, as does one whose declared result is not plain.
  if (const auto* call = expr.get_if<ast::Call>(); call && !call->receiver) {
    if (const Signature* sig = signatures.find(call->method); sig && is_plain(sig->ret)) return sig->ret;
  }
  return std::nullopt;
}

// Looks at this one operator only; `check_node` visits the operands themselves.
bool Resolver::check_binary_operands(const ast::BinaryOp& bin) const {
  const std::optional<Type> sure_left = sure_type(*bin.left);
  const std::optional<Type> sure_right = sure_type(*bin.right);
  if (bin.op == "&&" || bin.op == "||") {
    bool passed = true;
    // An operand of unknown type is taken as Bool, which lets it pass. `1 && x` therefore reports
    // the left side only.
    const Type left = sure_left.value_or(type_of(TypeTag::Bool));
    const Type right = sure_right.value_or(type_of(TypeTag::Bool));
    if (!left.is(TypeTag::Bool)) {
      report("E2019", fmt::format("Left operand of '{}' must be bool, got {}", bin.op, left.display_name()));
      passed = false;
    }
    if (!right.is(TypeTag::Bool)) {
      report("E2019", fmt::format("Right operand of '{}' must be bool, got {}", bin.op, right.display_name()));
      passed = false;
    }
    return passed;
  }
  // From here on both types are needed, so one unsure side ends the check in favour of the
  // program.
  if (!sure_left || !sure_right) return true;
  const Type& left = *sure_left;
  const Type& right = *sure_right;
  if (left == right) return true;
  // A literal takes the type of the other side.
  if (sure_fit(*bin.left, left, right) || sure_fit(*bin.right, right, left)) return true;
  if (is_vector(left) && is_vector(right)) {
    const auto* lv = left.as<Type::Vector>();
    const auto* rv = right.as<Type::Vector>();
    // A vector tag without element and lane details gives nothing to compare, so it passes.
    if (!lv || !rv) return true;
    if (!(*lv->element == *rv->element)) {
      report("E2024", fmt::format("SIMD vector element type mismatch in '{}': {} vs {}", bin.op,
                                  lv->element->display_name(), rv->element->display_name()));
      return false;
    }
    // Equal types have already returned and the elements agree here, so the message names the lane
    // counts.
    report("E2024", fmt::format("SIMD vector size mismatch in '{}': {} vs {}", bin.op, lane_count(lv->lanes),
                                lane_count(rv->lanes)));
    return false;
  }
  // Two sure types that neither match nor adapt end here: `1 == true` gives I64 against Bool,
  // because an integer literal adapts only to integer types.
  report("E2038",
         fmt::format("Type mismatch in binary operation '{}': {} vs {}", bin.op, left.display_name(), right.display_name()));
  return false;
}

// Always produces a type, with I64 as the answer for whatever it does not recognise. It is
// therefore a guess, unlike `sure_type`, and files no diagnostics.
Type Resolver::infer_type(const ast::AstNode& expr) const {
  return support::with_stack_headroom([&]() -> Type {
    // Tried first, so `2 + 3` or the name of an i64 constant is settled without looking at the
    // kind of node.
    if (ctfe_eval(expr)) return type_of(TypeTag::I64);
    if (const auto* bin = expr.get_if<ast::BinaryOp>()) {
      static const char* const kBoolOps[] = {"<", ">", "==", "!=", "<=", ">=", "&&", "||"};
      for (const char* op : kBoolOps)
        if (bin->op == op) return type_of(TypeTag::Bool);
      if (bin->op == "..") return type_of(TypeTag::Range);
      // Other operators take the left operand's type: `f() + 1` has the type `f` returns.
      return infer_type(*bin->left);
    }
    if (const auto* call = expr.get_if<ast::Call>()) {
      const Signature* sig = signatures.find(call->method);
      return sig ? sig->ret : type_of(TypeTag::I64);
    }
    if (expr.is<ast::StringLit>() || expr.is<ast::FString>()) return type_of(TypeTag::Str);
    if (expr.is<ast::Range>()) return type_of(TypeTag::Range);
    if (const auto* dict = expr.get_if<ast::DictLit>()) {
      // An empty literal has no entry to infer from and gets a fixed name without type arguments.
      // Otherwise the first entry alone decides key and value types.
      if (dict->entries.empty()) return Type::named("Map_i64_i64");
      const auto& [key, value] = dict->entries.front();
      return Type::named("Map", {infer_type(key), infer_type(value)});
    }
    if (const auto* sub = expr.get_if<ast::Subscript>()) {
      Type base = infer_type(*sub->base);
      // The element is copied into the returned `Type`, so it outlives the local `base` it is read
      // from.
      if (const auto* array = base.as<Type::Array>()) return *array->element;
      if (const auto* slice = base.as<Type::Slice>()) return *slice->element;
      if (const auto* named = base.as<Type::Named>(); named && named->name == "Vec" && named->args.size() == 1)
        return named->args.front();
      return type_of(TypeTag::I64);
    }
    if (expr.is<ast::For>() || expr.is<ast::While>()) return Type::unit();
    if (expr.is<ast::Bool>()) return type_of(TypeTag::Bool);
    return type_of(TypeTag::I64);
  });
}

// The relation has a direction, so the order of the arguments matters. I64 goes into any other
// integer type and unsigned types go into I64, but U8 into U16 or I32 into I64 is refused.
bool Resolver::types_compatible(const Type& actual, const Type& expected) {
  if (actual == expected) return true;
  auto unsigned_int = [](const Type& t) {
    return t.is(TypeTag::U8) || t.is(TypeTag::U16) || t.is(TypeTag::U32) || t.is(TypeTag::U64) ||
           t.is(TypeTag::Usize);
  };
  auto other_int = [&](const Type& t) {
    return t.is(TypeTag::I8) || t.is(TypeTag::I16) || t.is(TypeTag::I32) || unsigned_int(t);
  };
  if (actual.is(TypeTag::I64) && other_int(expected)) return true;
  return expected.is(TypeTag::I64) && unsigned_int(actual);
}

// Evaluates integer literals, i64 constants and `+ - * /` over them. nullopt means "no constant
// value" and spreads upwards: one unknown operand makes the whole expression unknown.
std::optional<int64_t> Resolver::ctfe_eval(const ast::AstNode& expr) const {
  return support::with_stack_headroom([&]() -> std::optional<int64_t> {
    if (const auto* lit = expr.get_if<ast::Lit>()) return lit->value;
    if (const auto* var = expr.get_if<ast::Var>()) {
      const ConstValue* value = consts.find(var->name);
      if (value && value->is_i64()) return value->as_i64();
      return std::nullopt;
    }
    const auto* bin = expr.get_if<ast::BinaryOp>();
    // The length test keeps longer operators such as "<=" or ".." from being judged by their first
    // character, and makes `op[0]` valid below.
    if (!bin || bin->op.size() != 1) return std::nullopt;
    auto left = ctfe_eval(*bin->left);
    if (!left) return std::nullopt;
    auto right = ctfe_eval(*bin->right);
    if (!right) return std::nullopt;
    // Unsigned arithmetic wraps where signed overflow would be undefined.
    const auto a = static_cast<uint64_t>(*left);
    const auto b = static_cast<uint64_t>(*right);
    switch (bin->op[0]) {
      case '+':
        // The largest int64 plus 1 thus comes out as the smallest one.
        return static_cast<int64_t>(a + b);
      case '-':
        return static_cast<int64_t>(a - b);
      case '*':
        return static_cast<int64_t>(a * b);
      case '/':
        // Division by zero has no constant value. The divisor -1 is handled apart because the
        // smallest int64 divided by -1 overflows; for other values negation gives the same result,
        // as 7 / -1 gives -7.
        if (*right == 0) return std::nullopt;
        // The one quotient that does not fit wraps to itself, like the others.
        if (*right == -1) return static_cast<int64_t>(0 - a);
        // Signed division drops the fraction towards zero: -7 / 2 gives -3.
        return *left / *right;
      default:
        // Single-character comparisons such as `<` land here, which lets `infer_type` go on and
        // answer Bool for them.
        return std::nullopt;
    }
  });
}

}  // namespace kivo::middle::resolver
