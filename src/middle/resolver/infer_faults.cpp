// Faults the inference rules find where a value's type is already known
// where it is used: no reading of the program could make them right, so
// each is filed as a finding of its item at once, beside what solving finds
// later. A type still unknown there is never judged: the rules must not
// reject a valid program.
#include <fmt/format.h>

#include <string>

#include "middle/resolver/new_resolver.hpp"

namespace kivo::middle::resolver {

using types::Type;
using types::TypeTag;

namespace {

const Type& without_refs(const Type& t) {
  const Type* at = &t;
  while (const auto* r = at->as<Type::Ref>()) at = &*r->referent;
  return *at;
}

bool is_unsigned(TypeTag tag) {
  return tag == TypeTag::U8 || tag == TypeTag::U16 || tag == TypeTag::U32 || tag == TypeTag::U64 ||
         tag == TypeTag::Usize;
}

// Values of these have no `-` and are never an `Option` or a `Result`.
bool is_plain_data(const Type& t) {
  switch (t.tag()) {
    case TypeTag::Bool: case TypeTag::Char: case TypeTag::Str:
      return true;
    default:
      return t.as<Type::Tuple>() || t.as<Type::Array>() || t.as<Type::Slice>() || t.as<Type::DynamicArray>() ||
             (t.as<Type::Named>() && t.as<Type::Named>()->name == "String");
  }
}

}  // namespace

void InferContext::certain(std::string message) {
  certain_failures_.emplace_back(item_names_[current_item_], std::move(message));
}

void InferContext::check_negated(const Type& operand) {
  const Type& bare = without_refs(operand);
  bool refused = is_unsigned(bare.tag()) || is_plain_data(bare);
  if (const auto* named = bare.as<Type::Named>(); named && !refused) {
    refused = declared_types_.count(named->name) != 0 && negatable_types_.count(named->name) == 0;
  }
  if (refused) certain(fmt::format("cannot apply unary operator `-` to type `{}`", bare.display_name()));
}

bool InferContext::never_tried(const Type& t) const {
  const Type& bare = without_refs(t);
  if (const auto* named = bare.as<Type::Named>()) {
    return named->name == "String" || declared_structs_.count(named->name) != 0;
  }
  return is_plain_data(bare) || is_integer_type(bare) || bare.is(TypeTag::F32) || bare.is(TypeTag::F64);
}

void InferContext::check_tried(const Type& tried) {
  if (never_tried(tried)) {
    certain(fmt::format("the `?` operator applies to an `Option` or a `Result`, not to `{}`",
                        without_refs(tried).display_name()));
  }
  if (return_types_.empty()) return;
  const Type ret = now(return_types_.back());
  if (never_tried(ret)) {
    certain(fmt::format("the `?` operator can only be used in a function that returns `Option` or `Result`, "
                        "and this one returns `{}`",
                        ret.display_name()));
  }
}

// Only a solved type that no reading could make the unit type counts: an
// unknown one, or one of the library this check does not model, is left.
bool InferContext::surely_a_value(const Type& t) const {
  static constexpr std::string_view kLibraryValues[] = {"String", "Vec",      "Option", "Result", "HashMap",
                                                        "HashSet", "BTreeMap", "BTreeSet", "VecDeque", "Box"};
  const Type& bare = without_refs(t);
  if (is_integer_type(bare) || bare.is(TypeTag::F32) || bare.is(TypeTag::F64) || bare.is(TypeTag::Bool) ||
      bare.is(TypeTag::Char) || bare.is(TypeTag::Str) || bare.as<Type::Array>()) {
    return true;
  }
  if (const auto* tuple = bare.as<Type::Tuple>()) return !tuple->elements.empty();
  if (const auto* named = bare.as<Type::Named>()) {
    if (declared_types_.count(named->name) != 0) return true;
    for (std::string_view library : kLibraryValues) {
      if (named->name == library) return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> InferContext::values_left_open() const {
  std::vector<std::pair<std::string, std::string>> found;
  for (const OpenTail& tail : open_tails_) {
    const Type solved = substitution_.resolve(tail.type);
    if (!surely_a_value(solved)) continue;
    found.emplace_back(item_names_[tail.item],
                       fmt::format("Type mismatch: expected (), found {}: {} ends in a value without `;`",
                                   solved.display_name(), tail.what));
  }
  return found;
}

}  // namespace kivo::middle::resolver
