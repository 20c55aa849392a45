// The collections module's registry rows and announcement.
#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::collections {

// Adds the collection functions to the caller's table. The vec rows name the counting vectors,
// whose push takes no value, not the growable kivo_vec family.
void register_functions(StdFunctions& functions) {
  // Static, so the rows are set up once and outlive the call.
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(vec_new),
      KIVO_STD_FUNCTION(vec_push),
      KIVO_STD_FUNCTION(vec_pop),
      KIVO_STD_FUNCTION(vec_len),
      KIVO_STD_FUNCTION(vec_get),
      KIVO_STD_FUNCTION(hashmap_new),
      KIVO_STD_FUNCTION(hashmap_insert),
      KIVO_STD_FUNCTION(hashmap_get),
      KIVO_STD_FUNCTION(hashmap_remove),
      KIVO_STD_FUNCTION(hashmap_len),
      KIVO_STD_FUNCTION(string_new),
      KIVO_STD_FUNCTION(string_from),
      KIVO_STD_FUNCTION(string_len),
      KIVO_STD_FUNCTION(string_is_empty),
      KIVO_STD_FUNCTION(string_concat),
  };
  insert_all(functions, table);
}

// Registers nothing; the table is filled only by register_functions.
void init() { announce("Collections module initialized"); }

}  // namespace kivo::stdlib::collections
