// Package signatures: Ed25519 over the package content, each signer trusted
// by the public key registered for it. A signature text is "SIGNATURE:",
// the signer's name, ":" and the 64 signature bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package::enhanced {

enum class SignatureStatus : uint8_t { Trusted, Untrusted, Unsigned, Invalid, Unknown };

// The fill colour a status has in the graph's DOT text.
std::string_view fill_colour(SignatureStatus status);

// Keys are raw byte strings: a 32-byte Ed25519 private key (its seed) and a
// 32-byte public key.
struct KeyPair {
  std::string private_key;
  std::string public_key;
};
Result<KeyPair> generate_key_pair();
Result<std::string> public_key_of(std::string_view private_key);

struct SignatureVerifier {
  support::OrderedMap<std::string, std::string> trusted_keys;
  std::set<std::string> trusted_signers;

  static SignatureVerifier new_() { return {}; }

  // A later key for the same signer replaces the earlier one.
  void add_public_key(std::string signer, std::string key);
  bool is_trusted_signer(std::string_view signer) const;

  // No signature: Unsigned. Not of the signature form, or not verifying
  // under the signer's registered key: Invalid. Well formed but by a signer
  // without a key: Untrusted. Trusted only when it verifies.
  SignatureStatus verify_package(std::string_view content, const std::optional<std::string>& signature) const;
};

struct PackageSigner {
  std::string key;  // Ed25519 private key
  std::string signer_name;

  // Fails only for a key that is not an Ed25519 private key.
  Result<std::string> sign_package(std::string_view content) const;
};

}  // namespace kivo::package::enhanced
