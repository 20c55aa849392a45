#include "runtime/curl_global.hpp"

#include <curl/curl.h>

namespace kivo::runtime {

bool curl_ready() noexcept {
  // A function-local static: initialised once even when threads race here.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

}  // namespace kivo::runtime
