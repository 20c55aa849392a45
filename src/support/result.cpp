/*
 * Turns the exception being handled into a failure message; call it only inside a handler, since a
 * bare rethrow otherwise terminates.
 */
#include "support/result.hpp"

#include <exception>
#include <new>

namespace kivo::support {

Failure<std::string> failure_of_current_exception() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("unknown exception");
  }
}

}  // namespace kivo::support
