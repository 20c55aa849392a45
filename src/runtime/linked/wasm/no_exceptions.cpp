// WebAssembly programs are built without exception handling, so nothing can
// catch a C++ exception: the runtime's guards against them (allocation
// failures in library code) can never run, and a throw ends the program the
// way the native runtime ends an uncaught one.
#include <cstdlib>

#include "support/fatal.hpp"

extern "C" {

void* __cxa_allocate_exception(std::size_t size) noexcept { return std::malloc(size); }

[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) {
  kivo::support::fatal("internal error: exception inside a host function");
}

[[noreturn]] void* __cxa_begin_catch(void*) noexcept { std::abort(); }

[[noreturn]] void __cxa_rethrow() { std::abort(); }

}
