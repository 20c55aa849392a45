// Records of distributed transactions and the coordinators that keep them: a
// two-phase-commit coordinator with each transaction's state, a saga
// coordinator with its running sagas, and a manager that owns one of each.
// The protocols that would fill these tables (prepare, commit, abort, saga
// execution and compensation) are not built yet; only construction and the
// state lookup are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "distributed/cluster/node_id.hpp"
#include "distributed/rw_locked.hpp"
#include "runtime/task/task.hpp"
#include "support/json/json.hpp"
#include "support/result.hpp"

namespace kivo::distributed::transaction {

struct TransactionId {
  uint64_t value = 0;

  // The next number of one process-wide counter that starts at 1.
  static TransactionId new_();

  friend bool operator==(TransactionId, TransactionId) = default;
};

}  // namespace kivo::distributed::transaction

template <>
struct std::hash<kivo::distributed::transaction::TransactionId> {
  size_t operator()(kivo::distributed::transaction::TransactionId id) const noexcept {
    return std::hash<uint64_t>{}(id.value);
  }
};

namespace kivo::distributed::transaction {

struct TransactionState {
  enum class Kind : uint8_t { Preparing, Prepared, Committed, Aborted, Failed };
  Kind kind = Kind::Preparing;
  std::string reason;  // why it failed; empty for the other kinds

  friend bool operator==(const TransactionState&, const TransactionState&) = default;
};

// A node taking part in a two-phase commit.
struct Participant {
  cluster::NodeId node;
  std::string endpoint;

  friend bool operator==(const Participant&, const Participant&) = default;
};

// One step of a saga: the action on a service and the action that undoes it.
struct SagaStep {
  std::string name;
  std::string service;
  std::string action;
  std::string compensation;

  friend bool operator==(const SagaStep&, const SagaStep&) = default;
};

enum class SagaState : uint8_t { Running, Completed, Compensating, Compensated, Failed };

struct SagaResult {
  uint64_t saga_id = 0;
  SagaState state = SagaState::Running;
  std::vector<std::string> completed_steps;

  friend bool operator==(const SagaResult&, const SagaResult&) = default;
};

// A saga in the coordinator's table.
struct SagaExecution {
  uint64_t saga_id = 0;
  std::vector<SagaStep> steps;
  std::size_t current_step = 0;
  SagaState state = SagaState::Running;
};

class TwoPhaseCommitCoordinator {
 public:
  static TwoPhaseCommitCoordinator new_();

  // A copy of the transaction's state; absent for an unknown id.
  std::optional<TransactionState> get_state(TransactionId id) const;
  std::size_t transaction_count() const;

 private:
  std::shared_ptr<RwLocked<std::unordered_map<TransactionId, TransactionState>>> transactions_;
};

class SagaCoordinator {
 public:
  static SagaCoordinator new_();

  // Waits for the table's asynchronous mutex, suspending the calling task.
  runtime::task::Task<std::size_t> saga_count() const;

 private:
  // The mutex can be neither copied nor moved, so it lives in the shared
  // handle beside the table it guards.
  struct Sagas {
    runtime::task::AsyncMutex lock;
    std::unordered_map<uint64_t, SagaExecution> table;
  };
  static runtime::task::Task<std::size_t> count_sagas(std::shared_ptr<Sagas> sagas);

  std::shared_ptr<Sagas> sagas_;
};

struct DistributedTransactionManager {
  TwoPhaseCommitCoordinator coordinator;
  SagaCoordinator saga_coordinator;

  static DistributedTransactionManager new_();
};

// ---- JSON forms -------------------------------------------------------------------

nlohmann::ordered_json to_json(TransactionId id);
nlohmann::ordered_json to_json(const TransactionState& s);
nlohmann::ordered_json to_json(const Participant& p);
nlohmann::ordered_json to_json(const SagaStep& s);
nlohmann::ordered_json to_json(SagaState s);
nlohmann::ordered_json to_json(const SagaResult& r);
support::Result<TransactionId> read_transaction_id(const support::json::Value& v);
support::Result<TransactionState> read_transaction_state(const support::json::Value& v);
support::Result<Participant> read_participant(const support::json::Value& v);
support::Result<SagaStep> read_saga_step(const support::json::Value& v);
support::Result<SagaState> read_saga_state(const support::json::Value& v);
support::Result<SagaResult> read_saga_result(const support::json::Value& v);

}  // namespace kivo::distributed::transaction
