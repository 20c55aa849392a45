/*
 * Parses, prints, judges and hashes identity types and the constraints placed on them. Constraint
 * text becomes one variant alternative in from_str, and holds_for later judges that alternative
 * against an identity's value and levels; both can_substitute and instantiate rely on it.
 * Operations that change an identity work on a copy and leave the original as it was. Hashes are
 * built from the inside out, with parameters feeding the hashes of their constraints and
 * identities feeding those of both.
 */
#include "middle/types/identity.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/debug_text.hpp"
#include "support/text.hpp"

namespace kivo::middle::types::identity {

using support::fail;

namespace {

// Indexed by the number of the level, so the order must follow CapabilityLevel. from_str also
// turns an index of this table back into a level, so a reordering would change what parsed text
// means.
constexpr std::string_view kLevelWords[] = {"immutable", "read", "write", "execute", "owned"};
constexpr std::string_view kLevelNames[] = {"Immutable", "Read", "Write", "Execute", "Owned"};
constexpr std::string_view kOpWords[] = {"create", "verify", "delegate", "revoke", "combine", "split"};

// Every leading repetition of `prefix` removed.
std::string_view strip_prefix_repeated(std::string_view s, std::string_view prefix) {
  while (!prefix.empty() && s.starts_with(prefix)) s.remove_prefix(prefix.size());
  // The loop's test for an empty prefix is what lets it end, since every string starts with the
  // empty one and removing it changes nothing.
  return s;
}

// Changes only the bytes A to Z, independent of locale; bytes of multi-byte characters pass
// through unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

template <class T, class F>
std::string debug_list(const std::vector<T>& items, F&& one) {
  return "[" + support::join(items, ", ", one) + "]";
}

}  // namespace

// The index is not checked, so the level must be one of the declared enumerators; the same holds
// for the two lookups below.
std::string_view display_word(CapabilityLevel level) { return kLevelWords[static_cast<size_t>(level)]; }
std::string_view debug_name(CapabilityLevel level) { return kLevelNames[static_cast<size_t>(level)]; }
std::string_view display_word(IdentityOp op) { return kOpWords[static_cast<size_t>(op)]; }

// With only Write held, a requirement of Read fails here but passes holds_at_least, because 2 >=
// 1. Both rules fail when nothing is held.
bool holds_exactly(const std::vector<CapabilityLevel>& held, CapabilityLevel required) {
  return std::find(held.begin(), held.end(), required) != held.end();
}

bool holds_at_least(const std::vector<CapabilityLevel>& held, CapabilityLevel required) {
  return std::any_of(held.begin(), held.end(), [&](CapabilityLevel l) { return l >= required; });
}

// ---- IdentityConstraint ----------------------------------------------------

support::Result<IdentityConstraint> IdentityConstraint::from_str(std::string_view text) {
  // The prefixed forms only when longer than 8 bytes, so the level words
  // below are never mistaken for them.
  if (text.size() > 8) {
    // The three prefixes are nine bytes long. The word "immutable" has nine bytes too and enters
    // this block, but it starts with none of them and falls through to the level words.
    constexpr std::string_view kMatches = "matches '";
    constexpr std::string_view kAtMost = "length <=";
    constexpr std::string_view kAtLeast = "length >=";
    if (text.starts_with(kMatches) && text.back() == '\'') {
      // For "matches 'dev'" the prefix goes first, leaving dev', and the loop then drops the
      // quote. All trailing quotes are dropped, not just one. Text without a closing quote never
      // gets here and ends as an unknown constraint.
      std::string_view rest = strip_prefix_repeated(text, kMatches);
      while (!rest.empty() && rest.back() == '\'') rest.remove_suffix(1);
      return IdentityConstraint{Pattern{std::string(rest)}};
    }
    if (text.starts_with(kAtMost)) {
      // "length <= 8" leaves " 8" after the prefix, and trimming gives "8" for the number parser.
      // The blank inside the prefix itself is required.
      std::string_view rest = support::trim_white_space(strip_prefix_repeated(text, kAtMost));
      auto n = detail::parse_u64(rest);
      if (!n) return fail(fmt::format("Invalid max length '{}': {}", rest, n.error()));
      return IdentityConstraint{MaxLength{*n}};
    }
    if (text.starts_with(kAtLeast)) {
      std::string_view rest = support::trim_white_space(strip_prefix_repeated(text, kAtLeast));
      auto n = detail::parse_u64(rest);
      if (!n) return fail(fmt::format("Invalid min length '{}': {}", rest, n.error()));
      return IdentityConstraint{MinLength{*n}};
    }
  }
  // Level words match in any ASCII case, while the prefixes above are case-sensitive. Nothing is
  // trimmed here, so a word with a blank around it is refused.
  std::string lower = ascii_lower(text);
  for (size_t i = 0; i < std::size(kLevelWords); ++i) {
    if (lower == kLevelWords[i]) return IdentityConstraint{Capability{static_cast<CapabilityLevel>(i)}};
  }
  return fail(fmt::format("Unknown constraint: '{}'", text));
}

std::string IdentityConstraint::display_name() const {
  if (auto* p = std::get_if<Pattern>(&v)) return fmt::format("matches '{}'", p->text);
  if (auto* m = std::get_if<MaxLength>(&v)) return fmt::format("length <= {}", m->count);
  if (auto* m = std::get_if<MinLength>(&v)) return fmt::format("length >= {}", m->count);
  return std::string(display_word(std::get<Capability>(v).level));
}

std::string IdentityConstraint::debug_text() const {
  if (auto* p = std::get_if<Pattern>(&v)) return fmt::format("Pattern({})", support::debug_quoted(p->text));
  if (auto* m = std::get_if<MaxLength>(&v)) return fmt::format("MaxLength({})", m->count);
  if (auto* m = std::get_if<MinLength>(&v)) return fmt::format("MinLength({})", m->count);
  return fmt::format("Capability({})", debug_name(std::get<Capability>(v).level));
}

bool IdentityConstraint::holds_for(const std::optional<std::string>& value,
                                   const std::vector<CapabilityLevel>& levels) const {
  // Must come before the test for a missing value: an identity without a value can still fail a
  // capability constraint.
  if (auto* c = std::get_if<Capability>(&v)) return holds_at_least(levels, c->level);
  if (!value) return true;
  // A plain substring search without wildcards; an empty pattern is found in every value.
  if (auto* p = std::get_if<Pattern>(&v)) return value->find(p->text) != std::string::npos;
  if (auto* m = std::get_if<MaxLength>(&v)) return value->size() <= m->count;
  // MinLength is the only alternative left, so the get cannot throw. A new alternative needs its
  // own test above this line.
  return value->size() >= std::get<MinLength>(v).count;
}

size_t IdentityConstraint::hash() const {
  detail::HashFeed h;
  // The index of the alternative goes in first, so that MaxLength(8) and MinLength(8) feed
  // different data although their counts agree.
  h.feed(static_cast<uint64_t>(v.index()));
  if (auto* p = std::get_if<Pattern>(&v)) h.feed(p->text);
  if (auto* m = std::get_if<MaxLength>(&v)) h.feed(m->count);
  if (auto* m = std::get_if<MinLength>(&v)) h.feed(m->count);
  if (auto* c = std::get_if<Capability>(&v)) h.feed(static_cast<uint64_t>(c->level));
  return h.value();
}

// ---- IdentityTypeParam -----------------------------------------------------

std::string IdentityTypeParam::display_name() const {
  if (!constraint) return name;
  return fmt::format("{}: {}", name, constraint->display_name());
}

std::string IdentityTypeParam::debug_text() const {
  return fmt::format("IdentityTypeParam {{ name: {}, constraint: {} }}", support::debug_quoted(name),
                     constraint ? fmt::format("Some({})", constraint->debug_text()) : "None");
}

size_t IdentityTypeParam::hash() const {
  detail::HashFeed h;
  h.feed(name);
  h.feed(uint64_t{constraint.has_value()});
  if (constraint) h.feed(static_cast<uint64_t>(constraint->hash()));
  return h.value();
}

// ---- IdentityType ----------------------------------------------------------

std::string IdentityType::display_name() const {
  // Absent parts leave no trace, so an identity with nothing set prints as plain "identity". Two
  // identities that differ only in their constraints print alike; debug_text tells them apart.
  std::string out = value ? fmt::format("identity(\"{}\")", *value) : "identity";
  if (!type_params.empty()) {
    auto param_text = [](const IdentityTypeParam& p) { return p.display_name(); };
    out += "<" + support::join(type_params, ", ", param_text) + ">";
  }
  if (!capabilities.empty()) {
    out += "[" + support::join(capabilities, ", ", [](CapabilityLevel l) { return display_word(l); }) + "]";
  }
  if (delegatable) out += "+delegatable";
  return out;
}

std::string IdentityType::debug_text() const {
  return fmt::format(
      "IdentityType {{ value: {}, capabilities: {}, delegatable: {}, constraints: {}, type_params: {} }}",
      value ? fmt::format("Some({})", support::debug_quoted(*value)) : "None",
      debug_list(capabilities, [](CapabilityLevel l) { return std::string(debug_name(l)); }), delegatable,
      debug_list(constraints, [](const IdentityConstraint& c) { return c.debug_text(); }),
      debug_list(type_params, [](const IdentityTypeParam& p) { return p.debug_text(); }));
}

// Required levels are tested by membership, required constraints by holds_for. Holding only Write
// therefore fails an expected capability list with Read, yet meets an expected Capability(Read)
// constraint. Nothing else of the expected identity is looked at, and one without either list
// accepts any identity.
bool IdentityType::can_substitute(const IdentityType& expected) const {
  for (CapabilityLevel need : expected.capabilities) {
    if (!holds_exactly(capabilities, need)) return false;
  }
  for (const IdentityConstraint& c : expected.constraints) {
    if (!c.holds_for(value, capabilities)) return false;
  }
  return true;
}

bool IdentityType::has_capability(CapabilityLevel level) const { return holds_exactly(capabilities, level); }

IdentityType IdentityType::upgrade(const std::vector<CapabilityLevel>& levels) const {
  IdentityType out = *this;
  for (CapabilityLevel l : levels) {
    // Tests the growing copy rather than the original, so a level given twice is added once: Read
    // upgraded with Write, Write, Read becomes Read, Write.
    if (!holds_exactly(out.capabilities, l)) out.capabilities.push_back(l);
  }
  return out;
}

IdentityType IdentityType::downgrade(const std::vector<CapabilityLevel>& levels) const {
  IdentityType out = *this;
  // Compares for equality only, so taking Read away from an identity that holds Owned changes
  // nothing. The remaining levels keep their order.
  std::erase_if(out.capabilities, [&](CapabilityLevel l) { return holds_exactly(levels, l); });
  return out;
}

support::Result<IdentityType> IdentityType::instantiate(std::vector<IdentityType> args) const {
  // This test also keeps the indexing of args in the loop below within range.
  if (args.size() != type_params.size()) {
    return fail(fmt::format("Expected {} type arguments, got {}", type_params.size(), args.size()));
  }
  for (size_t i = 0; i < type_params.size(); ++i) {
    const auto& c = type_params[i].constraint;
    // A parameter without a constraint accepts any identity; the first failing position decides
    // the error.
    if (c && !c->holds_for(args[i].value, args[i].capabilities)) {
      return fail(fmt::format("Type argument {} does not satisfy constraint {}", args[i].display_name(),
                              c->display_name()));
    }
  }
  IdentityType out = *this;
  // The empty list marks the identity as instantiated: Type::instantiate_generic returns such an
  // identity unchanged.
  out.type_params.clear();
  return out;
}

// Must agree with the defaulted equality, so feed nothing that equality ignores. Both depend on
// order: Read, Write and Write, Read are different identities.
size_t IdentityType::hash() const {
  detail::HashFeed h;
  h.feed(uint64_t{value.has_value()});
  if (value) h.feed(*value);
  // Each list is preceded by its length, so that elements at the end of one list cannot be taken
  // for the start of the next.
  h.feed(static_cast<uint64_t>(capabilities.size()));
  for (CapabilityLevel l : capabilities) h.feed(static_cast<uint64_t>(l));
  h.feed(uint64_t{delegatable});
  h.feed(static_cast<uint64_t>(constraints.size()));
  for (const auto& c : constraints) h.feed(static_cast<uint64_t>(c.hash()));
  h.feed(static_cast<uint64_t>(type_params.size()));
  for (const auto& p : type_params) h.feed(static_cast<uint64_t>(p.hash()));
  return h.value();
}

}  // namespace kivo::middle::types::identity
