// HTTP GET for compiled programs: reports how long a successful answer says
// its body is, without reading the body. Needs libcurl over the system's TLS
// library; guarantees one fresh easy handle per call, that certificates and
// host names are always verified, that only http and https URLs are fetched
// (no file://, no other protocol, no redirect followed) and that the call ends
// within 30 seconds.
#include <cctype>
#include <charconv>
#include <string>

#include "runtime/curl_global.hpp"
#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

constexpr long kTimeoutSeconds = 30;

// What the header callback learns of the final answer.
struct Answer {
  const CurlApi* curl = nullptr;
  CURL* handle = nullptr;
  bool complete = false;  // the final answer's header block has ended
  long status = 0;
  std::optional<int64_t> length;
  bool length_invalid = false;
  bool transfer_encoded = false;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool name_is(std::string_view name, std::string_view wanted) {
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
  }
  return true;
}

void note_length(Answer& answer, std::string_view value) {
  int64_t n = -1;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  bool valid = !value.empty() && error == std::errc() && end == value.data() + value.size() && n >= 0;
  // Two different lengths are as unusable as a malformed one.
  if (!valid || (answer.length && *answer.length != n)) {
    answer.length_invalid = true;
    return;
  }
  answer.length = n;
}

// Called once per header line. Returning less than the line's size stops
// the transfer: that happens at the blank line ending the final answer's
// headers, so the body is never waited for.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& answer = *static_cast<Answer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {  // a new answer: an interim one may precede
    answer.length.reset();
    answer.length_invalid = false;
    answer.transfer_encoded = false;
    return n;
  }
  if (trim(line).empty()) {
    long code = 0;
    answer.curl->easy_getinfo(answer.handle, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return n;
    answer.status = code;
    answer.complete = true;
    return 0;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
  if (name_is(name, "content-length")) note_length(answer, value);
  if (name_is(name, "transfer-encoding")) answer.transfer_encoded = true;
  return n;
}

// The body is not wanted; should any byte arrive, stop.
size_t on_body(char*, size_t, size_t, void*) { return 0; }

// The parsed URL when it is an absolute http or https URL.
CURLU* parse_url(const CurlApi& curl, const char* url) {
  CURLU* parsed = curl.url();
  if (parsed == nullptr) return nullptr;
  char* scheme = nullptr;
  bool ok = curl.url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
            curl.url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
  curl.free(scheme);
  if (!ok) {
    curl.url_cleanup(parsed);
    return nullptr;
  }
  return parsed;
}

bool set_all(CURL* h, std::initializer_list<CURLcode> results) {
  for (CURLcode r : results) {
    if (r != CURLE_OK) return false;
  }
  return true;
}

int64_t fetch(const char* url) {
  const CurlApi* api = curl_api();
  if (api == nullptr) return -4;
  const CurlApi& curl = *api;
  CURLU* parsed = parse_url(curl, url);
  if (parsed == nullptr) return -4;
  CURL* h = curl.easy_init();
  if (h == nullptr) {
    curl.url_cleanup(parsed);
    return -4;
  }
  Answer answer;
  answer.curl = api;
  answer.handle = h;
  // The chosen settings; should the library refuse one, its defaults remain,
  // and those verify certificates and host names too.
  if (!set_all(h, {curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L),
                   curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L),
                   curl.easy_setopt(h, CURLOPT_TIMEOUT, kTimeoutSeconds)})) {
    curl.easy_reset(h);
  }
  bool ready = set_all(h, {curl.easy_setopt(h, CURLOPT_CURLU, parsed),
                           curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"),
                           curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L),
                           curl.easy_setopt(h, CURLOPT_HTTPGET, 1L),
                           curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L),
                           curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header),
                           curl.easy_setopt(h, CURLOPT_HEADERDATA, &answer),
                           curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body)});
  if (ready) curl.easy_perform(h);
  curl.easy_cleanup(h);
  curl.url_cleanup(parsed);
  if (!ready || !answer.complete) return -4;
  if (answer.status < 200 || answer.status > 299) return -3;
  if (answer.length_invalid) return -4;
  if (answer.transfer_encoded || !answer.length) return -2;
  return *answer.length;
}

}  // namespace

extern "C" int64_t host_http_get(const char* url) noexcept {
  if (url == nullptr || !is_valid_utf8(url)) return -1;
  return no_throw([&] { return fetch(url); });
}

}  // namespace kivo::runtime::host
