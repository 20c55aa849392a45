// Process-wide identifier counters: their first value in a fresh process.
#include <gtest/gtest.h>

#include "distributed/actor.hpp"
#include "distributed/cluster/node_id.hpp"
#include "distributed/transaction.hpp"

namespace {

// Draws twice from each of three id types and expects 1 then 2, so the counters must be separate
// and nothing earlier in the process may have used them.
TEST(DistributedIds, EveryCounterStartsAtOne) {
  EXPECT_EQ(kivo::distributed::actor::ActorId::new_().value, 1u);
  EXPECT_EQ(kivo::distributed::actor::ActorId::new_().value, 2u);
  EXPECT_EQ(kivo::distributed::cluster::NodeId::new_().value, 1u);
  EXPECT_EQ(kivo::distributed::cluster::NodeId::new_().value, 2u);
  EXPECT_EQ(kivo::distributed::transaction::TransactionId::new_().value, 1u);
  EXPECT_EQ(kivo::distributed::transaction::TransactionId::new_().value, 2u);
}

}  // namespace
