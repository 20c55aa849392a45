#include "lsp/log.hpp"

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace kivo::lsp {

namespace {

// Never spdlog's default logger: it writes to standard output.
std::shared_ptr<spdlog::logger> named_logger(const std::string& name) {
  if (auto existing = spdlog::get(name)) return existing;
  auto created = std::make_shared<spdlog::logger>(name);
  try {
    spdlog::register_logger(created);
  } catch (const spdlog::spdlog_ex&) {
    // Registered meanwhile by another thread: use that one.
    if (auto existing = spdlog::get(name)) return existing;
  }
  return created;
}

}  // namespace

spdlog::logger& server_log() {
  static const std::shared_ptr<spdlog::logger> logger = named_logger("kivoc::lsp::server");
  return *logger;
}

spdlog::logger& handlers_log() {
  static const std::shared_ptr<spdlog::logger> logger = named_logger("kivoc::lsp::handlers");
  return *logger;
}

}  // namespace kivo::lsp
