/*
 * Keeps cluster bookkeeping in memory and converts it to and from JSON. The manager's node table
 * starts with the local node's own record, which stopping later marks and announces as an event.
 * Lookups take a shared lock and return copies, so a caller holds a snapshot that later changes do
 * not reach. Endpoints and service records sit in tables of their own, so a status changed in the
 * manager's table does not show in a record registered under a service. The JSON readers check the
 * input's form and hand a failure up as an error instead of a partly filled record.
 */
#include "distributed/cluster/cluster.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"
#include "support/overloaded.hpp"

namespace kivo::distributed::cluster {

namespace json = support::json;
using support::fail;
using support::Result;

namespace {

// Milliseconds since the Unix epoch, or the reason the clock cannot give them.
Result<uint64_t> epoch_milliseconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Checked before the casts below, because a negative count turned into uint64_t would wrap to a
  // huge time.
  if (since.count() < 0) return fail(std::string("the system clock reads before the Unix epoch"));
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  // Whole seconds and the remainder are scaled apart, and the division drops the part below a
  // millisecond: 12.345678 s gives 12 * 1000 + 345678000 / 1000000 = 12345.
  return static_cast<uint64_t>(seconds.count()) * 1000 + static_cast<uint64_t>(nanos.count()) / 1'000'000;
}

}  // namespace

// The values are matched to fields by position. The last two have the same type, so swapping them
// would still compile.
ClusterConfig ClusterConfig::default_() { return ClusterConfig{"kivo-cluster", {}, {}, 1000, 5000}; }

// ---- ClusterManager ---------------------------------------------------------------

ClusterManager::ClusterManager(ClusterConfig config, NodeInfo local)
    : ClusterManager(std::move(config), std::move(local), runtime::task::unbounded_channel<MembershipEvent>()) {}

// Takes both channel ends as one pair, since a single call creates them and each has to land in
// its own member.
ClusterManager::ClusterManager(ClusterConfig config, NodeInfo local, Events events)
    : config_(std::move(config)),
      local_node_(std::move(local)),
      nodes_(std::make_shared<RwLocked<std::unordered_map<NodeId, NodeInfo>>>()),
      event_sender_(std::move(events.first)),
      event_receiver_(std::move(events.second)),
      leader_(std::make_shared<RwLocked<std::optional<NodeId>>>()),
      running_(std::make_shared<RwLocked<bool>>()) {
  // Reads the member, because the parameter `local` has already been moved from. From here on the
  // table holds a separate copy of the local record.
  nodes_->value.emplace(local_node_.id, local_node_);
}

Result<ClusterManager> ClusterManager::new_(ClusterConfig config, support::SocketAddr local_addr) {
  auto now = epoch_milliseconds();
  if (!now.ok()) return fail(fmt::format("System time error: {}", now.error()));
  // Copies the metadata out of `config` before the next line moves `config` away, so these two
  // lines must keep their order. The node starts as Joining and therefore does not count as
  // healthy.
  NodeInfo local{local_addr, config.metadata, NodeId::new_(), *now, NodeStatus::Joining};
  return ClusterManager(std::move(config), std::move(local));
}

void ClusterManager::stop() const {
  // Held until the function returns, so concurrent stops run one after the other. The old flag is
  // not tested, so a second call sends NodeLeft again.
  std::unique_lock running(running_->lock);
  running_->value = false;
  {
    std::unique_lock nodes(nodes_->lock);
    // A lookup with find adds nothing when the record is absent, where operator[] would insert an
    // empty one.
    auto it = nodes_->value.find(local_node_.id);
    if (it != nodes_->value.end()) it->second.status = NodeStatus::Left;
  }
  // Unbounded: never waits. A closed channel would drop the event unreported.
  (void)event_sender_.send(MembershipEvent{MembershipEvent::NodeLeft{local_node_.id}});
}

std::optional<NodeInfo> ClusterManager::get_node(NodeId id) const {
  std::shared_lock guard(nodes_->lock);
  auto it = nodes_->value.find(id);
  if (it == nodes_->value.end()) return std::nullopt;
  return it->second;
}

std::vector<NodeInfo> ClusterManager::get_nodes() const {
  std::shared_lock guard(nodes_->lock);
  std::vector<NodeInfo> out;
  out.reserve(nodes_->value.size());
  for (const auto& entry : nodes_->value) out.push_back(entry.second);
  return out;
}

std::vector<NodeInfo> ClusterManager::get_healthy_nodes() const {
  std::shared_lock guard(nodes_->lock);
  std::vector<NodeInfo> out;
  for (const auto& entry : nodes_->value) {
    // Exact match only: Joining and Suspected nodes are left out as well as Unhealthy and Left
    // ones.
    if (entry.second.status == NodeStatus::Healthy) out.push_back(entry.second);
  }
  return out;
}

std::optional<NodeInfo> ClusterManager::get_leader() const {
  std::optional<NodeId> leader;
  {
    std::shared_lock guard(leader_->lock);
    leader = leader_->value;
  }
  // `leader` is released first: no lock order between it and `nodes`.
  if (!leader) return std::nullopt;
  // Also yields nothing when the leader's id has no record in the node table.
  return get_node(*leader);
}

bool ClusterManager::is_leader() const {
  std::shared_lock guard(leader_->lock);
  // An empty optional never equals an id, so without a leader the answer is false.
  return leader_->value == local_node_.id;
}

runtime::task::Receiver<MembershipEvent> ClusterManager::subscribe() const {
  auto [sender, receiver] = runtime::task::unbounded_channel<MembershipEvent>();
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(receiver);  // the sender goes here, so the receiver reports closed
}

// ---- HealthChecker ----------------------------------------------------------------

HealthChecker HealthChecker::new_(std::chrono::nanoseconds check_interval) {
  HealthChecker h;
  // The other methods dereference this pointer unchecked, so a usable checker comes from here.
  // Copies of it share one table, which is also why const methods can change the entries.
  h.endpoints_ = std::make_shared<RwLocked<std::unordered_map<NodeId, std::string>>>();
  h.check_interval_ = check_interval;
  return h;
}

void HealthChecker::add_endpoint(NodeId node, std::string endpoint) const {
  std::unique_lock guard(endpoints_->lock);
  endpoints_->value.insert_or_assign(node, std::move(endpoint));
}

void HealthChecker::remove_endpoint(NodeId node) const {
  std::unique_lock guard(endpoints_->lock);
  endpoints_->value.erase(node);
}

std::optional<std::string> HealthChecker::get_endpoint(NodeId node) const {
  std::shared_lock guard(endpoints_->lock);
  auto it = endpoints_->value.find(node);
  if (it == endpoints_->value.end()) return std::nullopt;
  return it->second;
}

// ---- ServiceDiscovery -------------------------------------------------------------

ServiceDiscovery ServiceDiscovery::new_() {
  ServiceDiscovery s;
  s.services_ = std::make_shared<RwLocked<std::unordered_map<std::string, std::vector<NodeInfo>>>>();
  return s;
}

support::Status ServiceDiscovery::register_service(std::string name, NodeInfo node) const {
  std::unique_lock guard(services_->lock);
  // The first registration of a name creates its list through operator[]; later ones append to it.
  services_->value[std::move(name)].push_back(std::move(node));
  return support::ok_status();
}

support::Status ServiceDiscovery::unregister_service(std::string_view name, NodeId node) const {
  std::unique_lock guard(services_->lock);
  auto it = services_->value.find(std::string(name));
  if (it == services_->value.end()) return support::ok_status();
  // With records of nodes 3, 5 and 3, removing 3 leaves only 5; removing 5 next empties the list,
  // and the name is dropped so that it is no longer listed. An unknown name or node counts as
  // success.
  std::erase_if(it->second, [&](const NodeInfo& n) { return n.id == node; });
  if (it->second.empty()) services_->value.erase(it);
  return support::ok_status();
}

std::vector<NodeInfo> ServiceDiscovery::discover_service(std::string_view name) const {
  std::shared_lock guard(services_->lock);
  auto it = services_->value.find(std::string(name));
  // An unknown name gives an empty list, not an error. Known records are returned whatever their
  // status.
  if (it == services_->value.end()) return {};
  return it->second;
}

std::vector<std::string> ServiceDiscovery::get_services() const {
  std::shared_lock guard(services_->lock);
  std::vector<std::string> out;
  out.reserve(services_->value.size());
  for (const auto& entry : services_->value) out.push_back(entry.first);
  return out;
}

// ---- JSON forms -------------------------------------------------------------------

namespace {

// The order must match the numeric values of NodeStatus: writing uses the value as an index, and
// reading casts the index back. Healthy is 1 and so must stay second.
constexpr std::string_view kStatusNames[] = {"Joining", "Healthy", "Suspected", "Unhealthy", "Left"};

// The position here selects the case in `read_membership_event`, so reordering the entries means
// reordering the cases.
constexpr json::VariantShape kEventVariants[] = {
    {"NodeJoined", true}, {"NodeLeft", true}, {"NodeStatusChanged", true}};

Result<MembershipEvent::NodeStatusChanged> read_status_changed(const json::Value& v) {
  constexpr std::string_view desc = "tuple variant MembershipEvent::NodeStatusChanged";
  if (v.kind() != json::Kind::Array) return fail(json::invalid_type(v, desc));
  // Tested before either element is accessed. [3,"Healthy"] passes, while three elements fail with
  // "invalid length 3", reported at the array's own location.
  if (v.items().size() != 2) {
    return fail(json::error_at(fmt::format("invalid length {}, expected {} with 2 elements", v.items().size(), desc),
                               v.location()));
  }
  auto id = read_node_id(v.items()[0]);
  if (!id.ok()) return fail(id.error());
  auto status = read_node_status(v.items()[1]);
  if (!status.ok()) return fail(status.error());
  return MembershipEvent::NodeStatusChanged{*id, *status};
}

}  // namespace

// The status must be one of the five named values, as the index is not checked against the table.
nlohmann::ordered_json to_json(NodeStatus s) { return std::string(kStatusNames[static_cast<std::size_t>(s)]); }

nlohmann::ordered_json to_json(const NodeInfo& n) {
  nlohmann::ordered_json out;
  // The qualification is needed: the overloads in this namespace hide those of the enclosing one.
  // Keys are written in the order they are assigned here.
  out["address"] = distributed::to_json(n.address);
  out["metadata"] = distributed::to_json(n.metadata);
  out["id"] = to_json(n.id);
  out["last_seen"] = n.last_seen;
  out["status"] = to_json(n.status);
  return out;
}

nlohmann::ordered_json to_json(const ClusterConfig& c) {
  nlohmann::ordered_json out;
  out["cluster_name"] = c.cluster_name;
  // Starts as an explicit array, so a configuration without seeds gives [] and not null.
  auto seeds = nlohmann::ordered_json::array();
  for (const auto& s : c.seed_nodes) seeds.push_back(distributed::to_json(s));
  out["seed_nodes"] = std::move(seeds);
  out["metadata"] = distributed::to_json(c.metadata);
  out["heartbeat_interval_ms"] = c.heartbeat_interval_ms;
  out["failure_timeout_ms"] = c.failure_timeout_ms;
  return out;
}

nlohmann::ordered_json to_json(const MembershipEvent& e) {
  nlohmann::ordered_json out;
  std::visit(support::Overloaded{
                 [&](const MembershipEvent::NodeJoined& j) { out["NodeJoined"] = to_json(j.node); },
                 [&](const MembershipEvent::NodeLeft& l) { out["NodeLeft"] = to_json(l.id); },
                 [&](const MembershipEvent::NodeStatusChanged& c) {
                   out["NodeStatusChanged"] = nlohmann::ordered_json::array({to_json(c.id), to_json(c.status)});
                 },
             },
             e.event);
  return out;
}

Result<NodeStatus> read_node_status(const json::Value& v) {
  auto index = json::get_variant(v, "enum NodeStatus", kStatusNames);
  if (!index.ok()) return fail(index.error());
  return static_cast<NodeStatus>(*index);
}

Result<NodeInfo> read_node_info(const json::Value& v) {
  static constexpr json::Field fields[] = {{"address"}, {"metadata"}, {"id"}, {"last_seen"}, {"status"}};
  json::RecordReader r(v, "struct NodeInfo", fields);
  NodeInfo n;
  r.read_with("address", n.address, read_socket_addr)
      .read_with("metadata", n.metadata, read_text_map)
      .read_with("id", n.id, read_node_id)
      .read("last_seen", n.last_seen)
      .read_with("status", n.status, read_node_status);
  // One test after the whole chain covers all the reads, and `n` is returned only if it passes.
  if (!r.ok()) return fail(r.error());
  return n;
}

Result<ClusterConfig> read_cluster_config(const json::Value& v) {
  static constexpr json::Field fields[] = {
      {"cluster_name"}, {"seed_nodes"}, {"metadata"}, {"heartbeat_interval_ms"}, {"failure_timeout_ms"}};
  json::RecordReader r(v, "struct ClusterConfig", fields);
  ClusterConfig c;
  r.read("cluster_name", c.cluster_name)
      .read_with("seed_nodes", c.seed_nodes,
                 [](const json::Value& list) { return json::get_list(list, read_socket_addr); })
      .read_with("metadata", c.metadata, read_text_map)
      .read("heartbeat_interval_ms", c.heartbeat_interval_ms)
      .read("failure_timeout_ms", c.failure_timeout_ms);
  if (!r.ok()) return fail(r.error());
  return c;
}

Result<MembershipEvent> read_membership_event(const json::Value& v) {
  auto tagged = json::get_tagged_variant(v, "enum MembershipEvent", kEventVariants);
  if (!tagged.ok()) return fail(tagged.error());
  const json::Value& data = *tagged->data;
  switch (tagged->index) {
    case 0: {
      auto node = read_node_info(data);
      if (!node.ok()) return fail(node.error());
      return MembershipEvent{MembershipEvent::NodeJoined{std::move(node).value()}};
    }
    case 1: {
      auto id = read_node_id(data);
      if (!id.ok()) return fail(id.error());
      return MembershipEvent{MembershipEvent::NodeLeft{*id}};
    }
    // Stands for index 2, NodeStatusChanged. A further event kind needs its own case, or it would
    // be read as a status change.
    default: {
      auto changed = read_status_changed(data);
      if (!changed.ok()) return fail(changed.error());
      return MembershipEvent{*changed};
    }
  }
}

}  // namespace kivo::distributed::cluster
