// The specialization cache across compilations: a resolver reads the cache
// file of the working directory when it is created and writes the
// process-wide cache back there when it ends. The file form, its strict
// reader and its atomic writer belong to the cache itself; this file only
// calls them at the two points of the resolver's life. Nothing about the file
// is ever reported, and neither point can fail.
#include <exception>

#include "middle/resolver/resolver.hpp"

namespace kivo::middle::resolver {

// Entries read here go only to the process-wide cache. The instance table
// stays empty until instances are built: a placeholder MIR there would be
// handed to code generation as an empty function.
void Resolver::load_specialization_cache() {
  try {
    specialization::load_cache_file(specialization::kCacheFileName);
  } catch (const std::exception&) {
    // A cache that cannot be read is the same as no cache.
  }
}

void Resolver::persist_specialization_cache() {
  try {
    specialization::save_cache_file(specialization::kCacheFileName);
  } catch (const std::exception&) {
    // Runs in the destructor: losing the cache file is better than aborting.
  }
}

}  // namespace kivo::middle::resolver
