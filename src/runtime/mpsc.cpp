// Unbounded multi-producer single-consumer channels named by ids from 0, in a
// table of their own. A cloned sender gets its own id whose receiving end is
// disconnected from the start; values sent under it reach the original
// channel's receiver.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace kivo::runtime::mpsc {

namespace {

struct ReceiverBox {
  explicit ReceiverBox(task::Receiver<int64_t> r) : rx(std::move(r)) {}
  std::mutex lock;
  task::Receiver<int64_t> rx;
};

struct Entry {
  task::Sender<int64_t> sender;
  std::shared_ptr<ReceiverBox> receiver;
};

struct Table {
  std::mutex lock;
  std::unordered_map<int64_t, Entry> entries;
};

std::atomic<Table*> CHANNEL_MAP{nullptr};
std::once_flag g_table_once;
std::atomic<int64_t> CHANNEL_ID_COUNTER{0};

Table& table() {
  std::call_once(g_table_once, [] { CHANNEL_MAP.store(new Table); });
  return *CHANNEL_MAP.load();
}

}  // namespace

extern "C" {

int64_t host_mpsc_channel() noexcept {
  return no_throw([] {
    auto [tx, rx] = task::unbounded_channel<int64_t>();
    int64_t id = CHANNEL_ID_COUNTER.fetch_add(1);
    Table& t = table();
    std::lock_guard guard(t.lock);
    t.entries.insert_or_assign(id, Entry{std::move(tx), std::make_shared<ReceiverBox>(std::move(rx))});
    return id;
  });
}

int64_t host_mpsc_clone_sender(int64_t id) noexcept {
  Table* t = CHANNEL_MAP.load();
  if (t == nullptr) return -1;
  return no_throw([&]() -> int64_t {
    std::optional<task::Sender<int64_t>> cloned;
    int64_t new_id = 0;
    {
      std::lock_guard guard(t->lock);
      auto it = t->entries.find(id);
      if (it == t->entries.end()) return -1;
      cloned.emplace(it->second.sender);
      new_id = CHANNEL_ID_COUNTER.fetch_add(1);
    }
    auto [fresh_tx, fresh_rx] = task::unbounded_channel<int64_t>();
    auto disconnected = std::make_shared<ReceiverBox>(std::move(fresh_rx));
    { auto drop = std::move(fresh_tx); }  // no sender left: disconnected at once
    std::lock_guard guard(t->lock);
    t->entries.insert_or_assign(new_id, Entry{std::move(*cloned), std::move(disconnected)});
    return new_id;
  });
}

int64_t host_mpsc_send(int64_t id, int64_t value) noexcept {
  Table* t = CHANNEL_MAP.load();
  if (t == nullptr) return -1;
  return no_throw([&]() -> int64_t {
    std::lock_guard guard(t->lock);
    auto it = t->entries.find(id);
    if (it == t->entries.end()) return -1;
    return it->second.sender.try_send(value) == task::TrySendStatus::Sent ? 0 : -1;
  });
}

int64_t host_mpsc_recv(int64_t id) noexcept {
  Table* t = CHANNEL_MAP.load();
  if (t == nullptr) return 0;
  return no_throw([&]() -> int64_t {
    std::shared_ptr<ReceiverBox> box;
    {
      std::lock_guard guard(t->lock);
      auto it = t->entries.find(id);
      if (it == t->entries.end()) return 0;
      box = it->second.receiver;
    }
    std::lock_guard guard(box->lock);
    return box->rx.recv().value_or(0);
  });
}

int64_t host_mpsc_try_recv(int64_t id) noexcept {
  Table* t = CHANNEL_MAP.load();
  if (t == nullptr) return 0;
  return no_throw([&]() -> int64_t {
    std::shared_ptr<ReceiverBox> box;
    {
      std::lock_guard guard(t->lock);
      auto it = t->entries.find(id);
      if (it == t->entries.end()) return 0;
      box = it->second.receiver;
    }
    // Neither lock is waited for here: a `host_mpsc_recv` holds the receiver
    // lock for as long as its channel stays empty, and every send needs the
    // table. A receiver busy waiting takes the next value itself, so to this
    // caller the channel is empty.
    std::unique_lock receiver_guard(box->lock, std::try_to_lock);
    if (!receiver_guard.owns_lock()) return 0;
    auto got = box->rx.try_recv();
    switch (got.status) {
      case task::TryRecvStatus::Value: return *got.value;
      case task::TryRecvStatus::Empty: return 0;
      case task::TryRecvStatus::Closed: return -1;
    }
    return 0;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::mpsc
