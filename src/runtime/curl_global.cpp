#include "runtime/curl_global.hpp"

#include <dlfcn.h>

namespace kivo::runtime {

namespace {

// The soname of the libcurl 7.x/8.x ABI, which the table's types describe.
constexpr const char* kLibcurl = "libcurl.so.4";

template <class Fn>
bool resolve(void* library, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(library, name));
  return slot != nullptr;
}

const CurlApi* load() noexcept {
  // Never closed: handles and callbacks may outlive any one caller.
  void* library = dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static CurlApi api;
  decltype(&::curl_global_init) global_init = nullptr;
  const bool complete =
      resolve(library, "curl_global_init", global_init) && resolve(library, "curl_easy_init", api.easy_init) &&
      resolve(library, "curl_easy_setopt", api.easy_setopt) &&
      resolve(library, "curl_easy_perform", api.easy_perform) &&
      resolve(library, "curl_easy_cleanup", api.easy_cleanup) && resolve(library, "curl_easy_reset", api.easy_reset) &&
      resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
      resolve(library, "curl_easy_strerror", api.easy_strerror) &&
      resolve(library, "curl_slist_append", api.slist_append) &&
      resolve(library, "curl_slist_free_all", api.slist_free_all) && resolve(library, "curl_url", api.url) &&
      resolve(library, "curl_url_set", api.url_set) && resolve(library, "curl_url_get", api.url_get) &&
      resolve(library, "curl_url_cleanup", api.url_cleanup) && resolve(library, "curl_free", api.free);
  if (!complete || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curl_api() noexcept {
  // A function-local static: loaded once even when threads race here.
  static const CurlApi* const api = load();
  return api;
}

}  // namespace kivo::runtime
