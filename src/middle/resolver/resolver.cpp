// The resolver's life cycle and its small queries.
// Needs: nothing at creation; the working directory is where the
// specialization-cache file is read and written.
// Guarantees: creation never fails (a bad cache file is passed over) and
// destruction writes the cache file without throwing. Every lowering starts
// from a fresh generator, so one call never sees another's state.
#include "middle/resolver/resolver.hpp"

#include <iterator>
#include <set>

#include "middle/mir/gen/mir_gen.hpp"
#include "middle/types/derive.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

// Creation, in order: the impl and instance tables, the move checker behind
// its guard, the constant, signature and function tables, the module loader
// rooted at ".", the macro expander (member initialisers, in declaration
// order); then the built-in signatures, which already go through `register_`;
// then the entries of the cache file.
Resolver::Resolver()
    : borrow_checker{{}, BorrowChecker::new_()},
      module_resolver(ModuleResolver::new_(".")),
      macro_expander(MacroExpander::default_()) {
  register_builtin_functions();
  load_specialization_cache();
}

Resolver::~Resolver() { persist_specialization_cache(); }

void Resolver::set_source_dir(const std::filesystem::path& path) {
  // "app/src/main.k" -> "app/src", "main.k" -> "" (the current directory);
  // "" and "/" have no parent to move to.
  if (path.empty() || path == path.root_path()) return;
  module_resolver.root = path.parent_path();
}

ast::Nodes Resolver::get_registered_funcs() const {
  ast::Nodes out;
  out.reserve(functions.size());
  for (const auto& [name, def] : functions) out.push_back(def);
  return out;
}

std::vector<const ast::AstNode*> Resolver::registered_definitions() const {
  std::vector<const ast::AstNode*> out;
  out.reserve(functions.size());
  for (const auto& [name, def] : functions) out.push_back(&def);
  return out;
}

const ast::AstNode* Resolver::registered_definition(const std::string& name) const { return functions.find(name); }

const Signature* Resolver::get_func_signature(std::string_view name) const {
  return signatures.find(std::string(name));
}

namespace {

// A type or trait as an impl names it, without path, borrow or type
// arguments: `&mut fmt::Debug` and `Slot<T>` are `Debug` and `Slot`.
std::string bare_type_name(std::string_view text) {
  text = support::trim_white_space(text);
  while (text.starts_with('&')) text = support::trim_white_space(text.substr(1));
  if (text.starts_with("mut ")) text = support::trim_white_space(text.substr(4));
  text = text.substr(0, text.find('<'));
  if (const size_t colons = text.rfind("::"); colons != std::string_view::npos) text.remove_prefix(colons + 2);
  return std::string(support::trim_white_space(text));
}

}  // namespace

// The resolver's tables as lowering asks for them.
class ResolverDeclarations final : public mir::gen::Declarations {
 public:
  explicit ResolverDeclarations(const Resolver& r) : r_(r) {}

  const std::string* result_of(const std::string& function) const override {
    auto it = r_.result_texts_.find(function);
    return it == r_.result_texts_.end() ? nullptr : &it->second;
  }
  const ast::Params* fields_of(const std::string& struct_name) const override {
    auto it = r_.struct_fields_.find(struct_name);
    return it == r_.struct_fields_.end() ? nullptr : &it->second;
  }
  const std::string* field_by_name(const std::string& field) const override {
    auto it = r_.field_types_.find(field);
    return it == r_.field_types_.end() || !it->second ? nullptr : &*it->second;
  }
  bool names_item(const std::string& name) const override {
    return r_.signatures.find(name) || r_.functions.find(name) || r_.item_names_.count(name) ||
           r_.consts.find(name) || r_.const_exprs.find(name);
  }
  const std::string* self_type_of(const std::string& function) const override {
    auto it = r_.self_types_.find(function);
    return it == r_.self_types_.end() ? nullptr : &it->second;
  }
  const ast::FuncDef* definition_of(const std::string& function) const override {
    const ast::AstNode* item = r_.functions.find(function);
    return item ? item->get_if<ast::FuncDef>() : nullptr;
  }
  const std::vector<std::string>* type_params_of(const std::string& struct_name) const override {
    auto it = r_.struct_type_params_.find(struct_name);
    return it == r_.struct_type_params_.end() ? nullptr : &it->second;
  }
  const ast::EnumDef* enum_named(const std::string& name) const override {
    auto it = r_.enums_.find(name);
    return it == r_.enums_.end() ? nullptr : &it->second;
  }
  std::vector<const ast::EnumDef*> enums_with_variant(const std::string& variant) const override {
    std::vector<const ast::EnumDef*> out;
    for (const auto& [name, def] : r_.enums_)
      for (const auto& v : def.variants)
        if (v.first == variant) out.push_back(&def);
    return out;
  }
  std::vector<std::string> method_owners(const std::string& method) const override {
    auto it = r_.method_owners_.find(method);
    if (it == r_.method_owners_.end()) return {};
    return {it->second.begin(), it->second.end()};
  }
  const ast::ConceptDef* trait_named(const std::string& name) const override {
    auto it = r_.traits_.find(name);
    return it == r_.traits_.end() ? nullptr : &it->second;
  }
  std::vector<std::string> implementors(const std::string& trait) const override {
    std::vector<std::string> out;
    for (const auto& [key, body] : r_.impls)
      if (key.first == trait) out.push_back(key.second);
    return out;
  }
  std::vector<const ast::FuncDef*> definitions() const override {
    std::vector<const ast::FuncDef*> out;
    for (const auto& [name, item] : r_.functions)
      if (const auto* def = item.get_if<ast::FuncDef>()) out.push_back(def);
    return out;
  }
  std::optional<bool> has_trait(const std::string& type, std::string_view trait) const override {
    auto own = r_.own_type_attrs_.find(type);
    if (own == r_.own_type_attrs_.end()) return std::nullopt;
    if (types::derives(own->second, trait)) return true;
    for (const auto& [key, body] : r_.impls) {
      if (bare_type_name(key.first) != trait) continue;
      const std::string implementor = bare_type_name(key.second);
      if (implementor == type) return true;
      // A blanket impl, or one for a type the program does not declare.
      if (!r_.own_type_attrs_.count(implementor)) return std::nullopt;
    }
    return false;
  }
  int64_t trait_object_tag(const std::string& type) const override {
    // Numbered in name order, so every function lowered agrees.
    std::set<std::string> types;
    for (const auto& [key, body] : r_.impls)
      if (!key.first.empty() && r_.traits_.count(key.first)) types.insert(key.second);
    auto it = types.find(type);
    return it == types.end() ? 0 : static_cast<int64_t>(std::distance(types.begin(), it)) + 1;
  }

 private:
  const Resolver& r_;
};

Mir Resolver::lower_to_mir(const ast::AstNode& definition) const {
  const auto* def = definition.get_if<ast::FuncDef>();
  if (def && host_declared_.count(def->name) && def->body.empty() && !def->ret_expr) {
    // Supplied by the runtime: declared, never defined here.
    Mir declared;
    declared.name = def->name;
    for (size_t k = 0; k < def->params.size(); ++k)
      declared.params.emplace_back(def->params[k].first, static_cast<uint32_t>(k));
    return declared;
  }
  mir::gen::ConstTable globals;
  mir::gen::ConstExprTable pending;
  for (const auto& [name, init] : const_exprs)
    if (init) pending.insert_or_assign(name, *init);
  // The latest definition of a name wins: a value registered earlier under a
  // name whose latest initialiser has none is not used.
  for (const auto& [name, value] : consts)
    if (!pending.count(name)) globals.insert_or_assign(name, value);
  ResolverDeclarations declarations(*this);
  // Each lowering may learn the payload of a `let x = None;` from a later
  // store (one learnt type can lead to the next); the last lowering, which
  // learnt nothing new, is the function's.
  mir::gen::MirGen::LetTypes let_types;
  constexpr int kMostLowerings = 4;
  for (int round = 1;; ++round) {
    mir::gen::MirGen gen = mir::gen::MirGen::new_()
                               .with_global_consts(globals)
                               .with_const_exprs(pending)
                               .with_declarations(declarations)
                               .with_let_types(let_types);
    Mir mir = gen.lower_to_mir(definition);
    if (gen.learnt_let_types().empty() || round == kMostLowerings) return mir;
    for (const auto& [let, type] : gen.learnt_let_types()) let_types.insert_or_assign(let, type);
  }
}

std::optional<ast::Nodes> Resolver::resolve_impl(std::string_view concept_, std::string_view type) const {
  const ast::Nodes* body = impls.find({std::string(concept_), std::string(type)});
  if (!body) return std::nullopt;
  return *body;
}

bool Resolver::is_abi_stable(const MonoKey& key) {
  for (const std::string& arg : key.type_args)
    if (!specialization::is_cache_safe(arg)) return false;
  return true;
}

}  // namespace kivo::middle::resolver
