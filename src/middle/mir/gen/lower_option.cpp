// Methods of options and results that take closures or other values, and
// the calls of vectors and text that give options.
//
// Needs: the receiver cell typed `Option<T>` or `Result<T, E>` (a cell of
// unknown type is left to the ordinary call, which refuses it), arguments
// already lowered (closures as closure values not yet typed).
// Guarantees: a closure runs only on the side Rust runs it on, with the
// cell's payload typed as the cell says; every result cell is a new cell,
// so changing one never shows through another variable.
#include <fmt/format.h>

#include <functional>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// Gives the named type when the type is a `which`, such as "Option", and null when it is another
// type or when the type itself is null, so callers can pass what `types.get` returns unchecked.
// The result points into the given type and lives no longer than it does.
const Type::Named* cell_type(const Type* type, std::string_view which) {
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  return named && named->name == which ? named : nullptr;
}

// Methods only options and results have: called on a value of unknown
// type they are refused by name rather than left to an undefined call.
bool is_cell_method_name(std::string_view m) {
  // Only names that other types do not share belong here. Adding a shared one such as `map` would
  // refuse every such call on a value of unknown type with E2006, where now it goes on to the
  // ordinary call.
  static constexpr std::string_view kNames[] = {
      "map_err",     "and_then",    "or_else",    "unwrap_or_else", "unwrap_or_default", "ok_or",      "ok_or_else",
      "map_or",      "map_or_else", "is_some_and", "is_none_or",    "is_ok_and",         "is_err_and", "get_or_insert_with",
      "unwrap_err",  "expect_err"};
  for (std::string_view name : kNames)
    if (m == name) return true;
  return false;
}

Type option_of(Type element) { return Type::named("Option", {std::move(element)}); }
Type result_of(Type ok, Type err) { return Type::named("Result", {std::move(ok), std::move(err)}); }

}  // namespace

// Reads the payload without testing the variant, so the caller must already be on the side where
// the cell holds it. `error` picks the type given to the data, E instead of T. A payload type that
// is not known is taken as i64.
uint32_t MirGen::cell_content(uint32_t cell, bool error) {
  const Type* type = types.get(cell);
  uint32_t data = take_id();
  // The choice of reader rests on the static type alone: a cell not typed as an option is read as
  // a result, so the cell's type must be set before this is called.
  emit(MirStmt::Call{cell_type(type, "Option") ? "option_get_data" : "host_result_get_data", {cell}, {}, data});
  set_slot(data, ty::cell_payload(type, error).value_or(ty::i64()));
  return data;
}

// Emits code that stops the program unless `holds` is true. `fixed` is the message when the call
// gave none, `given` is the caller's own message, and `shown_error` says which payload of a result
// is printed after it. For `unwrap_err` on `Ok(3)` the text ends in "called `Result::unwrap_err()`
// on an `Ok` value: 3"; `expect_err("x")` gives "x: 3".
void MirGen::stop_unless_held(uint32_t cell, uint32_t holds, std::string fixed, std::optional<uint32_t> given,
                              bool shown_error) {
  const Type* type = types.get(cell);
  const bool result = cell_type(type, "Result") != nullptr && ty::cell_payload(type, shown_error).has_value();
  // With no message to compute and no payload to print, the words are known now, so the plain
  // check is enough and no formatting code is built.
  if (!given && !result) {
    emit(MirStmt::InvariantCheck{std::move(fixed), holds});
    return;
  }
  auto text = [&](uint32_t value, support::FormatStyle style) {
    FormatOptions options;
    options.spec.style = style;
    return lower_formatted(value, options, false, take_id());
  };
  auto literal = [&](std::string words) {
    uint32_t lit = take_id();
    set(lit, MirExpr::StringLit{std::move(words)}, ty::str());
    return lit;
  };
  auto concat = [&](uint32_t a, uint32_t b) {
    uint32_t joined = take_id();
    emit(MirStmt::Call{"host_str_concat", {a, b}, {}, joined});
    set_slot(joined, ty::str());
    return joined;
  };
  // The same words InvariantCheck writes, so every failed unwrap reads alike.
  auto stop = [&](bool show) {
    // Everything the message needs is lowered inside the collected body, so the payload is read
    // and the text joined only when the check has failed. Reading the payload outside would read
    // the wrong variant on the good path.
    return collect([&] {
      uint32_t message = given ? text(*given, support::FormatStyle::Display) : literal(fixed);
      if (show) {
        message = concat(concat(message, literal(": ")),
                         text(cell_content(cell, shown_error), support::FormatStyle::Debug));
      }
      emit(MirStmt::VoidCall{"panic", {concat(literal("invariant check failed: "), message)}});
    });
  };
  // A payload without `{:?}` (which Rust would refuse to unwrap) or a
  // message of unknown type leaves the words out rather than failing here.
  const size_t known = context_.error_mark();
  // Up to three attempts, from most to least telling: message with payload, message alone, then
  // the fixed words. An attempt that adds errors past the mark has them forgotten and its body
  // dropped, so a payload that cannot be printed does not fail the build.
  MirBody body = stop(result);
  if (context_.error_mark() != known && result) {
    context_.forget_errors_since(known);
    body = stop(false);
  }
  if (context_.error_mark() != known) {
    context_.forget_errors_since(known);
    // `fixed` is still whole here, because `literal` takes its words by value and the attempts
    // above used copies of it. Moving it into an attempt would leave this check without its text.
    emit(MirStmt::InvariantCheck{std::move(fixed), holds});
    return;
  }
  // The body is the failing side, hence the negated condition; there is no other side, and a value
  // that holds simply runs on.
  emit(MirStmt::If{std::move(body), {}, std::nullopt, negate_bool(holds)});
}

// Builds a cell by calling its variant as a constructor, with one argument or none. Without a type
// the slot is marked unknown, which suits a cell made inside a branch: `None` alone does not say
// what it would hold, and the caller or `either` types the joined result.
uint32_t MirGen::new_cell(std::string_view variant, std::optional<uint32_t> held, const std::optional<Type>& type) {
  uint32_t made = take_id();
  mir::IdList args;
  if (held) args.push_back(*held);
  emit(MirStmt::Call{std::string(variant), std::move(args), {}, made});
  if (type) {
    set_slot(made, *type);
  } else {
    set_unknown_slot(made);
  }
  return made;
}

// Lowers a conditional value: each callback is lowered into its own branch body, which ends by
// assigning to the shared `result`. Code emitted by a callback therefore runs only on its side,
// while anything the caller lowered beforehand runs on both. Closures must be called inside the
// callbacks for this reason.
uint32_t MirGen::either(uint32_t cond, const std::function<uint32_t()>& yes, const std::function<uint32_t()>& no,
                        std::optional<Type> type) {
  uint32_t result = take_id();
  std::optional<Type> yes_type;
  std::optional<Type> no_type;
  auto side = [&](const std::function<uint32_t()>& value, std::optional<Type>& seen) {
    return collect([&] {
      // The callback runs here, inside `collect`, and its type is copied at once, as later
      // lowering goes on adding to `types`.
      uint32_t v = value();
      if (const Type* t = types.get(v)) seen = *t;
      emit(MirStmt::Assign{result, v});
    });
  };
  MirBody then = side(yes, yes_type);
  MirBody otherwise = side(no, no_type);
  emit(MirStmt::If{std::move(then), std::move(otherwise), std::nullopt, cond});
  // A type given by the caller wins, then the yes side's, then the no side's. Callers that pass no
  // type put the side that knows the new type first: in `map` it is `Some(U)`, against a `None`
  // that knows nothing.
  if (!type) type = yes_type ? yes_type : no_type;
  if (type) {
    set_slot(result, *type);
  } else {
    set_unknown_slot(result);
  }
  return result;
}

// Builds the default of a type from its shape: zero, empty text, an empty vector, `None`, or the
// struct's own `default`. For any other type it reports E2006 and gives none, and the callers here
// put a literal 0 in its place so that lowering can go on. `what` is the method named in that
// message.
std::optional<uint32_t> MirGen::default_value(const Type& type, std::string_view what) {
  const ty::ValueType shape = ty::classify(&type);
  if (shape.is(ty::ValueType::Kind::Integer) || shape.is(ty::ValueType::Kind::Bool)) {
    // 0 is also 0.0, '\0' and false.
    uint32_t zero = take_id();
    set(zero, MirExpr::Lit{0}, type);
    return zero;
  }
  if (shape.is(ty::ValueType::Kind::Str)) {
    uint32_t empty = take_id();
    set(empty, MirExpr::StringLit{""}, ty::str());
    return empty;
  }
  if (shape.is(ty::ValueType::Kind::Vector)) {
    uint32_t vector = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, vector});
    set_slot(vector, type);
    return vector;
  }
  if (cell_type(&type, "Option")) return new_cell("Option::None", std::nullopt, type);
  // A struct has a default only when the program defines `T::default`; without one it falls
  // through to the report below rather than being filled with zeros.
  if (shape.is(ty::ValueType::Kind::Struct) && program_defines(shape.name + "::default")) {
    return call_impl_method(shape.name, "default", {}, {}, take_id());
  }
  report("E2006", fmt::format("Undefined function: `{}` needs the default value of `{}`, which is not known here; "
                              "use `unwrap_or(..)` with the value",
                              what, type.display_name()));
  return std::nullopt;
}

// Entry for method calls whose receiver may be an option or a result. None means the call is not
// handled here and the caller goes on with it; an id means it is settled, which includes a refused
// call, whose literal 0 stands for the value after the error has been reported.
std::optional<uint32_t> MirGen::lower_cell_combinator(const ast::Call& call, const mir::IdList& given, uint32_t id) {
  const std::string& m = call.method;
  mir::IdList ids = given;
  // `o: &mut Option<T>`: the methods work on the cell it points at.
  std::optional<uint32_t> through;
  if (const ty::ValueType at = value_type(ids.front());
      at.is(ty::ValueType::Kind::Pointer) && (cell_type(at.element, "Option") || cell_type(at.element, "Result"))) {
    // The pointer is kept in `through` while the methods read a slot loaded from it. Methods that
    // change the option need the pointer again to write back, since changing the loaded slot would
    // not reach the caller's option.
    through = ids.front();
    uint32_t pointed = take_id();
    set(pointed, MirExpr::Deref{*through, 8}, *at.element);
    ids.front() = make_slot(pointed, *at.element);
  }
  if (auto known = lower_cell_method(m, ids, id)) return known;
  const Type* type = types.get(ids.front());
  std::optional<uint32_t> done;
  if (cell_type(type, "Option")) {
    done = lower_option_in_place(call, ids, through);
    if (!done) done = lower_option_combinator(call, ids, id);
  } else if (cell_type(type, "Result")) {
    done = lower_result_combinator(m, ids, id);
  } else if (value_type(ids.front()).is(ty::ValueType::Kind::Unknown) && is_cell_method_name(m)) {
    report("E2006", fmt::format("Undefined function: `.{}()` is a method of options and results, called on a "
                                "value whose type is not known here; declare it (`let x: Option<i32> = ..`)",
                                m));
    return next_id_with_lit(0);
  } else {
    return std::nullopt;
  }
  // A handler's none becomes the error below, naming the method and argument count: `o.map()`
  // reads "taking 0 arguments". `clone` and `to_owned` are exempt and go back to the caller as not
  // handled.
  if (done || m == "clone" || m == "to_owned") return done;
  const size_t argc = ids.size() - 1;
  report("E2006", fmt::format("Undefined function: no method `{}` of `{}` taking {} argument{}", m,
                              type->display_name(), argc, argc == 1 ? "" : "s"));
  return next_id_with_lit(0);
}

// An option's methods that take closures or values, each lowered by its own
// handler. A handler gives none for a call it does not take (an argument
// count, `flatten` of an option not holding options), which the caller
// refuses.
class OptionMethods {
 public:
  // The cell must already have a type, as it is dereferenced here; the caller has checked that it
  // is an option. `arg_` is 0 when there are no arguments, which is not a usable id, so a handler
  // must test `argc_` before it touches `arg_` or `ids_[2]`.
  OptionMethods(MirGen& gen, const std::string& m, const mir::IdList& ids)
      : gen_(gen), m_(m), ids_(ids), cell_(ids.front()), cell_t_(*gen.types.get(cell_)),
        held_(ty::cell_payload(&cell_t_, false).value_or(ty::i64())), argc_(ids.size() - 1),
        arg_(argc_ > 0 ? ids[1] : 0) {}

  // An unknown name and a handler's refusal look the same to the caller, both being none, and end
  // in one error message.
  std::optional<uint32_t> lower() {
    const Handler* handler = table().find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

 private:
  using Handler = std::optional<uint32_t> (OptionMethods::*)();

  static const MethodTable<Handler>& table() {
    static const MethodTable<Handler> rows{
        {"as_ref", &OptionMethods::itself_method},
        {"as_deref", &OptionMethods::itself_method},
        {"copied", &OptionMethods::itself_method},
        {"cloned", &OptionMethods::cloned},
        {"map", &OptionMethods::map},
        {"and_then", &OptionMethods::and_then},
        {"or_else", &OptionMethods::or_else},
        {"or", &OptionMethods::or_method},
        {"and", &OptionMethods::and_method},
        {"xor", &OptionMethods::xor_method},
        {"filter", &OptionMethods::filter},
        {"is_some_and", &OptionMethods::is_some_and},
        {"is_none_or", &OptionMethods::is_some_and},
        {"map_or", &OptionMethods::map_or},
        {"map_or_else", &OptionMethods::map_or_else},
        {"unwrap_or_else", &OptionMethods::unwrap_or_else},
        {"unwrap_or_default", &OptionMethods::unwrap_or_default},
        {"ok_or", &OptionMethods::ok_or},
        {"ok_or_else", &OptionMethods::ok_or},
        {"zip", &OptionMethods::zip},
        {"flatten", &OptionMethods::flatten},
    };
    return rows;
  }

  uint32_t present() { return gen_.variant_test("Option::Some", cell_); }
  uint32_t content() { return gen_.cell_content(cell_, false); }
  uint32_t run(uint32_t callable, mir::IdList values) {
    return gen_.call_closure(callable, m_, values, gen_.take_id());
  }
  // Left untyped on purpose: the method's result may hold another type than this option does, and
  // the other side or an explicit type settles it.
  uint32_t none() { return gen_.new_cell("Option::None", std::nullopt, std::nullopt); }
  uint32_t some(uint32_t v) { return gen_.new_cell("Option::Some", v, option_of(gen_.type_or_i64(v))); }
  std::function<uint32_t()> none_side() {
    return [this] { return none(); };
  }
  std::function<uint32_t()> itself() {
    return [this] { return cell_; };
  }

  // `as_ref`, `as_deref`, `copied`: the option itself in this value model.
  std::optional<uint32_t> itself_method() {
    if (argc_ != 0) return std::nullopt;
    return cell_;
  }

  std::optional<uint32_t> cloned() {
    if (argc_ != 0) return std::nullopt;
    // What a reference to a struct, array or vector points at is copied.
    if (!ty::classify(&held_).is_address() || ty::classify(&held_).is(ty::ValueType::Kind::Str)) return cell_;
    // The copy is made on the Some side only, since there is nothing to copy in a `None`. Numbers
    // and text took the early return above and share the cell; an option holding an array gets a
    // new cell around a copied array.
    return gen_.either(present(), [&] { return some(gen_.copy_value(content())); }, none_side(), cell_t_);
  }

  std::optional<uint32_t> map() {
    if (argc_ != 1) return std::nullopt;
    // The closure's result is wrapped in a new `Some`, and its type decides the option's: an
    // `Option<i32>` mapped by `|x| x > 2` becomes `Option<bool>`.
    return gen_.either(present(), [&] { return some(run(arg_, {content()})); }, none_side());
  }

  std::optional<uint32_t> and_then() {
    if (argc_ != 1) return std::nullopt;
    // The closure's result is already an option, so it is not wrapped again as in `map`; wrapping
    // would give an option of an option.
    return gen_.either(present(), [&] { return run(arg_, {content()}); }, none_side());
  }

  std::optional<uint32_t> or_else() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(present(), itself(), [&] { return run(arg_, {}); }, cell_t_);
  }

  std::optional<uint32_t> or_method() {
    if (argc_ != 1) return std::nullopt;
    // The argument was lowered before the call, so it is computed even when this option holds a
    // value, as in Rust. `or_else` differs by running its closure inside the empty side.
    return gen_.either(present(), itself(), [&] { return arg_; }, cell_t_);
  }

  std::optional<uint32_t> and_method() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(present(), [&] { return arg_; }, none_side());
  }

  std::optional<uint32_t> xor_method() {
    if (argc_ != 1) return std::nullopt;
    uint32_t other = gen_.variant_test("Option::Some", arg_);
    // Both hold gives `None`, only this one holds gives this option, and an empty one gives the
    // argument whether or not that holds: `Some(1).xor(None)` is `Some(1)`, `None.xor(Some(2))` is
    // `Some(2)`.
    return gen_.either(present(), [&] { return gen_.either(other, none_side(), itself(), cell_t_); },
                       [&] { return arg_; }, cell_t_);
  }

  std::optional<uint32_t> filter() {
    if (argc_ != 1) return std::nullopt;
    // The test is a bool of its own so the closure runs once and only on a held value; an empty
    // option yields false without calling it. The kept option is the same cell, not rebuilt.
    uint32_t keep = gen_.either(present(), [&] { return run(arg_, {content()}); },
                                [&] { return gen_.bool_constant(false); }, ty::boolean());
    return gen_.either(keep, itself(), none_side(), cell_t_);
  }

  // `is_some_and`, and `is_none_or`, which holds of none.
  std::optional<uint32_t> is_some_and() {
    if (argc_ != 1) return std::nullopt;
    const bool when_none = m_ == "is_none_or";
    return gen_.either(present(), [&] { return run(arg_, {content()}); },
                       [&] { return gen_.bool_constant(when_none); }, ty::boolean());
  }

  std::optional<uint32_t> map_or() {
    if (argc_ != 2) return std::nullopt;
    // The default comes first and the closure second, as in Rust's `map_or(default, f)`. Since no
    // type is passed, the closure's result types the whole.
    return gen_.either(present(), [&] { return run(ids_[2], {content()}); }, [&] { return arg_; });
  }

  std::optional<uint32_t> map_or_else() {
    if (argc_ != 2) return std::nullopt;
    // Both arguments are closures, and the order is the same: `arg_` makes the fallback and takes
    // nothing, `ids_[2]` takes the held value. Only one of them runs.
    return gen_.either(present(), [&] { return run(ids_[2], {content()}); }, [&] { return run(arg_, {}); });
  }

  std::optional<uint32_t> unwrap_or_else() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(present(), [&] { return content(); }, [&] { return run(arg_, {}); }, held_);
  }

  std::optional<uint32_t> unwrap_or_default() {
    if (argc_ != 0) return std::nullopt;
    return gen_.either(present(), [&] { return content(); },
                       [&] { return gen_.default_value(held_, m_).value_or(gen_.next_id_with_lit(0)); }, held_);
  }

  // `ok_or` and `ok_or_else`.
  std::optional<uint32_t> ok_or() {
    if (argc_ != 1) return std::nullopt;
    // The error is computed first: its type is the result's.
    std::optional<Type> error;
    uint32_t result = gen_.either(
        gen_.negate_bool(present()),
        [&] {
          uint32_t e = m_ == "ok_or" ? arg_ : run(arg_, {});
          error = gen_.type_or_i64(e);
          return gen_.new_cell("Result::Err", e, std::nullopt);
        },
        [&] { return gen_.new_cell("Result::Ok", content(), std::nullopt); });
    // Both sides made cells without a type, because each knows only half of it, so `either` left
    // the result unknown. The full type is put in here, once the Err side has set `error`:
    // `Option<i32>` with a text error gives a result of i32 and text.
    gen_.types.insert_or_assign(result, result_of(held_, error.value_or(ty::i64())));
    return result;
  }

  std::optional<uint32_t> zip() {
    if (argc_ != 1) return std::nullopt;
    // Whether both hold is settled first, so that the payload of either option is read only where
    // both are `Some`. The pair is then built as two cells typed as a tuple.
    uint32_t both = gen_.either(present(), [&] { return gen_.variant_test("Option::Some", arg_); },
                                [&] { return gen_.bool_constant(false); }, ty::boolean());
    return gen_.either(both, [&] {
      mir::IdList parts{content(), gen_.cell_content(arg_, false)};
      const Type pair = Type::tuple({gen_.type_or_i64(parts[0]), gen_.type_or_i64(parts[1])});
      uint32_t tuple = gen_.take_id();
      gen_.set(tuple, MirExpr::StackArray{2, std::move(parts)}, pair);
      return some(gen_.make_slot(tuple, pair));
    }, none_side());
  }

  std::optional<uint32_t> flatten() {
    // Only an option of options can lose a layer. `Some(Some(3))` gives the inner cell `Some(3)`,
    // `Some(None)` gives the inner `None`, and an outer `None` gives a new one, all typed as the
    // inner option.
    if (argc_ != 0 || !cell_type(&held_, "Option")) return std::nullopt;
    return gen_.either(present(), [&] { return content(); }, none_side(), held_);
  }

  // Members are initialised in this order, not in that of the constructor's list: `cell_t_` needs
  // `cell_`, `held_` needs `cell_t_`, and `arg_` needs `argc_`. `m_` and `ids_` refer to the
  // caller's objects, so an instance must not outlive the call that made it.
  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t cell_;
  const Type cell_t_;
  const Type held_;
  const size_t argc_;
  const uint32_t arg_;
};

std::optional<uint32_t> MirGen::lower_option_combinator(const ast::Call& call, const mir::IdList& ids, uint32_t) {
  return OptionMethods(*this, call.method, ids).lower();
}

// Lowers the methods that change the option where it lives. Each builds a new cell, stores it in
// the receiver's place, and returns the old option or a way into the new cell. None is given for
// other names or argument counts, and when the call has no receiver to store into.
std::optional<uint32_t> MirGen::lower_option_in_place(const ast::Call& call, const mir::IdList& ids,
                                                      std::optional<uint32_t> through) {
  const std::string& m = call.method;
  const size_t argc = ids.size() - 1;
  const bool known = (argc == 0 && (m == "take" || m == "as_mut")) ||
                     (argc == 1 && (m == "replace" || m == "insert" || m == "get_or_insert" ||
                                    m == "get_or_insert_with"));
  if (!known || !call.receiver) return std::nullopt;
  const uint32_t cell = ids.front();
  const Type cell_t = *types.get(cell);
  const Type held = ty::cell_payload(&cell_t, false).value_or(ty::i64());
  // The option as it was, before the place changes.
  const uint32_t old = make_slot(cell, cell_t);
  auto present = [&] { return variant_test("Option::Some", old); };
  auto some = [&](uint32_t v) { return new_cell("Option::Some", v, cell_t); };
  auto none = [&] { return new_cell("Option::None", std::nullopt, cell_t); };
  // A temporary (`Some(3).take()`) changes where nothing sees it.
  auto store = [&](uint32_t value) {
    // The pointer is tried first: with `o: &mut Option<T>` the receiver expression is the
    // reference, and assigning to it would replace the reference instead of the option it points
    // at.
    if (through) {
      emit(MirStmt::PtrStore{*through, value, 8});
    } else if (is_place(**call.receiver)) {
      lower_assign_id(**call.receiver, value);
    }
  };
  // The address of what a Some cell holds, which is 8 bytes in.
  auto inside = [&](uint32_t fresh) {
    uint32_t at = take_id();
    set(at, MirExpr::BinaryOp{fresh, "+", next_id_with_lit(8)}, ty::pointer_to(held));
    return at;
  };
  if (m == "take" || m == "replace") {
    store(m == "take" ? none() : some(ids[1]));
    return old;
  }
  if (m == "insert") {
    // The slot is made before the store so that the place and the returned address mean the same
    // cell; a write through the address is then seen by later reads of the option.
    uint32_t fresh = make_slot(some(ids[1]), cell_t);
    store(fresh);
    return inside(fresh);
  }
  // A new cell every time, so a write through the reference changes this
  // option only, not another variable given the same cell.
  uint32_t fresh = either(present(), [&] { return some(cell_content(old, false)); },
                          [&] {
                            if (m == "as_mut") return none();
                            // The closure of `get_or_insert_with` runs only here, where the option
                            // was empty. `as_mut` fills nothing in and keeps an empty option
                            // empty.
                            return some(m == "get_or_insert" ? ids[1] : call_closure(ids[1], m, {}, take_id()));
                          },
                          cell_t);
  store(fresh);
  if (m != "as_mut") return inside(fresh);
  // Text and vectors move when they grow: the option's own cell is given,
  // so a name bound to what it holds writes there (`lower_cell_test`).
  if (ty::classify(&held).is(ty::ValueType::Kind::Str) || ty::is_dynamic_array(held)) return fresh;
  // A struct or tuple is an address already: changing it through the
  // binding changes what the option holds without a pointer to it.
  if (ty::classify(&held).is_address() ||
      (held.is(types::TypeTag::Tuple) && !ty::classify(&held).is(ty::ValueType::Kind::Unit)))
    return either(present(), [&] { return new_cell("Option::Some", cell_content(fresh, false), cell_t); }, none, cell_t);
  // For a number the new option holds the address of the payload. With `o = Some(3)`, `fresh` is
  // `Some(3)` and now lives in `o`; the binding gets `fresh` + 8, and writing 5 through it makes
  // `o` `Some(5)`. `present` tests `old`, which is `Some` exactly when `fresh` is.
  return either(present(), [&] { return new_cell("Option::Some", inside(fresh), option_of(ty::pointer_to(held))); },
                none, option_of(ty::pointer_to(held)));
}

// A result's methods that take closures or values, as an option's: a
// handler gives none for a call it does not take.
class ResultMethods {
 public:
  // As for options, the caller must have checked that the cell is a typed result. `good_` and
  // `bad_` are the types of the Ok and Err payloads, each i64 when not known.
  ResultMethods(MirGen& gen, const std::string& m, const mir::IdList& ids)
      : gen_(gen), m_(m), ids_(ids), cell_(ids.front()), cell_t_(*gen.types.get(cell_)),
        good_(ty::cell_payload(&cell_t_, false).value_or(ty::i64())),
        bad_(ty::cell_payload(&cell_t_, true).value_or(ty::i64())), argc_(ids.size() - 1),
        arg_(argc_ > 0 ? ids[1] : 0) {}

  std::optional<uint32_t> lower() {
    const Handler* handler = table().find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

 private:
  using Handler = std::optional<uint32_t> (ResultMethods::*)();

  static const MethodTable<Handler>& table() {
    static const MethodTable<Handler> rows{
        {"as_ref", &ResultMethods::itself_method},
        {"as_mut", &ResultMethods::itself_method},
        {"as_deref", &ResultMethods::itself_method},
        {"map", &ResultMethods::map},
        {"map_err", &ResultMethods::map_err},
        {"and_then", &ResultMethods::and_then},
        {"or_else", &ResultMethods::or_else},
        {"and", &ResultMethods::and_method},
        {"or", &ResultMethods::or_method},
        {"unwrap_or_else", &ResultMethods::unwrap_or_else},
        {"unwrap_or_default", &ResultMethods::unwrap_or_default},
        {"is_ok_and", &ResultMethods::is_ok_and},
        {"is_err_and", &ResultMethods::is_ok_and},
        {"map_or", &ResultMethods::map_or},
        {"map_or_else", &ResultMethods::map_or_else},
        {"unwrap_err", &ResultMethods::unwrap_err},
        {"expect_err", &ResultMethods::unwrap_err},
    };
    return rows;
  }

  uint32_t ok() { return gen_.variant_test("Result::Ok", cell_); }
  uint32_t failed() { return gen_.negate_bool(ok()); }
  uint32_t value() { return gen_.cell_content(cell_, false); }
  uint32_t error() { return gen_.cell_content(cell_, true); }
  uint32_t run(uint32_t callable, mir::IdList values) {
    return gen_.call_closure(callable, m_, values, gen_.take_id());
  }
  std::function<uint32_t()> itself() {
    return [this] { return cell_; };
  }

  // A reference to a value is the value itself in this value model.
  std::optional<uint32_t> itself_method() {
    if (argc_ != 0) return std::nullopt;
    return cell_;
  }

  std::optional<uint32_t> map() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(ok(), [&] {
      uint32_t v = run(arg_, {value()});
      // The closure settles only the Ok type, so the error type is carried over from this result.
      // An Err cell passes through unchanged, which works because its payload has the same type
      // before and after.
      return gen_.new_cell("Result::Ok", v, result_of(gen_.type_or_i64(v), bad_));
    }, itself());
  }

  std::optional<uint32_t> map_err() {
    if (argc_ != 1) return std::nullopt;
    // Tests for failure rather than success so that the side with the new error type comes first:
    // `either` takes the first side's type, and with the sides swapped the result would keep the
    // old error type.
    return gen_.either(failed(), [&] {
      uint32_t e = run(arg_, {error()});
      return gen_.new_cell("Result::Err", e, result_of(good_, gen_.type_or_i64(e)));
    }, itself());
  }

  std::optional<uint32_t> and_then() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(ok(), [&] { return run(arg_, {value()}); }, itself());
  }

  std::optional<uint32_t> or_else() {
    if (argc_ != 1) return std::nullopt;
    // The failing side comes first here too, since the closure may return a result with another
    // error type, and that type must win over this cell's.
    return gen_.either(failed(), [&] { return run(arg_, {error()}); }, itself());
  }

  std::optional<uint32_t> and_method() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(ok(), [&] { return arg_; }, itself());
  }

  std::optional<uint32_t> or_method() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(ok(), itself(), [&] { return arg_; }, cell_t_);
  }

  std::optional<uint32_t> unwrap_or_else() {
    if (argc_ != 1) return std::nullopt;
    return gen_.either(ok(), [&] { return value(); }, [&] { return run(arg_, {error()}); }, good_);
  }

  std::optional<uint32_t> unwrap_or_default() {
    if (argc_ != 0) return std::nullopt;
    return gen_.either(ok(), [&] { return value(); },
                       [&] { return gen_.default_value(good_, m_).value_or(gen_.next_id_with_lit(0)); }, good_);
  }

  // `is_ok_and`, and `is_err_and` of the error.
  std::optional<uint32_t> is_ok_and() {
    if (argc_ != 1) return std::nullopt;
    const bool on_ok = m_ == "is_ok_and";
    // The payload read must match the side tested: the Ok value after `ok()`, the error after
    // `failed()`. On the other side the answer is false and the closure does not run.
    return gen_.either(on_ok ? ok() : failed(), [&] { return run(arg_, {on_ok ? value() : error()}); },
                       [&] { return gen_.bool_constant(false); }, ty::boolean());
  }

  std::optional<uint32_t> map_or() {
    if (argc_ != 2) return std::nullopt;
    return gen_.either(ok(), [&] { return run(ids_[2], {value()}); }, [&] { return arg_; });
  }

  std::optional<uint32_t> map_or_else() {
    if (argc_ != 2) return std::nullopt;
    return gen_.either(ok(), [&] { return run(ids_[2], {value()}); }, [&] { return run(arg_, {error()}); });
  }

  // `unwrap_err`, and `expect_err` with its message.
  std::optional<uint32_t> unwrap_err() {
    if (argc_ != (m_ == "unwrap_err" ? 0 : 1)) return std::nullopt;
    // The stop must come before the error is read, since past it the cell is known to be an Err.
    // The last argument, false, has the message print the Ok value that was found instead.
    gen_.stop_unless_held(cell_, failed(), "called `Result::unwrap_err()` on an `Ok` value",
                          argc_ == 1 ? std::optional<uint32_t>(arg_) : std::nullopt, false);
    return error();
  }

  // The order matters as in the option's class: the types are initialised from `cell_`, and `arg_`
  // from `argc_`.
  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t cell_;
  const Type cell_t_;
  const Type good_;
  const Type bad_;
  const size_t argc_;
  const uint32_t arg_;
};

std::optional<uint32_t> MirGen::lower_result_combinator(const std::string& m, const mir::IdList& ids, uint32_t) {
  return ResultMethods(*this, m, ids).lower();
}

// Lowers element access that gives an option, on vectors and on arrays of known length. None
// leaves the call to the caller, as happens for a range index, which asks for a slice and not an
// element.
std::optional<uint32_t> MirGen::lower_sequence_get(const std::string& m, const mir::IdList& ids) {
  const bool get = (m == "get" || m == "get_mut") && ids.size() == 2;
  const bool end = (m == "first_mut" || m == "last_mut") && ids.size() == 1;
  if (!get && !end) return std::nullopt;
  const ty::ValueType held = value_type(ids.front());
  const bool vector = held.is(ty::ValueType::Kind::Vector);
  if (!vector && !(held.is(ty::ValueType::Kind::Array) && held.length)) return std::nullopt;
  if (get && value_type(ids[1]).is(ty::ValueType::Kind::Range)) return std::nullopt;
  uint32_t n = make_slot(sequence_length(ids.front()), ty::i64());
  uint32_t index = 0;
  uint32_t inside = 0;
  if (get) {
    index = make_slot(ids[1], ty::i64());
    // An index below 0 is a huge usize in Rust: out of range as well.
    uint32_t from_start = take_id();
    set(from_start, MirExpr::BinaryOp{index, ">=", next_id_with_lit(0)}, ty::boolean());
    uint32_t before_end = take_id();
    set(before_end, MirExpr::BinaryOp{index, "<", n}, ty::boolean());
    // True only for 0 <= index < n. With three elements, 2 gives true, 3 fails the upper test, and
    // -1 would pass the upper test but is stopped by the lower one.
    inside = either(from_start, [&] { return before_end; }, [&] { return bool_constant(false); }, ty::boolean());
  } else {
    inside = take_id();
    set(inside, MirExpr::BinaryOp{n, ">", next_id_with_lit(0)}, ty::boolean());
    // An empty sequence makes `inside` false, so both methods give `None`; otherwise the index is
    // 0 or n - 1.
    if (m == "first_mut") {
      index = next_id_with_lit(0);
    } else {
      index = take_id();
      set(index, MirExpr::BinaryOp{n, "-", next_id_with_lit(1)}, ty::i64());
    }
  }
  const Type element = held.element ? *held.element : ty::i64();
  // `get` hands out the element itself, while the methods that allow changes go through
  // `element_borrow`.
  if (m == "get") return option_cell(inside, element, [&] { return sequence_get(ids.front(), index); });
  return element_borrow(ids.front(), index, inside, element);
}

// `present` must already say that the index is in range, as nothing here checks it. The option is
// typed by the element when that is changed in place, and by a pointer to it otherwise.
uint32_t MirGen::element_borrow(uint32_t sequence, uint32_t index, uint32_t present, const Type& element) {
  // As `map.get_mut`: a struct is changed through its own address; a number
  // is changed through the address of its cell, and so is a vector or text,
  // which a push or a new value replaces in that cell.
  const bool by_value = ty::changed_in_place(element);
  const uint32_t cell = option_cell(present, by_value ? element : ty::pointer_to(element), [&] {
    if (by_value) return sequence_get(sequence, index);
    // Every cell is 8 bytes from the sequence's address.
    uint32_t offset = take_id();
    set(offset, MirExpr::BinaryOp{index, "*", next_id_with_lit(8)}, ty::i64());
    uint32_t address = take_id();
    set(address, MirExpr::BinaryOp{sequence, "+", offset}, ty::pointer_to(element));
    return address;
  });
  if (by_value) local_facts_.mark_borrowed(cell);
  return cell;
}

// `s.split_at(n)`: the text before byte `n` and from it on; a cut outside
// the text or inside a character stops the program, as Rust panics.
uint32_t MirGen::lower_text_split_at(uint32_t text, uint32_t at) {
  uint32_t whole = take_id();
  emit(MirStmt::Call{"host_str_len", {text}, {}, whole});
  set_slot(whole, ty::i64());
  auto slice = [&](uint32_t from, uint32_t to) {
    uint32_t s = take_id();
    emit(MirStmt::Call{"kivo_str_slice", {text, from, to}, {}, s});
    set_slot(s, ty::str());
    return s;
  };
  const Type pair = Type::tuple({ty::str(), ty::str()});
  // A braced list is evaluated left to right, so the front part is cut before the back one.
  // "hello" split at 2 gives bytes 0 to 2, "he", and 2 to 5, "llo".
  mir::IdList parts{slice(next_id_with_lit(0), at), slice(at, whole)};
  uint32_t tuple = take_id();
  set(tuple, MirExpr::StackArray{2, std::move(parts)}, pair);
  return make_slot(tuple, pair);
}

// Builds the whole vector of pairs up front, each with a character's byte offset and the
// character. Offsets count bytes, not characters: "aé€" gives 0, 1 and 3, as the widths are 1, 2
// and 3.
uint32_t MirGen::lower_char_indices(uint32_t text) {
  uint32_t chars = take_id();
  emit(MirStmt::Call{"kivo_str_chars", {text}, {}, chars});
  set_slot(chars, ty::dynamic_array(Type{Type::Char{}}));
  const Type pair = Type::tuple({Type{Type::Usize{}}, Type{Type::Char{}}});
  uint32_t out = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
  set_slot(out, ty::dynamic_array(pair));
  uint32_t offset = make_slot(next_id_with_lit(0), Type{Type::Usize{}});
  count_loop(sequence_length(chars), [&](uint32_t i) {
    uint32_t c = sequence_get(chars, i);
    uint32_t made = take_id();
    set(made, MirExpr::StackArray{2, {offset, c}}, pair);
    push_into(out, make_slot(made, pair));
    // The byte length of `c` in UTF-8: one byte, and one more from each
    // of 0x80, 0x800 and 0x10000 up.
    uint32_t width = next_id_with_lit(1);
    for (int64_t from : {0x80, 0x800, 0x10000}) {
      // The comparison is typed as a number so that its 0 or 1 can be added to the width without a
      // branch. For 'é', 0xE9, only the first test holds, giving 1 + 1 + 0 + 0 = 2.
      uint32_t above = take_id();
      set(above, MirExpr::BinaryOp{c, ">=", next_id_with_lit(from)}, ty::i64());
      uint32_t wider = take_id();
      set(wider, MirExpr::BinaryOp{width, "+", above}, ty::i64());
      width = wider;
    }
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{offset, "+", width}, Type{Type::Usize{}});
    // The offset moves on only after the pair is pushed, so a pair carries the start of its
    // character and not the end.
    emit(MirStmt::Assign{offset, next});
  });
  return out;
}

// Turns a cell into a vector of one element or none: `Some(7)` gives [7], `None` an empty one.
// `present` names the variant that counts as holding; as the good payload is what gets read, it
// must be the variant that carries that payload.
uint32_t MirGen::option_elements(uint32_t cell, const Type& held, std::string_view present) {
  uint32_t out = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
  set_slot(out, ty::dynamic_array(held));
  MirBody some = collect([&] { push_into(out, cell_content(cell, false)); });
  emit(MirStmt::If{std::move(some), {}, std::nullopt, variant_test(std::string(present), cell)});
  return out;
}

// Lowers an expression with its declared type as the target. With no declared type, or one that
// cannot be resolved, the expression is lowered plainly and keeps the type it finds for itself.
uint32_t MirGen::lower_typed_by(const ast::AstNode& node, std::string_view declared) {
  std::optional<Type> target = declared.empty() ? std::nullopt : declared_type(declared);
  if (!target) return lower_expr(node);
  refuse_unfitting_integers(node, *target);
  // The target is shared state, so the outer one is saved and must be restored after the value is
  // lowered, or the rest of an enclosing expression would be lowered towards this inner type.
  ValueTarget::Saved outer = target_.aim(std::move(target), node.get_if<ast::Call>());
  uint32_t value = lower_expr(node);
  value = to_trait_object(value, &*target_.type());
  // Copied before the restore, which puts the outer target back; `target` itself was moved from
  // above and can no longer be read.
  const Type wanted = *target_.type();
  target_.restore(std::move(outer));
  return scalar_through_pointer(value, wanted);
}

}  // namespace kivo::middle::mir::gen
