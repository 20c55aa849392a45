/*
 * Reads a source whole and accepts it only as valid UTF-8, each failure becoming an Error that
 * carries the path; a separate helper drops leading byte order marks.
 */
#include "driver/driver.hpp"
#include "support/file.hpp"
#include "support/utf8.hpp"

namespace kivo::driver {

support::Result<std::string, Error> read_source_file(const std::string& path) {
  auto text = support::read_file_or_stream(path, kMaxSourceBytes);
  if (!text) {
    const support::FileError& e = text.error();
    // Code 0 means no OS error number exists, so the message is passed on instead.
    if (e.code == 0) return failure(Error::invalid_data(e.message(), path));
    return failure(Error::os(e.code, path));
  }
  if (!support::is_valid_utf8(*text)) return failure(Error::invalid_utf8(path));
  return std::move(text).value();
}

// Strips repeated marks too; the result points into `text`, whose storage must outlive it.
std::string_view strip_leading_boms(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

}  // namespace kivo::driver
