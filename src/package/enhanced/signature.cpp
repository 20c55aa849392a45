// Ed25519 signing and checking through OpenSSL's EVP interface. Ed25519
// signs the message itself (no separate digest), so the digest-sign calls
// get no digest type.
#include "package/enhanced/signature.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace kivo::package::enhanced {

namespace {

constexpr std::string_view kPrefix = "SIGNATURE:";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Null on a wrong length or when OpenSSL refuses the bytes, so callers test the result before
// using it.
Pkey private_key(std::string_view raw) {
  if (raw.size() != kKeySize) return nullptr;
  return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(raw), raw.size()));
}

Pkey public_key(std::string_view raw) {
  if (raw.size() != kKeySize) return nullptr;
  return Pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(raw), raw.size()));
}

std::optional<std::string> raw_public_key(EVP_PKEY* key) {
  std::string out(kKeySize, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
  // second comparison.
  std::size_t size = out.size();
  if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &size) != 1 ||
      size != kKeySize) {
    return std::nullopt;
  }
  return out;
}

bool verifies(EVP_PKEY* key, std::string_view content, std::string_view signature) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1) return false;
  // Returns 1 for a match, 0 for a mismatch, and may be negative on error; testing for exactly 1
  // keeps an error from passing as a match.
  return EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(content), content.size()) == 1;
}

// Both views point into the parsed text and hold no bytes themselves, so that text must outlive
// them.
struct ParsedSignature {
  std::string_view signer;
  std::string_view signature;
};

// The signature bytes may hold ":" themselves, so the signer ends where the
// fixed-size tail begins.
std::optional<ParsedSignature> parse_signature(std::string_view text) {
  // The smallest length let through is 10 + 1 + 64 = 75, which puts `tail` at 11 or more and keeps
  // the subtractions below from wrapping. At exactly 75 the signer is empty and is refused further
  // down.
  if (!text.starts_with(kPrefix) || text.size() < kPrefix.size() + 1 + kSignatureSize) return std::nullopt;
  std::size_t tail = text.size() - kSignatureSize;
  if (text[tail - 1] != ':') return std::nullopt;
  // For signer "a:b" the text has 78 bytes: `tail` is 14, the separator stands at 13, and the
  // signer is the 3 bytes from 10.
  std::string_view signer = text.substr(kPrefix.size(), tail - 1 - kPrefix.size());
  if (signer.empty()) return std::nullopt;
  return ParsedSignature{signer, text.substr(tail)};
}

}  // namespace

std::string_view fill_colour(SignatureStatus status) {
  // Indexed by the enum's value, so the order must follow SignatureStatus: Invalid is 3 and gives
  // orange. A value past the last entry makes at() throw std::out_of_range.
  static constexpr std::array<std::string_view, 5> kColours = {"lightgreen", "lightcoral", "lightyellow", "orange",
                                                               "lightblue"};
  return kColours.at(static_cast<std::size_t>(status));
}

Result<KeyPair> generate_key_pair() {
  EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (raw == nullptr) return fail("Failed to generate a signing key");
  // Owned from here on, so the failure returns below free the key.
  Pkey key(raw);
  std::string priv(kKeySize, '\0');
  std::size_t size = priv.size();
  if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(priv.data()), &size) != 1) {
    return fail("Failed to generate a signing key");
  }
  auto pub = raw_public_key(key.get());
  if (!pub) return fail("Failed to generate a signing key");
  return KeyPair{std::move(priv), std::move(*pub)};
}

Result<std::string> public_key_of(std::string_view private_key_bytes) {
  Pkey key = private_key(private_key_bytes);
  if (!key) return fail("Invalid signing key");
  auto pub = raw_public_key(key.get());
  if (!pub) return fail("Invalid signing key");
  return std::move(*pub);
}

void SignatureVerifier::add_public_key(std::string signer, std::string key) {
  // This insert copies the name and has to come first, since the next line moves it away.
  trusted_signers.insert(signer);
  trusted_keys.insert_or_assign(std::move(signer), std::move(key));
}

bool SignatureVerifier::is_trusted_signer(std::string_view signer) const {
  return trusted_signers.contains(std::string(signer));
}

SignatureStatus SignatureVerifier::verify_package(std::string_view content,
                                                  const std::optional<std::string>& signature) const {
  if (!signature) return SignatureStatus::Unsigned;
  auto parsed = parse_signature(*signature);
  if (!parsed) return SignatureStatus::Invalid;
  // The lookup comes before any cryptography, so an unregistered signer gives Untrusted whatever
  // its 64 bytes hold. A registered key of the wrong length makes public_key return null and ends
  // as Invalid.
  const std::string* key_bytes = trusted_keys.find(std::string(parsed->signer));
  if (key_bytes == nullptr) return SignatureStatus::Untrusted;
  Pkey key = public_key(*key_bytes);
  if (!key || !verifies(key.get(), content, parsed->signature)) return SignatureStatus::Invalid;
  return SignatureStatus::Trusted;
}

Result<std::string> PackageSigner::sign_package(std::string_view content) const {
  Pkey pkey = private_key(key);
  if (!pkey) return fail("Invalid signing key");
  MdCtx ctx(EVP_MD_CTX_new());
  std::string signature(kSignatureSize, '\0');
  std::size_t size = signature.size();
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes(content),
                     content.size()) != 1 ||
      size != kSignatureSize) {
    return fail("Failed to sign package");
  }
  // The layout parse_signature takes apart. The signature is raw binary and may contain zero
  // bytes, so the result must be handled by its length.
  std::string out(kPrefix);
  out += signer_name;
  out += ':';
  out += signature;
  return out;
}

}  // namespace kivo::package::enhanced
