#include "workflows/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "support/fd.hpp"
#include "support/file.hpp"
#include "support/utf8.hpp"

namespace kivo::workflows {

WorkflowStatus make_directories(const std::filesystem::path& dir) {
  if (dir.empty()) return ok_status();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return WorkflowError::FileSystem(support::os_error(ec.value()));
  return ok_status();
}

WorkflowStatus replace_file(const std::filesystem::path& path, std::string_view bytes) {
  auto written = support::write_file_atomically(path, bytes);
  if (!written) return WorkflowError::FileSystem(written.error());
  return ok_status();
}

WorkflowResult<bool> create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL also refuses a dangling link, so nothing outside the project is
  // ever created through one.
  support::Fd fd(support::retry_on_eintr(
      [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (!fd.ok()) {
    if (errno == EEXIST) return false;
    return WorkflowError::FileSystem(support::os_error(errno));
  }
  int err = support::write_all(fd.get(), bytes);
  int close_err = fd.close();
  if (err == 0) err = close_err;
  if (err != 0) {
    // The file is ours, made a moment ago: a torn one would be kept as the
    // user's on the next run, so it goes.
    ::unlink(path.c_str());
    return WorkflowError::FileSystem(support::os_error(err));
  }
  return true;
}

std::string path_text(const std::filesystem::path& path) { return support::utf8_lossy(path.native()); }

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

void print_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace kivo::workflows
