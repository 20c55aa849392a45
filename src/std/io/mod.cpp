// The io module's registry rows and announcement.
#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::io {

// Adds the host's I/O functions to a registry, each under its own C++ name, from a table built on
// the first call. The announcement touches no registry, so neither entry point needs the other.
void register_functions(StdFunctions& functions) {
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(file_open),
      KIVO_STD_FUNCTION(file_close),
      KIVO_STD_FUNCTION(file_read),
      KIVO_STD_FUNCTION(file_write),
      KIVO_STD_FUNCTION(io_read_line),
      KIVO_STD_FUNCTION(io_write),
      KIVO_STD_FUNCTION(io_flush),
      KIVO_STD_FUNCTION(stream_new),
      KIVO_STD_FUNCTION(stream_read),
      KIVO_STD_FUNCTION(stream_write),
  };
  insert_all(functions, table);
}

void init() { announce("I/O module initialized"); }

}  // namespace kivo::stdlib::io
