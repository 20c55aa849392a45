// What the declarations of the function being lowered say of its
// parameters' and variables' slots beyond their types: a plain integer, a
// `Box<T>`, a language array, a `&mut`, a borrow of a struct living
// elsewhere.
#pragma once

#include <cstdint>
#include <set>

namespace kivo::middle::mir::gen {

class LocalFacts {
 public:
  // Declared with a plain integer type.
  void mark_declared_integer(uint32_t slot) { integers_.insert(slot); }
  bool is_declared_integer(uint32_t slot) const { return integers_.count(slot) != 0; }

  // Declared `Box<T>`: a box is the value it holds, so `*` of one is that
  // value.
  void mark_box(uint32_t slot) { boxes_.insert(slot); }
  bool is_box(uint32_t slot) const { return boxes_.count(slot) != 0; }

  // Written `[dynamic]T`.
  void mark_language_array(uint32_t slot) { language_arrays_.insert(slot); }
  void unmark_language_array(uint32_t slot) { language_arrays_.erase(slot); }
  bool is_language_array(uint32_t slot) const { return language_arrays_.count(slot) != 0; }

  // A parameter declared `&mut T`, a `&mut self` receiver, or a local
  // holding a `&mut`.
  void mark_mut_ref(uint32_t slot) { mut_refs_.insert(slot); }
  bool is_mut_ref(uint32_t slot) const { return mut_refs_.count(slot) != 0; }

  // A parameter declared `&mut &T` of a struct, array or map: read through
  // the caller's variable, to which `*r = other` gives another borrow.
  void mark_borrow_place(uint32_t slot) { borrow_places_.insert(slot); }
  bool is_borrow_place(uint32_t slot) const { return borrow_places_.count(slot) != 0; }

  // An option holding a struct that lives elsewhere (`map.get_mut(k)`), a
  // variable bound to one, or what unwrapping one gives: a borrow, which a
  // let binds as it is where an owned struct would be copied.
  void mark_borrowed(uint32_t slot) { borrowed_.insert(slot); }
  bool is_borrowed(uint32_t slot) const { return borrowed_.count(slot) != 0; }

  // Bound by a `let` with no type from a float literal (`let mut best = 0.0;`):
  // held as an f64, though its width is the one the places it goes to want.
  void mark_literal_float(uint32_t slot) { literal_floats_.insert(slot); }
  bool is_literal_float(uint32_t slot) const { return literal_floats_.count(slot) != 0; }

  // Declared or made a `VecDeque`: held as a vector, but its `remove`
  // gives an option.
  void mark_deque(uint32_t slot) { deques_.insert(slot); }
  bool is_deque(uint32_t slot) const { return deques_.count(slot) != 0; }

  // Bound by a `let` to a value the program built (`W(5)`, `W { .. }`,
  // `W::new()`), never to a borrow: `*x` of one goes through its own `Deref`.
  void mark_built(uint32_t slot) { built_.insert(slot); }
  bool is_built(uint32_t slot) const { return built_.count(slot) != 0; }

  void clear() { *this = LocalFacts(); }

 private:
  std::set<uint32_t> integers_;
  std::set<uint32_t> boxes_;
  std::set<uint32_t> built_;
  std::set<uint32_t> language_arrays_;
  std::set<uint32_t> mut_refs_;
  std::set<uint32_t> borrow_places_;
  std::set<uint32_t> borrowed_;
  std::set<uint32_t> literal_floats_;
  std::set<uint32_t> deques_;
};

}  // namespace kivo::middle::mir::gen
