// A cache of the legacy checker's expression types, keyed by a digest of the
// node's shape, and a checker that fills it while it walks the items.
//
// Keys are coarse on purpose: a call is keyed by its function name and
// argument count, an operation by its operator, so nodes that differ only in
// their operands share one entry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "frontend/ast/ast.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/types/type.hpp"

namespace kivo::middle::resolver {

struct AstNodeKey {
  std::string variant;  // the node's variant name: "Lit", "Call", "FuncDef"
  uint64_t hash = 0;    // SipHash-1-3 (keys 0, 0) of the variant name and the node's keyed parts

  static AstNodeKey from_node(const ast::AstNode& node);
  bool operator==(const AstNodeKey&) const = default;
};

struct AstNodeKeyHash {
  size_t operator()(const AstNodeKey& key) const { return static_cast<size_t>(key.hash); }
};

class TypeCache {
 public:
  static TypeCache new_() { return {}; }

  // Leaves the counters alone: only a checker decides what counts as a use.
  std::optional<Type> get(const ast::AstNode& node) const;
  // Replaces an earlier type under the same key.
  void insert(const ast::AstNode& node, Type type);
  // Empties the map and zeroes both counters.
  void clear();
  size_t size() const { return entries_.size(); }

  uint64_t hits = 0;
  uint64_t misses = 0;

 private:
  std::unordered_map<AstNodeKey, Type, AstNodeKeyHash> entries_;
};

struct CachingTypeChecker {
  std::unique_ptr<Resolver> resolver;
  TypeCache cache;

  static CachingTypeChecker new_(std::unique_ptr<Resolver> resolver) { return {std::move(resolver), {}}; }

  // Types every uncached item with the legacy `infer_type` and counts hits
  // and misses. Always true: that typing never fails. Files nothing.
  bool typecheck(const ast::Nodes& items);
};

}  // namespace kivo::middle::resolver
