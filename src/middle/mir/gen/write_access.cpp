// Writes a function may not make: through a shared borrow (`h.v = 5` with
// `h: &Holder`, `v.push(1)` with `v: &Vec<i64>`, `self.x = 1` in a `&self`
// method), and to a binding not declared `mut` once it holds its value
// (`let x = 5; x = 6;`, `let v = Vec::new(); v.push(1);`). Lowering gives
// every value one word and would store such a write where the borrow's
// owner reads it, or where nothing holds it.
// Needs: the function's body as written (closures inside it included) and
// the program's declarations. Judges only what the declared types, the
// `let`s and the function's parameters show: a binding or a place of
// unknown type is never refused, so every refusal is certain.
#include <fmt/format.h>

#include <cctype>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/macro_expand.hpp"
#include "middle/ctfe/visitor.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// What a binding or a place holds: a value of its own, a shared borrow, a
// `&mut` borrow, or something no declaration shows.
enum class Held { Unknown, Owned, Shared, Unique };

struct Holding {
  Held held = Held::Unknown;
  // The owned value's type text, or the borrowed one's; empty: unknown.
  std::string type;
};

struct Binding {
  Holding holding;
  // Declared without `mut` and given its value where it is bound.
  bool fixed = false;
  bool parameter = false;
  // A closure, bound without `mut`, that writes to what it captured: a call
  // of it borrows it mutably.
  bool writes_captures = false;
  // Bound to a deque a function gave back through `&mut`.
  bool returned_deque = false;
};

// A place a write reaches, as far as the declarations show it.
struct Place {
  // The shared borrow the place is reached through, as written.
  std::optional<std::string> behind;
  // The binding not declared `mut` whose own value holds the place.
  std::optional<std::string> fixed_root;
  Holding holding;
};

// The name a type text starts with, without its arguments or its path.
std::string_view head_of(std::string_view text) {
  text = support::trim_white_space(text);
  const size_t open = text.find('<');
  if (open != std::string_view::npos) text = text.substr(0, open);
  const size_t path = text.rfind("::");
  if (path != std::string_view::npos) text = text.substr(path + 2);
  return support::trim_white_space(text);
}

// The text inside the outermost `<...>` of a type text; empty for none.
std::string_view arguments_of(std::string_view text) {
  const size_t open = text.find('<');
  const size_t close = text.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return support::trim_white_space(text.substr(open + 1, close - open - 1));
}

// The element type text of a sequence type text: `Vec<T>`, `VecDeque<T>`,
// `[T; N]`, `[T]`; empty for any other.
std::string element_of(std::string_view text) {
  text = support::trim_white_space(text);
  if (text.starts_with("[") && text.ends_with("]")) {
    std::string_view inner = text.substr(1, text.size() - 2);
    int depth = 0;
    for (size_t k = 0; k < inner.size(); ++k) {
      const char c = inner[k];
      if (c == '<' || c == '[' || c == '(') ++depth;
      if (c == '>' || c == ']' || c == ')') --depth;
      if (c == ';' && depth == 0) return std::string(support::trim_white_space(inner.substr(0, k)));
    }
    return std::string(support::trim_white_space(inner));
  }
  const std::string_view head = head_of(text);
  if (head == "Vec" || head == "VecDeque") return std::string(arguments_of(text));
  return {};
}

// Library types whose methods that change the value they are called on
// take `&mut self`, by the type's name.
enum class Family { None, Sequence, Text, Map, Set, Option };

Family family_of(std::string_view text) {
  text = support::trim_white_space(text);
  if (text.starts_with("[")) return Family::Sequence;
  const std::string_view head = head_of(text);
  if (head == "Vec" || head == "VecDeque") return Family::Sequence;
  if (head == "String") return Family::Text;
  if (head == "HashMap" || head == "BTreeMap") return Family::Map;
  if (head == "HashSet" || head == "BTreeSet") return Family::Set;
  if (head == "Option") return Family::Option;
  return Family::None;
}

bool changes_library_value(Family family, std::string_view method) {
  using Names = std::set<std::string_view>;
  // clang-format off
  static const Names kSequence = {
      "push", "pop", "insert", "remove", "clear", "truncate", "extend", "extend_from_slice", "append",
      "retain", "retain_mut", "dedup", "dedup_by_key", "dedup_by", "sort", "sort_by", "sort_by_key",
      "sort_unstable", "sort_unstable_by", "sort_unstable_by_key", "reverse", "swap", "drain", "resize",
      "fill", "swap_remove", "split_off", "iter_mut", "last_mut", "first_mut", "get_mut", "push_back",
      "push_front", "pop_back", "pop_front", "rotate_left", "rotate_right", "as_mut_slice", "front_mut",
      "back_mut"};
  static const Names kText = {
      "push", "push_str", "pop", "insert", "insert_str", "remove", "clear", "truncate", "extend", "retain",
      "drain", "make_ascii_uppercase", "make_ascii_lowercase", "split_off"};
  static const Names kMap = {
      "insert", "remove", "clear", "entry", "get_mut", "values_mut", "iter_mut", "retain", "extend", "drain",
      "remove_entry", "pop_first", "pop_last"};
  static const Names kSet = {
      "insert", "remove", "clear", "retain", "extend", "drain", "take", "pop_first", "pop_last"};
  static const Names kOption = {
      "take", "replace", "insert", "get_or_insert", "get_or_insert_with", "as_mut"};
  // clang-format on
  switch (family) {
    case Family::Sequence: return kSequence.count(method) != 0;
    case Family::Text: return kText.count(method) != 0;
    case Family::Map: return kMap.count(method) != 0;
    case Family::Set: return kSet.count(method) != 0;
    case Family::Option: return kOption.count(method) != 0;
    case Family::None: break;
  }
  return false;
}

// The place as the program wrote it, for messages.
std::string place_text(const ast::AstNode& node) {
  if (const auto* var = node.get_if<ast::Var>()) return var->name;
  if (const auto* field = node.get_if<ast::FieldAccess>()) return place_text(*field->base) + "." + field->field;
  if (const auto* deref = node.get_if<ast::UnaryOp>(); deref && deref->op == "*") {
    return "*" + place_text(*deref->expr);
  }
  if (const auto* sub = node.get_if<ast::Subscript>()) {
    std::string index = "_";
    if (const auto* var = sub->index->get_if<ast::Var>()) index = var->name;
    if (const auto* lit = sub->index->get_if<ast::Lit>()) index = std::to_string(lit->value);
    return place_text(*sub->base) + "[" + index + "]";
  }
  if (const auto* call = node.get_if<ast::Call>(); call && call->receiver) {
    return place_text(**call->receiver) + "." + call->method + "(..)";
  }
  return "_";
}

// Every name a pattern may bind (a unit variant's name too: a binding
// taken for one only hides what the name held outside).
void bound_names(const ast::AstNode& pattern, std::vector<std::string>& out) {
  if (const auto* var = pattern.get_if<ast::Var>()) out.push_back(var->name);
  if (const auto* bind = pattern.get_if<ast::BindPattern>()) out.push_back(bind->name);
  if (const auto* slice = pattern.get_if<ast::SlicePattern>(); slice && !slice->rest_name.empty()) {
    out.push_back(slice->rest_name);
  }
  if (const auto* fields = pattern.get_if<ast::StructPattern>()) {
    for (const auto& field : fields->fields) out.push_back(field.first);
  }
  ctfe::visitor::for_each_child(pattern, [&](const ast::AstNode& child) { bound_names(child, out); });
}

// The names a closure parameter's text binds: every word before its type.
void closure_param_names(std::string_view text, std::vector<std::string>& out) {
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) text = text.substr(0, colon);
  std::string word;
  for (char c : std::string(text) + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      if (word != "mut" && word != "ref") out.push_back(word);
      word.clear();
    }
  }
}

class WriteCheck {
 public:
  using Report = std::function<void(std::string)>;

  WriteCheck(const Declarations* declarations, std::string self_type, const ast::FuncDef& func, Report report,
             Report unsupported)
      : declarations_(declarations),
        self_type_(std::move(self_type)),
        report_(std::move(report)),
        unsupported_(std::move(unsupported)) {
    for (const ast::GenericParam& g : func.generics) generics_.insert(g.name());
  }

  void check(const ast::FuncDef& func) {
    scopes_.emplace_back();
    for (const auto& [name, text] : func.params) bind_parameter(name, text);
    // The body's value is read where its last statement stands.
    for (const ast::AstNode& stmt : func.body) walk(stmt);
    if (func.ret_expr) walk(**func.ret_expr);
    scopes_.clear();
  }

 private:
  const Declarations* declarations_;
  std::string self_type_;
  Report report_;
  Report unsupported_;
  std::set<std::string> generics_;
  std::vector<std::map<std::string, Binding>> scopes_;
  // For each closure being walked: the index of its own scope, and whether
  // it writes to a binding of an outer scope.
  struct OpenClosure {
    size_t scope = 0;
    bool writes = false;
  };
  std::vector<OpenClosure> closures_;
  bool last_closure_writes_ = false;

  // ---- what declarations show ------------------------------------------

  // A declared type text: a borrow of either kind whatever it borrows;
  // a value of its own only when the type is one whose values are never
  // borrows (a type parameter may stand for one).
  Holding holding_of_text(std::string_view text, const std::vector<std::string>* params = nullptr) const {
    text = support::trim_white_space(text);
    if (text.starts_with("&")) {
      std::string_view rest = support::trim_white_space(text.substr(1));
      if (rest.starts_with("'")) {
        const size_t end = rest.find_first_of(" \t");
        rest = end == std::string_view::npos ? std::string_view{} : support::trim_white_space(rest.substr(end));
      }
      if (rest.starts_with("mut ")) return {Held::Unique, std::string(support::trim_white_space(rest.substr(4)))};
      return {Held::Shared, std::string(rest)};
    }
    if (text == "Self" && !self_type_.empty()) return {Held::Owned, self_type_};
    if (text.starts_with("[") || (text.starts_with("(") && text != "()")) return {Held::Owned, std::string(text)};
    const std::string head(head_of(text));
    const bool parameter = params != nullptr && std::find(params->begin(), params->end(), head) != params->end();
    if (head.empty() || parameter || generics_.count(head) || text.find("dyn ") != std::string_view::npos ||
        text.starts_with("impl ") || text.starts_with("*")) {
      return {};
    }
    if (is_library_type(head) || declares(head)) return {Held::Owned, std::string(text)};
    return {};
  }

  // A type of the library whose values are never borrows.
  static bool is_library_type(std::string_view head) {
    static const std::set<std::string_view> kLibrary = {
        "i8",   "i16",     "i32",     "i64",     "i128",     "isize",    "u8",     "u16",  "u32",
        "u64",  "u128",    "usize",   "f32",     "f64",      "bool",     "char",   "String", "Vec",
        "VecDeque", "HashMap", "HashSet", "BTreeMap", "BTreeSet", "Option", "Box"};
    return kLibrary.count(head) != 0;
  }

  bool declares(const std::string& name) const {
    return declarations_ != nullptr &&
           (declarations_->fields_of(name) != nullptr || declarations_->enum_named(name) != nullptr);
  }

  // The declared type of `field` in a value of type `owner`.
  Holding field_holding(const std::string& owner, const std::string& field) const {
    if (declarations_ == nullptr || owner.empty()) return {};
    const std::string head(head_of(owner));
    const ast::Params* fields = declarations_->fields_of(head);
    if (fields == nullptr) return {};
    for (const auto& [name, text] : *fields) {
      // A generic struct's field declared with one of its parameters
      // may hold a borrow.
      if (name == field) return holding_of_text(text, declarations_->type_params_of(head));
    }
    return {};
  }

  // ---- bindings --------------------------------------------------------

  const Binding* find(const std::string& name) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      auto it = scope->find(name);
      if (it != scope->end()) return &it->second;
    }
    return nullptr;
  }

  void bind(const std::string& name, Binding binding) { scopes_.back()[name] = std::move(binding); }

  // The index of the scope that binds `name`; none when nothing does.
  std::optional<size_t> scope_of(const std::string& name) const {
    for (size_t k = scopes_.size(); k-- > 0;) {
      if (scopes_[k].count(name)) return k;
    }
    return std::nullopt;
  }

  // The binding a place is part of, through fields, elements and `*`.
  static const ast::Var* root_of(const ast::AstNode& node) {
    if (const auto* var = node.get_if<ast::Var>()) return var;
    if (const auto* field = node.get_if<ast::FieldAccess>()) return root_of(*field->base);
    if (const auto* sub = node.get_if<ast::Subscript>()) return root_of(*sub->base);
    if (const auto* deref = node.get_if<ast::UnaryOp>(); deref && deref->op == "*") return root_of(*deref->expr);
    return nullptr;
  }

  // A write to `target` inside a closure that captured what it writes.
  void note_write(const ast::AstNode& target) {
    if (closures_.empty()) return;
    const ast::Var* root = root_of(target);
    if (root == nullptr) return;
    const std::optional<size_t> scope = scope_of(root->name);
    if (scope && *scope < closures_.back().scope) closures_.back().writes = true;
  }

  void bind_unknown(const ast::AstNode& pattern) {
    std::vector<std::string> names;
    bound_names(pattern, names);
    for (const std::string& name : names) bind(name, {});
  }

  void bind_parameter(const std::string& name, const std::string& text) {
    if (name == "&self") return bind("self", {{Held::Shared, self_type_}, true, true, false, false});
    if (name == "&mut self") return bind("self", {{Held::Unique, self_type_}, true, true, false, false});
    bind(name, {holding_of_text(text), true, true, false, false});
  }

  // What a `let` without a type learns from its value.
  Holding holding_of_value(const ast::AstNode& value) const {
    if (const auto* borrow = value.get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut")) {
      return {borrow->op == "&" ? Held::Shared : Held::Unique, place(*borrow->expr).holding.type};
    }
    if (const auto* var = value.get_if<ast::Var>()) {
      const Binding* b = find(var->name);
      return b ? b->holding : Holding{};
    }
    if (const auto* lit = value.get_if<ast::StructLit>(); lit && declares(lit->variant)) {
      return {Held::Owned, lit->variant};
    }
    if (value.is<ast::DynamicArrayLit>()) return {Held::Owned, "Vec<_>"};
    if (value.is<ast::ArrayLit>() || value.is<ast::ArrayRepeat>()) return {Held::Owned, "[_]"};
    if (value.is<ast::Lit>() || value.is<ast::FloatLit>() || value.is<ast::Bool>()) return {Held::Owned, "i64"};
    if (const auto* call = value.get_if<ast::Call>(); call && !call->receiver) {
      if (call->method == frontend::macro_expand::kVectorRepeat) return {Held::Owned, "Vec<_>"};
      // A function of the program, not a closure bound here.
      if (find(call->method) == nullptr && declarations_ != nullptr) {
        // `Self` is the called function's, which may not be this one's.
        if (const ast::FuncDef* def = declarations_->definition_of(call->method);
            def && def->generics.empty() && def->ret.find("Self") == std::string::npos) {
          return holding_of_text(def->ret);
        }
      }
    }
    if (const auto* path = value.get_if<ast::PathCall>(); path && !path->path.empty()) {
      static const std::set<std::string_view> kMade = {"String", "Vec",     "VecDeque", "HashMap",
                                                       "HashSet", "BTreeMap", "BTreeSet"};
      const std::string& type = path->path.back();
      if (kMade.count(type) && (path->method == "new" || path->method == "with_capacity")) {
        return {Held::Owned, type + "<_>"};
      }
    }
    return {};
  }

  void bind_let(const ast::Let& let) {
    const ast::AstNode* pattern = &*let.pattern;
    std::optional<std::string> declared = let.ty;
    if (const auto* typed = pattern->get_if<ast::TypeAnnotatedPattern>()) {
      declared = typed->ty;
      pattern = &*typed->pattern;
    }
    const auto* var = pattern->get_if<ast::Var>();
    if (var == nullptr) return bind_unknown(*pattern);
    Holding holding = declared ? holding_of_text(*declared) : holding_of_value(*let.expr);
    const bool writes = let.expr->is<ast::Closure>() && last_closure_writes_ && !let.mut_;
    bind(var->name, {std::move(holding), !let.mut_, false, writes, gives_back_deque(*let.expr)});
  }

  // ---- places ----------------------------------------------------------

  Place place(const ast::AstNode& node) const {
    if (const auto* var = node.get_if<ast::Var>()) {
      const Binding* b = find(var->name);
      if (b == nullptr) return {};
      Place p{std::nullopt, std::nullopt, b->holding};
      if (b->fixed) p.fixed_root = var->name;
      return p;
    }
    if (const auto* field = node.get_if<ast::FieldAccess>()) {
      Place base = place(*field->base);
      return step(base, *field->base, field_holding(base.holding.type, field->field));
    }
    if (const auto* sub = node.get_if<ast::Subscript>()) {
      Place base = place(*sub->base);
      const std::string element = element_of(base.holding.type);
      return step(base, *sub->base, element.empty() ? Holding{} : holding_of_text(element));
    }
    if (const auto* deref = node.get_if<ast::UnaryOp>(); deref && deref->op == "*") {
      Place base = place(*deref->expr);
      const Holding& held = base.holding;
      if (held.held == Held::Shared) return {place_text(*deref->expr), std::nullopt, holding_of_text(held.type)};
      if (held.held == Held::Unique) return {base.behind, std::nullopt, holding_of_text(held.type)};
      if (held.held == Held::Owned && head_of(held.type) == "Box") {
        return {base.behind, base.fixed_root, holding_of_text(arguments_of(held.type))};
      }
      // A raw pointer or a type of the program's own: what it points at
      // is not known to be the borrow's.
      return {};
    }
    return {};
  }

  // A part of the value in `base` (a field, an element), of `part` type,
  // reached through the borrow `base` holds, if it holds one.
  static Place step(const Place& base, const ast::AstNode& base_node, Holding part) {
    Place p{base.behind, std::nullopt, std::move(part)};
    switch (base.holding.held) {
      case Held::Shared:
        if (!p.behind) p.behind = place_text(base_node);
        break;
      case Held::Owned: p.fixed_root = base.fixed_root; break;
      case Held::Unique: case Held::Unknown: break;
    }
    return p;
  }

  // ---- writes ----------------------------------------------------------

  void refuse(std::string message) { report_(std::move(message)); }

  void assigned(const ast::AstNode& target) {
    if (const auto* tuple = target.get_if<ast::Tuple>()) {
      for (const ast::AstNode& part : tuple->elements) assigned(part);
      return;
    }
    note_write(target);
    if (const auto* var = target.get_if<ast::Var>()) {
      const Binding* b = find(var->name);
      if (b && b->fixed && b->parameter) {
        refuse(fmt::format("cannot assign to immutable argument `{0}`; declare it `mut {0}`", var->name));
      } else if (b && b->fixed) {
        refuse(fmt::format("cannot assign twice to immutable variable `{0}`; declare it `let mut {0}`", var->name));
      }
      return;
    }
    const Place p = place(target);
    const std::string shown = place_text(target);
    if (p.behind) {
      refuse(fmt::format("cannot assign to `{}`, which is behind a `&` reference", shown));
    } else if (p.fixed_root) {
      refuse(fmt::format("cannot assign to `{}`, as `{}` is not declared as mutable", shown, *p.fixed_root));
    }
  }

  void borrowed_mutably(const ast::AstNode& target, std::string_view why) {
    note_write(target);
    const Place p = place(target);
    const std::string shown = place_text(target);
    if (p.behind) {
      refuse(fmt::format("cannot borrow `{}` as mutable{}, as it is behind a `&` reference", shown, why));
    } else if (p.fixed_root) {
      refuse(fmt::format("cannot borrow `{}` as mutable{}, as `{}` is not declared as mutable", shown, why,
                         *p.fixed_root));
    }
  }

  // The program's definition of `method` for the type named `head`, under
  // whatever parameter names its impl was written with (`Stack<T>`).
  const ast::FuncDef* method_of(const std::string& head, const std::string& method) const {
    if (declarations_ == nullptr) return nullptr;
    if (const ast::FuncDef* def = declarations_->definition_of(head + "::" + method)) return def;
    for (const std::string& owner : declarations_->method_owners(method)) {
      if (head_of(owner) != head) continue;
      if (const ast::FuncDef* def = declarations_->definition_of(owner + "::" + method)) return def;
    }
    return nullptr;
  }

  // Whether a method of this name called on a value of type `type` takes
  // `&mut self`; false where that is not known.
  bool changes_receiver(const std::string& type, const std::string& method) const {
    if (type.empty()) return false;
    const std::string head(head_of(type));
    if (const ast::FuncDef* def = method_of(head, method)) {
      return !def->params.empty() && def->params.front().first == "&mut self";
    }
    // A library type may be declared too (a stand-in for `use`d modules).
    if ((declares(head) && !is_library_type(head)) || !changes_library_value(family_of(type), method)) return false;
    // An impl for every type (`impl<T: Show> Show for T`) may give the
    // library type a method of that name taking `&self`.
    if (declarations_ == nullptr) return true;
    for (const std::string& owner : declarations_->method_owners(method)) {
      const std::string owner_head(head_of(owner));
      if (!declares(owner_head) && !is_library_type(owner_head)) return false;
    }
    return true;
  }

  // Whether `value` calls a function of the program that gives back a
  // deque through `&mut` (`fn queue(&mut self) -> &mut VecDeque<u32>`).
  bool gives_back_deque(const ast::AstNode& value) const {
    if (declarations_ == nullptr) return false;
    auto deque_result = [&](const ast::FuncDef* def) {
      if (def == nullptr) return false;
      const Holding result = holding_of_text(def->ret);
      return result.held == Held::Unique && head_of(result.type) == "VecDeque";
    };
    if (const auto* call = value.get_if<ast::Call>()) {
      if (!call->receiver) return find(call->method) == nullptr && deque_result(declarations_->definition_of(call->method));
      for (const std::string& owner : declarations_->method_owners(call->method)) {
        if (deque_result(declarations_->definition_of(owner + "::" + call->method))) return true;
      }
      return false;
    }
    if (const auto* path = value.get_if<ast::PathCall>()) {
      return deque_result(declarations_->definition_of(support::join(path->path, "::") + "::" + path->method));
    }
    return false;
  }

  // Growing a deque a function gave back through `&mut` may move its
  // block, which the place it came from would not see.
  void grows_returned_deque(const ast::Call& call) {
    static const std::set<std::string_view> kGrowing = {"push_back", "push_front", "append", "extend",
                                                        "insert",    "resize",     "resize_with"};
    if (!kGrowing.count(call.method)) return;
    const ast::AstNode& receiver = **call.receiver;
    const auto* var = receiver.get_if<ast::Var>();
    const Binding* b = var ? find(var->name) : nullptr;
    if (!(b && b->returned_deque) && !gives_back_deque(receiver)) return;
    unsupported_(fmt::format("`{}` grows a deque a function gave back through `&mut`, which would not take the "
                             "growth; take the deque's owner as a `&mut` parameter and change it there",
                             call.method));
  }

  void method_called(const ast::Call& call) {
    grows_returned_deque(call);
    const ast::AstNode& receiver = **call.receiver;
    Place p = place(receiver);
    if (!changes_receiver(p.holding.type, call.method)) return;
    if (p.holding.held != Held::Shared) note_write(receiver);
    const std::string why = fmt::format(" for `{}`", call.method);
    switch (p.holding.held) {
      case Held::Shared:
        refuse(fmt::format("cannot borrow `*{}` as mutable{}, as it is behind a `&` reference", place_text(receiver),
                           why));
        return;
      case Held::Owned: return borrowed_mutably(receiver, why);
      case Held::Unique:
        // A `&mut` is borrowed again: only a shared borrow on the way stops it.
        if (p.behind) borrowed_mutably(receiver, why);
        return;
      case Held::Unknown: return;
    }
  }

  // ---- the walk --------------------------------------------------------

  void statements(const ast::Nodes& body) {
    scopes_.emplace_back();
    for (const ast::AstNode& stmt : body) walk(stmt);
    scopes_.pop_back();
  }

  void walk(const ast::AstNode& node) {
    if (support::stack_is_low()) {
      support::run_on_fresh_stack([&] { walk(node); });
      return;
    }
    if (node.is<ast::FuncDef>() || node.is<ast::ImplBlock>()) return;  // lowered on its own
    if (const auto* let = node.get_if<ast::Let>()) {
      walk(*let->expr);
      return bind_let(*let);
    }
    if (const auto* assign = node.get_if<ast::Assign>()) {
      walk(*assign->value);
      assigned(*assign->target);
      return walk_place(*assign->target);
    }
    if (const auto* assign = node.get_if<ast::AssignOp>()) {
      walk(*assign->value);
      assigned(*assign->target);
      return walk_place(*assign->target);
    }
    if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut") {
      borrowed_mutably(*borrow->expr, "");
    }
    if (const auto* call = node.get_if<ast::Call>(); call && call->receiver) method_called(*call);
    if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
      if (const Binding* b = find(call->method); b && b->writes_captures) {
        refuse(fmt::format("cannot borrow `{0}` as mutable, as it is not declared as mutable; it changes what it "
                           "captured: declare it `let mut {0}`",
                           call->method));
      }
    }
    if (const auto* branch = node.get_if<ast::If>()) {
      walk(*branch->cond);
      statements(branch->then);
      return statements(branch->else_);
    }
    if (const auto* branch = node.get_if<ast::IfLet>()) {
      walk(*branch->expr);
      scopes_.emplace_back();
      bind_unknown(*branch->pattern);
      statements(branch->then);
      scopes_.pop_back();
      return statements(branch->else_);
    }
    if (const auto* match = node.get_if<ast::Match>()) {
      walk(*match->scrutinee);
      for (const ast::MatchArm& arm : match->arms) {
        scopes_.emplace_back();
        bind_unknown(*arm.pattern);
        if (arm.guard) walk(**arm.guard);
        walk(*arm.body);
        scopes_.pop_back();
      }
      return;
    }
    if (const auto* loop = node.get_if<ast::For>()) {
      walk(*loop->expr);
      scopes_.emplace_back();
      bind_unknown(*loop->pattern);
      statements(loop->body);
      scopes_.pop_back();
      return;
    }
    if (const auto* loop = node.get_if<ast::While>()) {
      walk(*loop->cond);
      return statements(loop->body);
    }
    if (const auto* closure = node.get_if<ast::Closure>()) {
      scopes_.emplace_back();
      std::vector<std::string> names;
      for (const std::string& param : closure->params) closure_param_names(param, names);
      for (const std::string& name : names) bind(name, {});
      closures_.push_back({scopes_.size() - 1, false});
      walk(*closure->body);
      last_closure_writes_ = closures_.back().writes;
      closures_.pop_back();
      scopes_.pop_back();
      return;
    }
    if (const auto* macro = node.get_if<ast::MacroCall>()) {
      // A formatting macro's named argument (`w = 10`) reads as an
      // assignment; it names the argument, not a variable.
      for (const ast::AstNode& arg : macro->args) {
        const auto* named = arg.get_if<ast::Assign>();
        walk(named ? *named->value : arg);
      }
      return;
    }
    if (const auto* block = node.get_if<ast::Block>()) return statements(block->body);
    if (const auto* loop = node.get_if<ast::Loop>()) return statements(loop->body);
    if (const auto* block = node.get_if<ast::Unsafe>()) return statements(block->body);
    if (const auto* block = node.get_if<ast::ComptimeBlock>()) return statements(block->body);
    ctfe::visitor::for_each_child(node, [&](const ast::AstNode& child) { walk(child); });
  }

  // The expressions inside a place written to: indices, calls.
  void walk_place(const ast::AstNode& target) {
    if (target.is<ast::Var>()) return;
    if (const auto* field = target.get_if<ast::FieldAccess>()) return walk_place(*field->base);
    if (const auto* sub = target.get_if<ast::Subscript>()) {
      walk_place(*sub->base);
      return walk(*sub->index);
    }
    if (const auto* deref = target.get_if<ast::UnaryOp>(); deref && deref->op == "*") return walk_place(*deref->expr);
    if (const auto* tuple = target.get_if<ast::Tuple>()) {
      for (const ast::AstNode& part : tuple->elements) walk_place(part);
      return;
    }
    walk(target);
  }
};

}  // namespace

void MirGen::refuse_forbidden_writes(const ast::FuncDef& func) {
  WriteCheck check(
      declarations_, context_.self_type(), func,
      [this](std::string message) { report("E7019", "Mutability mismatch: " + std::move(message)); },
      [this](std::string message) { report("E4004", "Unsupported feature: " + std::move(message)); });
  check.check(func);
}

}  // namespace kivo::middle::mir::gen
