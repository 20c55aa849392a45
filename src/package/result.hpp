// The package manager's results are the project's one Result type. Every
// public entry that can meet a throwing library (toml++, std::filesystem, the
// allocator) catches at its boundary, so no exception leaves the subsystem.
#pragma once

#include "support/result.hpp"

namespace kivo::package {

using support::fail;
using support::Failure;
using support::failure_of_current_exception;
using support::ok_status;
using support::Result;
using support::Status;

}  // namespace kivo::package
