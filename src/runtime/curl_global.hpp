// libcurl, loaded and set up on first use. kivoc links the whole core
// archive, and most programs never fetch anything: linking libcurl would
// make every run load it and the thirty-odd libraries it needs (TLS,
// Kerberos, LDAP, IDN, ...), which cost more than the rest of a small
// program's start-up. Callers reach libcurl only through this table.
#pragma once

#include <curl/curl.h>

namespace kivo::runtime {

// The libcurl functions the runtime calls, by their names without "curl_".
struct CurlApi {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

// libcurl loaded and initialised once, before the first handle; nullptr
// when the library is missing, lacks one of these functions or failed to
// initialise.
const CurlApi* curl_api() noexcept;

}  // namespace kivo::runtime
