// The program's own module tree: `mod name;` files read into their
// declarations, then every module's items brought to one list under names
// that say where they live, so the later stages, which know one namespace,
// call the function the path names.
// Needs: items as parsed from the compiled file. Guarantees: on success no
// `ModDef` is left; a free function, constant or static of module `a::b`
// is named "a::b::name" and every path, `use` and bare name that reaches it
// is written so; types and traits keep their bare names, which must then be
// unique over the tree; a `use` the tree does not answer (std, a file the
// module loader finds) stays, moved to the top level.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "frontend/ast/ast.hpp"

namespace kivo::frontend::modules {

struct ModuleFault {
  std::string code;  // "E6001", ...
  std::string message;
};

// `#[cfg(test)] mod tests { .. }`: left out of the program.
bool is_test_only(const ast::ModDef& mod);

// Reads and parses one module file; nullopt when it cannot (the reader has
// reported why).
using ReadModuleFile = std::function<std::optional<ast::Nodes>(const std::filesystem::path&)>;

// Fills each `mod name;` with the items of name.k or name/mod.k in the
// directory of its parent module's children.
std::optional<ModuleFault> load_module_files(ast::Nodes& items, const std::filesystem::path& root_file,
                                             const ReadModuleFile& read);

// A fault where the program names what Rust gives it no way to name: a
// library name outside the prelude that no `use` of the program brings in
// (E3004; a whole path needs none), an `impl` of a type nobody declares
// (E2010), a free function taking `self` (E1001), or a `main` written only
// inside another function (E4001). Needs the module files loaded.
std::optional<ModuleFault> refuse_names_out_of_scope(ast::Nodes& items);

// Moves the types, traits, impls and `use`s written in function bodies out
// to their module's items, and names each function declared in a body
// whose name is taken elsewhere with a name of its own, which the uses that
// see it follow. Refuses (E6004) one name defined twice at one level (the
// program's, a module's, an impl's, a block's) and one type name declared
// in two bodies.
std::optional<ModuleFault> settle_body_items(ast::Nodes& items);
// `text` (a message) with each name `settle_body_items` gave a body's
// function written as the program wrote it.
std::string written_names(std::string_view text);

// Brings every module's items to the top level under qualified names.
std::optional<ModuleFault> flatten_modules(ast::Nodes& items);

// Writes each type alias's type where the alias is named: in signatures,
// fields, annotations, casts, generic arguments, and `Alias::f()` or
// `Alias { .. }` of an alias of a struct. Needs the items flattened. A fault:
// an alias that names itself.
std::optional<ModuleFault> expand_type_aliases(ast::Nodes& items);

// Renames the functions of impls of one generic trait for one type written
// for several type arguments (`impl From<A> for E`, `impl From<B> for E`):
// "from$0", "from$1", .. in the order written, so that each stays callable
// and a call picks by its argument. A fault: such an impl whose function
// takes `self` or more than one parameter.
std::optional<ModuleFault> name_trait_overloads(ast::Nodes& items);

// A fault where one type would have two methods of one name: its own and a
// trait's (written in the impl or a default of the trait), or two traits'.
// Later stages know a method by its type and name alone.
std::optional<ModuleFault> refuse_methods_of_one_name(const ast::Nodes& items);

// A fault (E2017) where an impl of the program's own trait leaves out a
// method the trait declares without a body, or one of its associated types:
// nothing would answer a call, or say what `Self::Out` is.
std::optional<ModuleFault> refuse_incomplete_impls(const ast::Nodes& items);

// A fault where an impl of a library trait cannot stand: the type derives
// the trait as well (E2018), or the impl leaves out a method or the
// associated type the trait asks for, `next` or `type Item` of an
// `Iterator` (E2017). Needs the items flattened.
std::optional<ModuleFault> refuse_trait_impl_faults(const ast::Nodes& items);

// Writes the float constants a `use std::f64::consts::PI;` (or `use
// std::f32::consts;`) brings in by their full paths where they are read,
// and calls of the `std::mem` functions a `use` names by their paths.
// Needs the items flattened, so every such `use` is at the top level.
void name_standard_constants(ast::Nodes& items);

}  // namespace kivo::frontend::modules
