/*
 * Creates the coordinators of distributed transactions, answers questions about their tables, and
 * turns the records into JSON and back. Each coordinator reaches its table through a shared handle
 * that new_() fills, so it must be made that way before a lookup, and copies of it see the same
 * table. Lookups take the table's lock: a read-write lock for two-phase commit, an awaited mutex
 * for sagas. Name tables indexed by enum value serve both the JSON writers and the readers, which
 * keeps the two directions in step.
 */
#include "distributed/transaction.hpp"

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"

namespace kivo::distributed::transaction {

namespace json = support::json;
using support::fail;
using support::Result;

TransactionId TransactionId::new_() {
  // fetch_add returns the value before the addition, so the first call gives 1 and the second 2,
  // leaving 0 to default-made ids. Relaxed order is enough because callers need distinct numbers,
  // not ordering of other memory.
  static std::atomic<uint64_t> counter{1};
  return TransactionId{counter.fetch_add(1, std::memory_order_relaxed)};
}

TwoPhaseCommitCoordinator TwoPhaseCommitCoordinator::new_() {
  TwoPhaseCommitCoordinator c;
  c.transactions_ = std::make_shared<RwLocked<std::unordered_map<TransactionId, TransactionState>>>();
  return c;
}

std::optional<TransactionState> TwoPhaseCommitCoordinator::get_state(TransactionId id) const {
  // The result is copied while the guard is still held, so a caller never holds a reference into
  // the table.
  std::shared_lock guard(transactions_->lock);
  auto it = transactions_->value.find(id);
  if (it == transactions_->value.end()) return std::nullopt;
  return it->second;
}

std::size_t TwoPhaseCommitCoordinator::transaction_count() const {
  std::shared_lock guard(transactions_->lock);
  return transactions_->value.size();
}

SagaCoordinator SagaCoordinator::new_() {
  SagaCoordinator c;
  c.sagas_ = std::make_shared<Sagas>();
  return c;
}

// Tasks start when awaited, so the coroutine holds its own handle to the
// table rather than the coordinator, which may be gone by then.
runtime::task::Task<std::size_t> SagaCoordinator::count_sagas(std::shared_ptr<Sagas> sagas) {
  // The guard lives in the coroutine frame and is destroyed before the `sagas` parameter, so the
  // mutex outlives its own unlocking.
  auto guard = co_await sagas->lock.lock();
  co_return sagas->table.size();
}

runtime::task::Task<std::size_t> SagaCoordinator::saga_count() const { return count_sagas(sagas_); }

DistributedTransactionManager DistributedTransactionManager::new_() {
  auto coordinator = TwoPhaseCommitCoordinator::new_();
  auto saga_coordinator = SagaCoordinator::new_();
  return DistributedTransactionManager{std::move(coordinator), std::move(saga_coordinator)};
}

// ---- JSON forms -------------------------------------------------------------------

namespace {

// The order must match TransactionState::Kind, whose value is the index: Failed is 4 and so takes
// the fifth entry.
constexpr json::VariantShape kStateVariants[] = {
    {"Preparing"}, {"Prepared"}, {"Committed"}, {"Aborted"}, {"Failed", true}};
// Same rule for SagaState: Compensating is 2, the third name.
constexpr std::string_view kSagaStateNames[] = {"Running", "Completed", "Compensating", "Compensated", "Failed"};

}  // namespace

nlohmann::ordered_json to_json(TransactionId id) { return id.value; }

nlohmann::ordered_json to_json(const TransactionState& s) {
  std::string name(kStateVariants[static_cast<std::size_t>(s.kind)].name);
  // Prepared becomes the bare string "Prepared"; Failed with reason "timeout" becomes {"Failed":
  // "timeout"}. A reason set on another kind is not written.
  if (s.kind != TransactionState::Kind::Failed) return name;
  nlohmann::ordered_json out;
  out[name] = s.reason;
  return out;
}

nlohmann::ordered_json to_json(const Participant& p) {
  nlohmann::ordered_json out;
  out["node"] = cluster::to_json(p.node);
  out["endpoint"] = p.endpoint;
  return out;
}

nlohmann::ordered_json to_json(const SagaStep& s) {
  nlohmann::ordered_json out;
  out["name"] = s.name;
  out["service"] = s.service;
  out["action"] = s.action;
  out["compensation"] = s.compensation;
  return out;
}

nlohmann::ordered_json to_json(SagaState s) { return std::string(kSagaStateNames[static_cast<std::size_t>(s)]); }

nlohmann::ordered_json to_json(const SagaResult& r) {
  nlohmann::ordered_json out;
  out["saga_id"] = r.saga_id;
  out["state"] = to_json(r.state);
  out["completed_steps"] = r.completed_steps;
  return out;
}

Result<TransactionId> read_transaction_id(const json::Value& v) {
  auto n = read_wrapped_u64(v, "tuple struct TransactionId");
  if (!n.ok()) return fail(n.error());
  return TransactionId{*n};
}

Result<TransactionState> read_transaction_state(const json::Value& v) {
  auto tagged = json::get_tagged_variant(v, "enum TransactionState", kStateVariants);
  if (!tagged.ok()) return fail(tagged.error());
  // The index counts entries of kStateVariants, so the cast holds only while that table follows
  // the enum's order.
  TransactionState s{static_cast<TransactionState::Kind>(tagged->index), {}};
  if (tagged->data != nullptr) {
    auto reason = json::get_string(*tagged->data);
    if (!reason.ok()) return fail(reason.error());
    s.reason = std::move(reason).value();
  }
  return s;
}

Result<Participant> read_participant(const json::Value& v) {
  static constexpr json::Field fields[] = {{"node"}, {"endpoint"}};
  // The reads are chained and checked once at the end; on failure the partly filled record is
  // dropped and only the error leaves.
  json::RecordReader r(v, "struct Participant", fields);
  Participant p;
  r.read_with("node", p.node, cluster::read_node_id).read("endpoint", p.endpoint);
  if (!r.ok()) return fail(r.error());
  return p;
}

Result<SagaStep> read_saga_step(const json::Value& v) {
  static constexpr json::Field fields[] = {{"name"}, {"service"}, {"action"}, {"compensation"}};
  json::RecordReader r(v, "struct SagaStep", fields);
  SagaStep s;
  r.read("name", s.name).read("service", s.service).read("action", s.action).read("compensation", s.compensation);
  if (!r.ok()) return fail(r.error());
  return s;
}

Result<SagaState> read_saga_state(const json::Value& v) {
  // Refusing anything but a string first makes the error name the enum, and get_variant below then
  // sees strings only.
  if (v.kind() != json::Kind::String) return fail(json::invalid_type(v, "enum SagaState"));
  auto index = json::get_variant(v, "variant identifier", kSagaStateNames);
  if (!index.ok()) return fail(index.error());
  return static_cast<SagaState>(*index);
}

Result<SagaResult> read_saga_result(const json::Value& v) {
  static constexpr json::Field fields[] = {{"saga_id"}, {"state"}, {"completed_steps"}};
  json::RecordReader r(v, "struct SagaResult", fields);
  SagaResult s;
  r.read("saga_id", s.saga_id)
      .read_with("state", s.state, read_saga_state)
      .read_with("completed_steps", s.completed_steps,
                 [](const json::Value& list) { return json::get_list(list, json::get_string); });
  if (!r.ok()) return fail(r.error());
  return s;
}

}  // namespace kivo::distributed::transaction
