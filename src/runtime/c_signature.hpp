// A host function's C signature as text, one letter per type, result first:
// v void, p pointer, l 64-bit integer, q/Q 128-bit, i/u 32-bit signed or
// unsigned, h/H 16-bit, c/b 8-bit (b also bool), d double, f float, ? any
// other type. Compiled code holds every value in 64 bits; the letters say
// how a call converts into and out of the C types.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>

namespace kivo::runtime {

template <class T>
constexpr char type_code() {
  if constexpr (std::is_void_v<T>) {
    return 'v';
  } else if constexpr (std::is_pointer_v<T>) {
    return 'p';
  } else if constexpr (std::is_same_v<T, double>) {
    return 'd';
  } else if constexpr (std::is_same_v<T, float>) {
    return 'f';
  } else if constexpr (std::is_same_v<T, __int128>) {
    return 'q';
  } else if constexpr (std::is_same_v<T, unsigned __int128>) {
    return 'Q';
  } else if constexpr (std::is_integral_v<T>) {
    constexpr bool is_signed = std::is_signed_v<T> && !std::is_same_v<T, bool>;
    switch (sizeof(T)) {
      case 8: return 'l';
      case 4: return is_signed ? 'i' : 'u';
      case 2: return is_signed ? 'h' : 'H';
      case 1: return is_signed ? 'c' : 'b';
    }
  }
  return '?';
}

template <class R, class... Args>
inline constexpr std::array<char, sizeof...(Args) + 2> kTypeSignature = {type_code<R>(), type_code<Args>()..., '\0'};

// The signature text of a function type, with static storage.
template <class R, class... Args, bool N>
constexpr std::string_view signature_of(R (*)(Args...) noexcept(N)) {
  return std::string_view(kTypeSignature<R, Args...>.data(), sizeof...(Args) + 1);
}

// The signature of the exported host function of that name, or "".
std::string_view host_signature(std::string_view name) noexcept;

}  // namespace kivo::runtime
