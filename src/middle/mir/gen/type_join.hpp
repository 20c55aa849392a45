// The type of a value made of parts: the branches of an `if` or a `match`,
// the elements of an array or vector, an accumulator's seed and what is
// stored in it later, the values put into one map, the arguments of `max`.
// Every such place asks `join_types`, so they agree on one rule: a part
// whose type is still open takes the type of the part that has one.
//
// Two things are open. An integer literal written without a suffix has no
// type of its own until it meets one (`if c { u } else { 0 }` is a u64);
// it is recorded as i64 and marked open beside it. An element nothing has
// fixed (`vec![]`, `Vec::new()`, `HashMap::new()`) is the untyped element
// lowering already records. A value nothing fixes at all settles as i64.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen {

using types::Type;

// The stand-in for an integer whose type nothing has fixed yet; it lives
// only in `OpenParts`, never in a Mir's type table.
Type open_integer();
bool is_open_integer(const Type& type);
// Whether `type` or a part of it is an open integer.
bool holds_open_integer(const Type& type);
// `type` with every open integer an i64, what such a value holds when
// nothing fixes it.
Type settled(const Type& type);

// The one type two parts have together: equal types; an open integer
// beside an integer type takes that type; an element nothing has fixed
// takes the other part's; tuples, arrays, vectors, options, results, maps
// and sets part by part. None when the parts have no common type.
std::optional<Type> join_types(const Type& a, const Type& b);

// The open parts of the values of one function, by id. The type table holds
// each value's settled type; this holds what is still open in it. An entry
// is believed only while the settled form of its type is the recorded
// type, so a value given another type since leaves its stale entry behind.
class OpenParts {
 public:
  // `open` is the value's type with its open parts; one without any
  // forgets the id.
  void note(uint32_t id, const Type& open);
  // The type of `id` with its open parts, given the type recorded for it.
  std::optional<Type> of(uint32_t id, const Type* recorded) const;
  // Whether `id` holds an open integer, given the type recorded for it.
  bool holds_integer(uint32_t id, const Type* recorded) const {
    return recorded && id < integers_.size() && integers_[id] && recorded->is(types::TypeTag::I64);
  }
  void clear() {
    integers_.clear();
    compound_.clear();
  }

 private:
  // Ids holding an open integer, the common case (every bare literal).
  std::vector<bool> integers_;
  std::unordered_map<uint32_t, Type> compound_;
};

}  // namespace kivo::middle::mir::gen
