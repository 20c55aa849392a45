// Actor channels: bounded queues of 1024 values from any number of senders to
// one receiver, named by ids from 0 in one process-wide table. The table keeps
// a sender and the receiver of every channel, so a channel never closes. The
// table lock is never held while a receive waits, so sends always get through.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace kivo::runtime::actor::channel {

namespace {

constexpr size_t kCapacity = 1024;

struct ChannelInner {
  ChannelInner(task::Sender<int64_t> tx, task::Receiver<int64_t> rx)
      : sender(std::move(tx)), receiver(std::move(rx)) {}
  task::Sender<int64_t> sender;
  task::AsyncMutex receiver_lock;  // a second receiver waits here
  task::Receiver<int64_t> receiver;
};

struct ChannelTable {
  task::AsyncMutex lock;
  std::unordered_map<int64_t, std::shared_ptr<ChannelInner>> channels;
};

std::atomic<ChannelTable*> CHANNEL_MAP{nullptr};
std::once_flag g_table_once;
std::atomic<int64_t> CHANNEL_ID_COUNTER{0};

std::shared_ptr<ChannelInner> find(ChannelTable& table, int64_t id) {
  auto guard = table.lock.lock_blocking();
  auto it = table.channels.find(id);
  return it == table.channels.end() ? nullptr : it->second;
}

}  // namespace

extern "C" {

int64_t kivo_rt_channel_new() noexcept {
  return no_throw([] {
    auto [tx, rx] = task::channel<int64_t>(kCapacity);
    int64_t id = CHANNEL_ID_COUNTER.fetch_add(1);
    std::call_once(g_table_once, [] { CHANNEL_MAP.store(new ChannelTable); });
    ChannelTable& table = *CHANNEL_MAP.load();
    auto inner = std::make_shared<ChannelInner>(std::move(tx), std::move(rx));
    auto guard = table.lock.lock_blocking();
    table.channels[id] = std::move(inner);
    return id;
  });
}

int64_t kivo_rt_channel_send(int64_t id, int64_t value) noexcept {
  ChannelTable* table = CHANNEL_MAP.load();
  if (table == nullptr) return -1;
  return no_throw([&]() -> int64_t {
    auto guard = table->lock.lock_blocking();
    auto it = table->channels.find(id);
    if (it == table->channels.end()) return -1;
    return it->second->sender.try_send(value) == task::TrySendStatus::Sent ? 0 : -1;
  });
}

int64_t kivo_rt_channel_recv(int64_t id) noexcept {
  ChannelTable* table = CHANNEL_MAP.load();
  if (table == nullptr) return 0;
  return no_throw([&]() -> int64_t {
    std::shared_ptr<ChannelInner> inner = find(*table, id);
    if (inner == nullptr) return 0;
    auto guard = inner->receiver_lock.lock_blocking();
    return inner->receiver.recv().value_or(0);
  });
}

int64_t kivo_rt_actor_mpsc_send(int64_t id, int64_t value) noexcept {
  return kivo_rt_channel_send(id, value);
}

int64_t kivo_rt_actor_mpsc_recv(int64_t id) noexcept { return kivo_rt_channel_recv(id); }

int64_t kivo_rt_actor_mpsc_try_recv(int64_t id) noexcept {
  ChannelTable* table = CHANNEL_MAP.load();
  if (table == nullptr) return 0;
  return no_throw([&]() -> int64_t {
    std::shared_ptr<ChannelInner> inner = find(*table, id);
    if (inner == nullptr) return 0;
    // Never waits: the queue is read under the channel's own lock, which a
    // receive blocked on an empty channel gives up while it waits.
    auto got = inner->receiver.try_recv();
    return got.status == task::TryRecvStatus::Value ? *got.value : 0;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::actor::channel
