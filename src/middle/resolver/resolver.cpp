// The resolver's life cycle and its small queries.
// Needs: nothing at creation; the working directory is where the
// specialization-cache file is read and written.
// Guarantees: creation never fails (a bad cache file is passed over) and
// destruction writes the cache file without throwing. Every lowering starts
// from a fresh generator, so one call never sees another's state.
#include "middle/resolver/resolver.hpp"

#include "middle/mir/gen/mir_gen.hpp"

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

bool Resolver::typecheck(const ast::Nodes& /*items*/) { return true; }

Type Resolver::infer_type(const ast::AstNode& /*expr*/) const { return Type::from_tag(types::TypeTag::I64); }

ast::Nodes Resolver::get_registered_funcs() const {
  ast::Nodes out;
  out.reserve(functions.size());
  for (const auto& [name, def] : functions) out.push_back(def);
  return out;
}

const Signature* Resolver::get_func_signature(std::string_view name) const {
  return signatures.find(std::string(name));
}

Mir Resolver::lower_to_mir(const ast::AstNode& definition) const {
  mir::gen::ConstTable globals;
  mir::gen::ConstExprTable pending;
  for (const auto& [name, init] : const_exprs)
    if (init) pending.insert_or_assign(name, *init);
  // The latest definition of a name wins: a value registered earlier under a
  // name whose latest initialiser has none is not used.
  for (const auto& [name, value] : consts)
    if (!pending.count(name)) globals.insert_or_assign(name, value);
  auto returns_bool = [this](const std::string& name) {
    const Signature* sig = signatures.find(name);
    return sig && sig->ret.is(types::TypeTag::Bool);
  };
  auto field_is_bool = [this](const std::string& field) {
    auto it = field_is_bool_.find(field);
    return it != field_is_bool_.end() && it->second;
  };
  return mir::gen::MirGen::new_()
      .with_global_consts(std::move(globals))
      .with_const_exprs(std::move(pending))
      .with_bool_results(returns_bool, field_is_bool)
      .lower_to_mir(definition);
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
