// Identity annotations: "string[identity:read+write]" in type position, and
// the parametric identity forms ("Identity<T: read, U: length <= 64>") that
// library callers read into the type model's identity records.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/parser/combinator.hpp"
#include "middle/types/identity.hpp"

namespace kivo::frontend::parser::identity_type {

using middle::types::identity::CapabilityLevel;
using middle::types::identity::IdentityConstraint;
using middle::types::identity::IdentityTypeParam;

// string_with_identity = letters "string" [ identity_annotation ]
// gives "string[identity:read+write]", or "string" when no annotation reads.
ParseResult<std::string> parse_string_with_identity(std::string_view input);
// identity_annotation = "[identity:" capability_list "]"
ParseResult<std::vector<std::string>> parse_identity_annotation(std::string_view input);
// capability = "read" | "write" | "execute" | "owned" | "immutable"
ParseResult<std::string> parse_capability(std::string_view input);
// capability_list = [ capability { "+" capability } ]
ParseResult<std::vector<std::string>> parse_capability_list(std::string_view input);
// constraint = capability | "length" ( ">=" | "<=" ) digits
//            | "matches" "'" alnum "'"
// A length that does not fit 64 bits is refused rather than wrapped.
ParseResult<IdentityConstraint> parse_constraint(std::string_view input);
// identifier = ( letters | "_" ) [ alnum ]      (no reserved words; stops at "_")
ParseResult<std::string> parse_identifier(std::string_view input);
// type_param = identifier [ ":" constraint ]
ParseResult<IdentityTypeParam> parse_type_param(std::string_view input);
// type_params = "<" type_param { "," type_param } ">"
ParseResult<std::vector<IdentityTypeParam>> parse_type_params(std::string_view input);
// parametric_identity = ( "Identity" | "identity" ) type_params
ParseResult<std::pair<std::string, std::vector<IdentityTypeParam>>> parse_parametric_identity(
    std::string_view input);

}  // namespace kivo::frontend::parser::identity_type
