// The node digest behind the type cache, and the caching walk.
#include "middle/resolver/type_cache.hpp"

#include <vector>

#include "support/siphash.hpp"

namespace kivo::middle::resolver {

namespace {

// The bytes a key's hash reads: each text ends with 0xFF so that adjacent
// texts cannot run into each other; numbers are 8 bytes, little-endian.
class KeyBytes {
 public:
  // Adjacent texts stay apart: "ab" then "c" gives `ab FF c FF`, while "a" then "bc" gives `a FF
  // bc FF`.
  KeyBytes& text(std::string_view t) {
    bytes_.insert(bytes_.end(), t.begin(), t.end());
    bytes_.push_back(0xFF);
    return *this;
  }
  KeyBytes& number(uint64_t n) {
    // The lowest byte goes first whatever the host's byte order: 258 becomes 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(n >> (8 * i)));
    return *this;
  }
  uint64_t digest() const { return support::siphash13(0, 0, bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

AstNodeKey AstNodeKey::from_node(const ast::AstNode& node) {
  const std::string_view variant = node.kind_name();
  KeyBytes bytes;
  bytes.text(variant);
  // A kind without a branch here adds nothing beyond its variant name, so every `Let` gets the
  // same key.
  if (const auto* def = node.get_if<ast::FuncDef>()) bytes.text(def->name).number(def->params.size());
  else if (const auto* call = node.get_if<ast::Call>()) bytes.text(call->method).number(call->args.size());
  else if (const auto* lit = node.get_if<ast::Lit>()) bytes.number(static_cast<uint64_t>(lit->value));
  else if (const auto* var = node.get_if<ast::Var>()) bytes.text(var->name);
  else if (const auto* bin = node.get_if<ast::BinaryOp>()) bytes.text(bin->op);
  // The digest replaces the node: two nodes count as equal when variant name and digest agree, and
  // the node itself is not compared again.
  return AstNodeKey{std::string(variant), bytes.digest()};
}

std::optional<Type> TypeCache::get(const ast::AstNode& node) const {
  auto found = entries_.find(AstNodeKey::from_node(node));
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void TypeCache::insert(const ast::AstNode& node, Type type) {
  entries_.insert_or_assign(AstNodeKey::from_node(node), std::move(type));
}

void TypeCache::clear() {
  entries_.clear();
  hits = 0;
  misses = 0;
}

bool CachingTypeChecker::typecheck(const ast::Nodes& items) {
  for (const ast::AstNode& item : items) {
    // An item inserted earlier in this same walk counts too: two functions with one name and two
    // parameters each give one miss, then one hit.
    if (cache.get(item)) {
      ++cache.hits;
      continue;
    }
    ++cache.misses;
    cache.insert(item, resolver->infer_type(item));
  }
  return true;
}

}  // namespace kivo::middle::resolver
