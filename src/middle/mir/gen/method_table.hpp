// A receiver kind's methods by name: each row names a method and the handler
// that lowers it. A handler gives none when the call is not one it lowers (an
// argument count it does not take, a receiver of another shape), and the
// caller goes on to the general call path. Adding or refusing a method is one
// row; a family of methods sharing code shares a handler.
#pragma once

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kivo::middle::mir::gen {

template <class Handler>
class MethodTable {
 public:
  MethodTable(std::initializer_list<std::pair<const std::string_view, Handler>> rows) : rows_(rows) {}

  // The handler lowering `method`, or null when the kind has no such method.
  const Handler* find(std::string_view method) const {
    auto it = rows_.find(method);
    return it == rows_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string_view, Handler> rows_;
};

}  // namespace kivo::middle::mir::gen
