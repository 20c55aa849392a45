/*
 * Keeps a table of identities by name and a list of declared name pairs, with no link between the
 * two: storing an identity declares no subtyping, and a pair may use names that have no stored
 * identity. The operation rules read neither store and work on their arguments alone.
 * check_operation decides whether an operation is allowed and infer_operation builds its result;
 * the second does not call the first, so a caller that needs both answers must ask both. A refusal
 * comes back as a failed status or an empty optional, while an operation value outside the enum
 * goes to support::fatal.
 */
#include "middle/types/identity/context.hpp"

#include <unordered_set>

#include "support/fatal.hpp"

namespace kivo::middle::types::identity {

using support::fail;

namespace {

// A new identity as the operations make it: only levels, nothing else.
IdentityType holding(std::vector<CapabilityLevel> levels) {
  IdentityType out;
  out.capabilities = std::move(levels);
  return out;
}

// The first argument must exist and hold Owned itself.
support::Status needs_owned_first(const std::vector<IdentityType>& args, const char* message) {
  // The empty test must come first, since front() on an empty vector is undefined.
  if (args.empty() || !args.front().has_capability(CapabilityLevel::Owned)) return fail(message);
  return support::ok_status();
}

}  // namespace

void IdentityContext::add_identity(std::string name, IdentityType identity) {
  identities_.insert_or_assign(std::move(name), std::move(identity));
}

std::optional<IdentityType> IdentityContext::get_identity(std::string_view name) const {
  // The map is keyed by std::string with the default hash, so the view is copied into a string for
  // the lookup.
  auto it = identities_.find(std::string(name));
  if (it == identities_.end()) return std::nullopt;
  return it->second;
}

void IdentityContext::add_subtyping(std::string sub, std::string super) {
  subtyping_.emplace_back(std::move(sub), std::move(super));
}

// A depth-first walk over declared pairs that remembers the names it has
// entered: each name is expanded once, so declared cycles end, and the answer
// is the reachability the unbounded walk computes whenever that walk ends.
bool IdentityContext::is_subtype(std::string_view sub, std::string_view super) const {
  // The views point into the arguments and into strings of subtyping_, which this walk does not
  // change, so they stay valid until it returns.
  std::unordered_set<std::string_view> entered{sub};
  std::vector<std::string_view> pending{sub};
  while (!pending.empty()) {
    std::string_view from = pending.back();
    pending.pop_back();
    for (const auto& [s, t] : subtyping_) {
      if (s != from) continue;
      // Tested before the entered check, so a cycle can lead back to its start: with pairs A-B and
      // B-A, is_subtype(A, A) is true although A was entered at the beginning.
      if (t == super) return true;
      if (entered.insert(t).second) pending.push_back(t);
    }
  }
  return false;
}

std::optional<IdentityType> IdentityContext::unify(const IdentityType& a, const IdentityType& b) const {
  // A value on one side alone is no conflict; the result takes whichever one is present.
  if (a.value && b.value && *a.value != *b.value) return std::nullopt;
  if (a.type_params != b.type_params) return std::nullopt;
  IdentityType out;
  out.value = a.value ? a.value : b.value;
  out.capabilities = a.capabilities;
  // Levels of `a` come first, then those of `b` that `a` lacks: {Read, Write} with {Read, Execute}
  // gives {Read, Write, Execute}.
  for (CapabilityLevel l : b.capabilities) {
    if (!holds_exactly(a.capabilities, l)) out.capabilities.push_back(l);
  }
  out.delegatable = a.delegatable && b.delegatable;
  out.constraints = a.constraints;
  // Constraints are joined without comparing them, so one that both sides carry appears twice.
  out.constraints.insert(out.constraints.end(), b.constraints.begin(), b.constraints.end());
  out.type_params = a.type_params;
  return out;
}

support::Status IdentityContext::check_operation(IdentityOp op, const std::vector<IdentityType>& args) const {
  switch (op) {
    case IdentityOp::Create:
      if (!args.empty()) return fail("Create operation takes no arguments");
      return support::ok_status();
    case IdentityOp::Verify:
      if (args.empty()) return fail("Verify operation requires at least one identity");
      return support::ok_status();
    case IdentityOp::Delegate:
      return needs_owned_first(args, "Delegate operation requires owned identity");
    case IdentityOp::Revoke:
      return needs_owned_first(args, "Revoke operation requires owned identity");
    case IdentityOp::Combine:
      if (args.size() < 2) return fail("Combine operation requires at least two identities");
      return support::ok_status();
    case IdentityOp::Split:
      if (args.empty()) return fail("Split operation requires at least one identity");
      return support::ok_status();
  }
  support::fatal("internal error: identity operation out of range");
}

std::optional<IdentityType> IdentityContext::infer_operation(IdentityOp op,
                                                             const std::vector<IdentityType>& args) const {
  using L = CapabilityLevel;
  switch (op) {
    case IdentityOp::Create:
      return holding({L::Owned, L::Read, L::Write, L::Execute});
    case IdentityOp::Verify:
      return holding({L::Read});
    case IdentityOp::Delegate: {
      if (args.empty()) return std::nullopt;
      IdentityType out = args.front();
      // Without Owned the result no longer passes needs_owned_first, so it cannot itself be the
      // first argument of Delegate or Revoke, even with delegatable set.
      std::erase(out.capabilities, L::Owned);
      out.delegatable = true;
      return out;
    }
    case IdentityOp::Revoke:
      // An identity with no levels, which differs from the empty optional that means no result.
      return holding({});
    case IdentityOp::Combine: {
      if (args.size() < 2) return std::nullopt;
      // Value, constraints and the other fields come from the first argument; later ones add
      // levels alone. Testing against `out` keeps an added level from being added again: {Read},
      // {Write}, {Write, Read} gives {Read, Write}.
      IdentityType out = args.front();
      for (size_t i = 1; i < args.size(); ++i) {
        for (L l : args[i].capabilities) {
          if (!holds_exactly(out.capabilities, l)) out.capabilities.push_back(l);
        }
      }
      return out;
    }
    case IdentityOp::Split:
      if (args.empty()) return std::nullopt;
      return args.front();
  }
  support::fatal("internal error: identity operation out of range");
}

}  // namespace kivo::middle::types::identity
