// The type model's owned children use the shared Box.
#pragma once

#include "support/box.hpp"

namespace kivo::middle::types {

using support::Box;

}  // namespace kivo::middle::types
