/*
 * Checks that new transaction and saga coordinators start empty and that their records survive
 * being written to JSON and read back. No transaction or saga is run here. Wrong input is tested
 * by its error, which must name the expected type or the unknown variant.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "distributed/transaction.hpp"

namespace {

using namespace kivo::distributed::transaction;
using kivo::runtime::task::Runtime;
namespace json = kivo::support::json;

TEST(Transactions, NewCoordinatorsHoldNothing) {
  auto a = TransactionId::new_();
  auto b = TransactionId::new_();
  // Ids are consecutive, so nothing may draw another one between the two calls.
  EXPECT_EQ(b.value, a.value + 1);

  auto manager = DistributedTransactionManager::new_();
  for (uint64_t id : {0u, 1u, 42u}) EXPECT_FALSE(manager.coordinator.get_state(TransactionId{id})) << id;
  // Drawing an id does not register a transaction under it.
  EXPECT_FALSE(manager.coordinator.get_state(a));
  EXPECT_EQ(manager.coordinator.transaction_count(), 0u);
  // The saga count is awaited rather than returned directly, so it needs a runtime to drive it.
  Runtime rt(1);
  EXPECT_EQ(rt.block_on(manager.saga_coordinator.saga_count()), 0u);
}

TEST(Transactions, RecordsRoundTripThroughJson) {
  // The text carries a message only for Failed, so the other kinds leave it empty.
  const TransactionState states[] = {
      {TransactionState::Kind::Preparing, ""},
      {TransactionState::Kind::Aborted, ""},
      {TransactionState::Kind::Failed, "participant 3 timed out"},
  };
  for (const auto& s : states) {
    auto text = json::write_compact(to_json(s));
    auto back = json::parse_as(text, read_transaction_state);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(*back, s) << text;
  }
  EXPECT_EQ(json::write_compact(to_json(states[2])), R"({"Failed":"participant 3 timed out"})");

  // Four different strings, so a reader that mixed up two fields would fail the comparison.
  SagaStep step{"reserve", "inventory", "reserve_items", "release_items"};
  auto step_back = json::parse_as(json::write_compact(to_json(step)), read_saga_step);
  ASSERT_TRUE(step_back.ok()) << step_back.error();
  EXPECT_EQ(*step_back, step);

  SagaResult result{7, SagaState::Compensated, {"reserve", "charge"}};
  auto result_back = json::parse_as(json::write_compact(to_json(result)), read_saga_result);
  ASSERT_TRUE(result_back.ok()) << result_back.error();
  EXPECT_EQ(*result_back, result);

  Participant p{kivo::distributed::cluster::NodeId{3}, "10.0.0.3:9000"};
  auto p_back = json::parse_as(json::write_compact(to_json(p)), read_participant);
  ASSERT_TRUE(p_back.ok()) << p_back.error();
  EXPECT_EQ(*p_back, p);

  struct Bad {
    std::string what;
    std::string error;
    std::string expected_part;
  };
  // The errors are taken while the table is built, without asking ok() first, so each input listed
  // must be one its reader refuses.
  const Bad bad[] = {
      {"id", json::parse_as("\"1\"", read_transaction_id).error(), "tuple struct TransactionId"},
      {"state", json::parse_as("1", read_transaction_state).error(), "enum TransactionState"},
      {"participant", json::parse_as("1", read_participant).error(), "struct Participant"},
      {"step", json::parse_as("1", read_saga_step).error(), "struct SagaStep"},
      {"saga state", json::parse_as("1", read_saga_state).error(), "enum SagaState"},
      {"saga state name", json::parse_as("\"Done\"", read_saga_state).error(), "unknown variant `Done`"},
      {"result", json::parse_as("1", read_saga_result).error(), "struct SagaResult"},
  };
  for (const Bad& b : bad) {
    // Only a part of the message is compared, which leaves its wording and position free to
    // change.
    EXPECT_NE(b.error.find(b.expected_part), std::string::npos) << b.what << ": " << b.error;
  }
}

}  // namespace
