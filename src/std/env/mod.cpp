// The env module's registry rows and announcement.
#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::env {

// Adds the environment functions to the caller's table through insert_all. Announcing the module
// is a separate step in init, which registers nothing.
void register_functions(StdFunctions& functions) {
  // Set up on the first call and kept afterwards, so a later call passes the same rows again.
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(env_var),
      KIVO_STD_FUNCTION(env_set_var),
      KIVO_STD_FUNCTION(env_var_exists),
      KIVO_STD_FUNCTION(env_args),
      KIVO_STD_FUNCTION(env_arg_count),
      KIVO_STD_FUNCTION(env_arg),
      KIVO_STD_FUNCTION(env_current_dir),
      KIVO_STD_FUNCTION(env_set_current_dir),
      KIVO_STD_FUNCTION(env_home_dir),
      KIVO_STD_FUNCTION(env_temp_dir),
      KIVO_STD_FUNCTION(env_os),
      KIVO_STD_FUNCTION(env_arch),
      KIVO_STD_FUNCTION(env_cpu_count),
  };
  insert_all(functions, table);
}

void init() { announce("Environment module initialized"); }

}  // namespace kivo::stdlib::env
