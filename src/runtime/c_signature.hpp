// A host function's C signature as text, one letter per type, result first:
// v void, p pointer to an object the runtime made (a handle) or to memory,
// s NUL-terminated text (const char*), a digit a function pointer taking
// that many arguments, l 64-bit integer, q/Q 128-bit, i/u 32-bit signed or
// unsigned, h/H 16-bit, c/b 8-bit (b also bool), d double, f float, ? any
// other type. Compiled code holds every value in 64 bits; the letters say
// how a call converts into and out of the C types, and what kind of value
// each parameter takes.
#pragma once

#include <array>
#include <string_view>
#include <type_traits>

namespace kivo::runtime {

template <class T>
struct FunctionArity {
  static constexpr int value = -1;
};
template <class R, class... Args, bool N>
struct FunctionArity<R (*)(Args...) noexcept(N)> {
  static constexpr int value = sizeof...(Args);
};

template <class T>
constexpr char type_code() {
  if constexpr (std::is_void_v<T>) {
    return 'v';
  } else if constexpr (std::is_same_v<T, const char*>) {
    return 's';
  } else if constexpr (FunctionArity<T>::value >= 0) {
    return FunctionArity<T>::value <= 9 ? static_cast<char>('0' + FunctionArity<T>::value) : '?';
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

// Whether a signature letter is passed as an address.
constexpr bool is_address_code(char code) { return code == 'p' || code == 's' || (code >= '0' && code <= '9'); }

// The signature of the exported host function of that name, or "".
std::string_view host_signature(std::string_view name) noexcept;

}  // namespace kivo::runtime
