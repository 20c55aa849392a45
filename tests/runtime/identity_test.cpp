/*
 * Checks which capability levels an identity needs for checks, escalation and string operations.
 * Statuses are reduced to their message, with "" for success, so tables can compare them as text.
 * The tests go from a single context and validator up to managers and the checked string
 * functions, which consult a context global to the process. Tests that use global state set it
 * themselves, except for one that looks at its initial value.
 */
#include <gtest/gtest.h>

#include "runtime/host.hpp"
#include "runtime/identity/identity.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::runtime::identity;
using namespace kivo::runtime::identity::validation;
using Level = CapabilityLevel;
using C = IdentityConstraint;

// The levels are stored exactly as given, without adding lower ones, so an identity holding Owned
// does not thereby hold Read. The other fields keep their defaults, which the whole-identity
// comparisons below rely on.
IdentityType holding(std::vector<Level> levels, std::string value = "alice") {
  IdentityType identity;
  identity.value = std::move(value);
  identity.capabilities = std::move(levels);
  return identity;
}

// "" for success, else the error's message.
std::string outcome(const ValidationStatus& status) { return status.ok() ? "" : status.error().message(); }

TEST(RuntimeIdentity, exit_context_restores_the_saved_identity_once) {
  // A new context has nothing saved to return to, so leaving it fails at once.
  IdentityContext context = ops::create_identity_context("root", Level::Read);
  EXPECT_EQ(outcome(context.exit_context()), "Identity verification failed for '': Cannot exit root identity context");
  // Permission to escalate does not carry across a switch: it is set by hand before entering and
  // again before leaving, and must be false after both.
  context.escalation_allowed = true;
  context.enter_context(holding({Level::Owned}, "guest"));
  EXPECT_FALSE(context.escalation_allowed);
  EXPECT_EQ(context.current_identity.value, "guest");
  context.escalation_allowed = true;
  EXPECT_EQ(outcome(context.exit_context()), "");
  EXPECT_EQ(context.current_identity, holding({Level::Read}, "root"));
  EXPECT_FALSE(context.escalation_allowed);
  // The saved identity was used up by the first exit, so the context is at its root again.
  EXPECT_NE(outcome(context.exit_context()), "");
}

TEST(RuntimeIdentity, capability_and_constraint_checks_table) {
  struct Case {
    std::vector<Level> held;
    // A plain level calls check_capability, while a constraint calls check_constraint with the
    // value.
    std::variant<Level, C> check;
    std::string value;
    std::string want;  // "" for success
  };
  // The two checks differ. The plain check wants the exact level, so Owned fails for Read, while
  // the capability constraint accepts a higher level, so Owned passes for Read. With no levels
  // held, the message names Immutable in the first and Read in the second. Lengths are inclusive:
  // three bytes satisfy MaxLength(3).
  const Case cases[] = {
      {{Level::Owned}, Level::Read, "", "Missing capability: required Read, but identity has Owned"},
      {{Level::Owned}, C{C::Capability{Level::Read}}, "", ""},
      {{Level::Read, Level::Write}, Level::Write, "", ""},
      {{}, Level::Read, "", "Missing capability: required Read, but identity has Immutable"},
      {{}, C{C::Capability{Level::Write}}, "", "Missing capability: required Write, but identity has Read"},
      {{Level::Read}, C{C::Capability{Level::Owned}}, "", "Missing capability: required Owned, but identity has Read"},
      {{}, C{C::MaxLength{3}}, "abc", ""},
      {{}, C{C::MaxLength{3}}, "abcd", "Constraint violation: MaxLength(3) for value 'abcd'"},
      {{}, C{C::MinLength{2}}, "é", ""},  // two bytes
      {{}, C{C::MinLength{3}}, "é", "Constraint violation: MinLength(3) for value 'é'"},
      {{}, C{C::Pattern{"b"}}, "abc", ""},
      {{}, C{C::Pattern{"x"}}, "abc", "Constraint violation: Pattern(\"x\") for value 'abc'"},
  };
  for (const Case& c : cases) {
    CapabilityValidator validator{holding(c.held)};
    std::string got = std::holds_alternative<Level>(c.check)
                          ? outcome(validator.check_capability(std::get<Level>(c.check)))
                          : outcome(validator.check_constraint(std::get<C>(c.check), c.value));
    EXPECT_EQ(got, c.want) << "value '" << c.value << "'";
  }
}

TEST(RuntimeIdentity, escalation_needs_permission_and_lowering_drops_higher_levels) {
  CapabilityValidator refused{holding({Level::Read})};
  EXPECT_EQ(outcome(refused.escalate_capability(Level::Write)),
            "Capability escalation not allowed: from Read to Write");
  // A refused escalation leaves the held levels as they were.
  EXPECT_EQ(refused.identity.capabilities, (std::vector<Level>{Level::Read}));

  // The first flag permits escalation, the second turns on the audit line that goes to standard
  // output, which is why the call runs inside a capture.
  CapabilityValidator allowed{holding({Level::Read}), true, true};
  std::string audit = kivo::test::capture_stdout([&] { EXPECT_TRUE(allowed.escalate_capability(Level::Write).ok()); });
  EXPECT_EQ(audit, "[AUDIT] Capability escalated: Read -> Write\n");
  // Escalating adds the new level beside the old one; since checks are exact, Read would otherwise
  // be lost.
  EXPECT_EQ(allowed.identity.capabilities, (std::vector<Level>{Level::Read, Level::Write}));
  EXPECT_EQ(allowed.identity.value, "alice");

  IdentityType rich = holding({Level::Read, Level::Write, Level::Owned});
  rich.delegatable = true;
  rich.constraints = {C{C::MaxLength{1}}};
  // Permission is off here, yet the call succeeds: moving from Owned down to Write needs none. The
  // delegatable flag and the constraint are set beforehand to show that both are reset.
  CapabilityValidator lowering{rich, false, true};
  audit = kivo::test::capture_stdout([&] { EXPECT_TRUE(lowering.escalate_capability(Level::Write).ok()); });
  EXPECT_EQ(audit, "[AUDIT] Capability de-escalated: Owned -> Write\n");
  EXPECT_EQ(lowering.identity.capabilities, (std::vector<Level>{Level::Read, Level::Write}));
  EXPECT_FALSE(lowering.identity.delegatable) << "a rebuilt identity is not delegatable";
  EXPECT_TRUE(lowering.identity.constraints.empty());

  CapabilityValidator quiet{holding({Level::Read}), true, false};
  EXPECT_EQ(kivo::test::capture_stdout([&] { (void)quiet.escalate_capability(Level::Owned); }), "");
}

TEST(RuntimeIdentity, string_operations_need_their_tables_levels) {
  struct Case {
    const char* operation;
    Level ops;
    Level manager;
  };
  // The two lookups disagree for some operations: trim needs Read in ops but Write in the manager,
  // and into_string needs Read in one and Owned in the other. Changing one table does not change
  // the other.
  const Case cases[] = {
      {"len", Level::Read, Level::Read},          {"trim_end", Level::Write, Level::Write},
      {"trim", Level::Read, Level::Write},        {"to_uppercase", Level::Read, Level::Write},
      {"into_string", Level::Read, Level::Owned}, {"into_bytes", Level::Read, Level::Owned},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ops::required_capability(c.operation), c.ops) << c.operation;
    EXPECT_EQ(bridge::IdentityRuntimeManager::required_capability(c.operation), c.manager) << c.operation;
  }
  EXPECT_EQ(outcome(ops::validate_string_operation(holding({Level::Read}), "trim_end")),
            "Missing capability: required Write, but identity has Read");
  EXPECT_EQ(outcome(ops::validate_string_operation(holding({Level::Write}), "len")),
            "Missing capability: required Read, but identity has Write")
      << "the exact level is needed";

  bridge::IdentityRuntimeManager manager(holding({Level::Write}));
  EXPECT_EQ(outcome(manager.validate_string_operation("into_string")),
            "Missing capability: required Owned, but identity has Write");
  // A disabled manager lets the operation it has just refused pass, with the same identity.
  manager.set_enabled(false);
  EXPECT_EQ(outcome(manager.validate_string_operation("into_string")), "");
}

TEST(RuntimeIdentity, global_runtime_starts_as_anonymous_reader) {
  bridge::IdentityRuntimeManager& manager = bridge::GlobalIdentityRuntime::manager();
  // This holds only while nothing earlier in the process has replaced the global identity, so the
  // initial value is checked before initialize is called.
  EXPECT_EQ(manager.context().current_identity, holding({Level::Read}, "anonymous"));
  EXPECT_TRUE(manager.is_enabled());
  bridge::GlobalIdentityRuntime::initialize(holding({Level::Owned}, "bob"));
  EXPECT_EQ(bridge::GlobalIdentityRuntime::manager().context().current_identity.value, "bob");
  // Initializing installs bob as a root identity, not as one entered from the anonymous one, so
  // there is nothing to leave.
  EXPECT_NE(outcome(bridge::GlobalIdentityRuntime::manager().exit_context()), "");
  EXPECT_EQ(DefaultValidationHook().verify_identity("carol"), holding({Level::Read}, "carol"));
}

TEST(RuntimeIdentity, checked_strings_follow_the_global_context) {
  using namespace kivo::runtime::identity::integration;
  using kivo::runtime::host::host_free;
  // The number selects the level: 0 is Immutable, 1 Read and 2 Write.
  init_global_identity_context("reader", 1);
  // A refused operation returns null when its result is a text and 0 when it is a number, so a
  // caller cannot tell a refused length from that of an empty text.
  EXPECT_EQ(identity_host_str_to_uppercase("abc"), nullptr);
  EXPECT_EQ(identity_host_str_trim(" a "), nullptr);
  EXPECT_EQ(identity_host_str_len("abc"), 3);
  EXPECT_EQ(identity_host_str_contains("abc", "b"), 1);
  char* joined = identity_host_str_concat("a", "b");
  EXPECT_STREQ(joined, "ab");
  host_free(joined);

  init_global_identity_context("writer", 2);
  EXPECT_EQ(identity_host_str_len("abc"), 0) << "Write does not hold Read";
  char* lower = identity_host_str_to_lowercase("ABC");
  EXPECT_STREQ(lower, "abc");
  host_free(lower);

  // A null or invalid UTF-8 name becomes "anonymous", and a number that matches no level, such as
  // 9, becomes Read.
  init_global_identity_context(nullptr, 9);
  EXPECT_EQ(global_identity_context()->current_identity, holding({Level::Read}, "anonymous"));
  init_global_identity_context("\xff", 0);
  EXPECT_EQ(global_identity_context()->current_identity, holding({Level::Immutable}, "anonymous"));

  reset_global_identity_context();
  EXPECT_FALSE(global_identity_context().has_value());
  // With no global context the checks are skipped, so the call refused to the reader above now
  // succeeds.
  char* upper = identity_host_str_to_uppercase("abc");
  EXPECT_STREQ(upper, "ABC");
  host_free(upper);
  EXPECT_EQ(identity_host_str_len(nullptr), 0);
}

}  // namespace
