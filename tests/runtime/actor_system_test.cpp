/*
 * Checks the actor system's tables, message delivery and two ready-made actors without starting
 * any runner. Each test plays the runner itself: it registers mailboxes, writes table entries or
 * calls the actor callbacks directly, then reads what arrived from the receiving end it kept.
 * Everything runs on one thread, so a message is either already in the mailbox or was never sent,
 * and no test has to wait.
 */
#include <gtest/gtest.h>

#include "runtime/actor/advanced.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::runtime::actor::advanced;
namespace task = kivo::runtime::task;

// An actor registered the way a runner would: its mailbox in the system's
// table, the receiving end kept by the test.
struct Registered {
  ActorId id;
  task::Receiver<ActorMessage> inbox;
  ActorContext context;
};

// The sender goes both into the system's table and into the context, so a message sent by id and
// one the actor sends to itself arrive in the same inbox. Registering a number again replaces its
// earlier sender.
Registered register_actor(const std::shared_ptr<ActorSystem>& system, uint64_t number) {
  auto [sender, receiver] = task::unbounded_channel<ActorMessage>();
  ActorId id{number};
  {
    // The inner block releases the table's lock before the result is built.
    std::unique_lock guard(system->actors.lock);
    system->actors.entries.insert_or_assign(id, sender);
  }
  return Registered{id, std::move(receiver), ActorContext{system, sender, id}};
}

// Takes one message without blocking, so a call that finds none yields "(nothing)" instead of
// hanging the test.
std::string next_message(task::Receiver<ActorMessage>& inbox) {
  auto got = inbox.try_recv();
  return got.value ? got.value->debug_text() : "(nothing)";
}

TEST(RuntimeActorSystem, a_new_system_knows_no_actor) {
  auto system = ActorSystem::new_();
  EXPECT_TRUE(system->get_children(ActorId{1}).empty());
  EXPECT_EQ(system->get_state(ActorId{1}), std::nullopt);
  EXPECT_TRUE(system->is_running());
  // Stopping an id that was never registered must be harmless.
  system->stop_actor(ActorId{1});
  system->stop_all();
  EXPECT_FALSE(system->is_running());
  // Even after stop_all, the error names the missing actor and not the stopped system.
  SendResult sent = system->send(ActorId{42}, ActorMessage{ActorMessage::Number{1}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "Actor 42 not found");
}

TEST(RuntimeActorSystem, tables_answer_what_a_runner_recorded) {
  auto system = ActorSystem::new_();
  system->children.entries[ActorId{1}] = {ActorId{2}, ActorId{3}};
  system->states.entries[ActorId{1}] = ActorState::Running;
  EXPECT_EQ(system->get_children(ActorId{1}), (std::vector<ActorId>{ActorId{2}, ActorId{3}}));
  EXPECT_EQ(system->get_state(ActorId{1}), ActorState::Running);
}

TEST(RuntimeActorSystem, sends_and_stops_reach_open_mailboxes_only) {
  auto system = ActorSystem::new_();
  Registered a = register_actor(system, 1);
  Registered b = register_actor(system, 2);
  ActorHandle handle{system, a.id};
  EXPECT_TRUE(handle.send(ActorMessage{ActorMessage::Number{7}}).ok());
  EXPECT_EQ(next_message(a.inbox), "Number(7)");

  { auto closing = std::move(b.inbox); }  // the runner of 2 is gone
  // Actor 2 still has its sender in the table, so the lookup succeeds and the send itself fails;
  // that is why the error differs from the "not found" one.
  SendResult sent = system->send(b.id, ActorMessage{ActorMessage::Text{"x"}});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "Failed to send message: channel closed");

  // The closed mailbox of actor 2 must not keep the shutdown from reaching actor 1.
  system->stop_all();
  EXPECT_FALSE(system->is_running());
  EXPECT_EQ(next_message(a.inbox), "Shutdown");
  EXPECT_EQ(next_message(a.inbox), "(nothing)");
  // A context can still post to its own mailbox after the system has stopped.
  a.context.stop();
  EXPECT_EQ(next_message(a.inbox), "Shutdown");
  EXPECT_EQ(system->actors.entries.size(), 2u) << "stopping removes nothing";
}

TEST(RuntimeActorSystem, message_debug_forms) {
  struct Case {
    ActorMessage message;
    const char* want;
  };
  // Text is printed quoted and escaped: a quote gains a backslash and a line feed becomes
  // backslash and n. Empty data keeps its brackets.
  const Case cases[] = {
      {{ActorMessage::Number{7}}, "Number(7)"},
      {{ActorMessage::Data{{1, 2}}}, "Data([1, 2])"},
      {{ActorMessage::Data{}}, "Data([])"},
      {{ActorMessage::Text{"hi"}}, "Text(\"hi\")"},
      {{ActorMessage::Text{"a\"b\n"}}, "Text(\"a\\\"b\\n\")"},
      {{ActorMessage::Shutdown{}}, "Shutdown"},
      {{ActorMessage::Error{"bad"}}, "Error(\"bad\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message.debug_text(), c.want);
}

// The callbacks are called by hand, so the echoed text stays in the inbox and is never handled as
// a third message; the final count is therefore 2.
TEST(RuntimeActorSystem, echo_actor_prints_and_echoes_text_to_itself) {
  auto system = ActorSystem::new_();
  Registered me = register_actor(system, 3);
  EchoActor echo;
  std::string printed = kivo::test::capture_stdout([&] {
    echo.on_start(me.context);
    echo.on_message(me.context, ActorMessage{ActorMessage::Text{"hi"}});
    echo.on_message(me.context, ActorMessage{ActorMessage::Number{5}});
    echo.on_error(me.context, "oops");
    echo.on_stop(me.context);
  });
  EXPECT_EQ(printed,
            "EchoActor 3 started\n"
            "EchoActor 3 received message 1: Text(\"hi\")\n"
            "EchoActor 3 received message 2: Number(5)\n"
            "EchoActor 3 error: oops\n"
            "EchoActor 3 stopped after 2 messages\n");
  EXPECT_EQ(next_message(me.inbox), "Text(\"Echo: hi\")");
  EXPECT_EQ(next_message(me.inbox), "(nothing)") << "only text is echoed";
}

TEST(RuntimeActorSystem, worker_actor_doubles_numbers_and_uppercases_text) {
  auto system = ActorSystem::new_();
  Registered me = register_actor(system, 5);
  WorkerActor worker;
  std::string printed = kivo::test::capture_stdout([&] {
    worker.on_message(me.context, ActorMessage{ActorMessage::Number{21}});
    worker.on_message(me.context, ActorMessage{ActorMessage::Text{"abc"}});
    // An unsupported message still counts as a task, which makes the total 4 although only three
    // replies follow.
    worker.on_message(me.context, ActorMessage{ActorMessage::Shutdown{}});
    worker.on_message(me.context, ActorMessage{ActorMessage::Number{INT64_MAX}});
    worker.on_stop(me.context);
  });
  EXPECT_EQ(printed,
            "WorkerActor 5 processing number: 21\n"
            "WorkerActor 5 processing text: abc\n"
            "WorkerActor 5 received unsupported message type\n"
            "WorkerActor 5 processing number: 9223372036854775807\n"
            "WorkerActor 5 stopped after processing 4 tasks\n");
  EXPECT_EQ(next_message(me.inbox), "Number(42)");
  EXPECT_EQ(next_message(me.inbox), "Text(\"ABC\")");
  // Twice INT64_MAX is 2^64 - 2, which wraps to -2 in 64 signed bits.
  EXPECT_EQ(next_message(me.inbox), "Number(-2)") << "doubling wraps";
}

}  // namespace
