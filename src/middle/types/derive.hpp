// Expands a derive attribute into one source text per derived trait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace kivo::middle::types {

// "derive(Copy, Clone)" for `type_name` gives the Copy text then the Clone
// text; the first unsupported name fails the whole call.
support::Result<std::vector<std::string>> handle_derive_attribute(std::string_view attribute,
                                                                  std::string_view type_name);

// Whether an item with these attributes has `#[derive(.., trait, ..)]`.
bool derives(const std::vector<std::string>& attrs, std::string_view trait);

}  // namespace kivo::middle::types
