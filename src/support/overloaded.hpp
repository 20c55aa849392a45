// Overloaded: one visitor out of several lambdas, for std::visit over variants.
#pragma once

namespace kivo::support {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace kivo::support
