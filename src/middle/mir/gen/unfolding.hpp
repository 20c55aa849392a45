// Names whose lowering is under way, inline and part by part: one reached
// again inside itself (a type whose fields hold it, a constant whose
// initialiser names it) would unfold forever, so it is caught instead.
#pragma once

#include <set>
#include <string>
#include <utility>

namespace kivo::middle::mir::gen {

// While alive, `name` is in `names`; `fresh` is false when it was there
// already: a type whose fields hold it again, which would unfold forever.
class NameInUse {
 public:
  NameInUse(std::set<std::string>& names, std::string name)
      : names_(names), name_(std::move(name)), fresh(names_.insert(name_).second) {}
  ~NameInUse() {
    if (fresh) names_.erase(name_);
  }
  NameInUse(const NameInUse&) = delete;
  NameInUse& operator=(const NameInUse&) = delete;

 private:
  std::set<std::string>& names_;
  std::string name_;

 public:
  const bool fresh;
};

class Unfolding {
 public:
  // The enum `name`'s inline `==` (or ordering, or hash key) is being lowered
  // while the result lives.
  NameInUse comparing(std::string name) { return NameInUse(comparing_, std::move(name)); }
  // The type `name`'s `{:?}` is being lowered part by part, inline; false
  // when it was already.
  bool start_debugging(const std::string& name) { return debugging_.insert(name).second; }
  void end_debugging(const std::string& name) { debugging_.erase(name); }
  // The constant `name`'s initialiser is being lowered in place; false when
  // it was already: a use of it inside its own initialiser reads 0.
  bool start_expanding(const std::string& name) { return expanding_.insert(name).second; }
  void end_expanding(const std::string& name) { expanding_.erase(name); }

 private:
  std::set<std::string> comparing_;
  std::set<std::string> debugging_;
  std::set<std::string> expanding_;
};

}  // namespace kivo::middle::mir::gen
