// GLib's main context run from Tcl's loop (accessible/atk/glib_loop.cpp),
// with a Tcl interpreter and GLib sources of the test's own: what GLib has
// to do waits for Tcl's idle callbacks (Tk's redraws), is then served
// without a turn of Tcl's loop per message, and nothing wakes while neither
// has anything to do.
#include "accessible/atk/glib_loop.hpp"

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using accessible::atk::GlibLoop;

class GlibLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(pipe_.data()), 0); }
  void TearDown() override {
    if (source_) g_source_remove(source_);
    close(pipe_[0]);
    close(pipe_[1]);
  }

  // A GLib source on a pipe, as a reader's connection is one: each call
  // reads one byte, one message. Every byte is a message of its own.
  void listen() {
    source_ = g_unix_fd_add(pipe_[0], G_IO_IN, [](gint fd, GIOCondition, gpointer data) -> gboolean {
      char byte;
      if (read(fd, &byte, 1) == 1) static_cast<GlibLoopTest*>(data)->order.push_back("message");
      return G_SOURCE_CONTINUE;
    }, this);
  }
  void send(int messages) {
    for (int i = 0; i < messages; ++i) ASSERT_EQ(write(pipe_[1], "m", 1), 1);
  }
  // Turns of Tcl's loop, without waiting, until it has nothing to do.
  int turns() {
    int count = 0;
    while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) && count < 1000) ++count;
    return count;
  }

  std::vector<std::string> order;
  std::array<int, 2> pipe_{};
  guint source_ = 0;
};

void redraw(ClientData data) { static_cast<std::vector<std::string>*>(data)->push_back("redraw"); }

// A label given a new text: its geometry manager arranges it in one idle
// callback, which asks for its redraw in another.
void arrange(ClientData data) {
  static_cast<std::vector<std::string>*>(data)->push_back("arrange");
  Tcl_DoWhenIdle(redraw, data);
}

// What Tk does with the X connection: its file handler reads the key and
// queues it at the tail of Tcl's queue, where it is handled, and the
// redraw it asks for waits for Tcl's idle callbacks.
struct KeySource {
  int fd;
  std::vector<std::string>* order;
  Tcl_IdleProc* after_key;
};

struct KeyEvent {
  Tcl_Event header;
  KeySource* source;
};

void read_key(ClientData data, int) {
  auto* source = static_cast<KeySource*>(data);
  char byte;
  if (read(source->fd, &byte, 1) != 1) return;
  auto* key = reinterpret_cast<KeyEvent*>(Tcl_Alloc(sizeof(KeyEvent)));
  key->header.proc = [](Tcl_Event* event, int) -> int {
    KeySource* source = reinterpret_cast<KeyEvent*>(event)->source;
    source->order->push_back("key");
    Tcl_DoWhenIdle(source->after_key, source->order);
    return 1;
  };
  key->source = source;
  Tcl_QueueEvent(&key->header, TCL_QUEUE_TAIL);
}

TEST_F(GlibLoopTest, TheRedrawAfterAKeyComesBeforeGlibIsServed) {
  const struct {
    const char* what;
    Tcl_IdleProc* after_key;
    std::vector<std::string> order;
  } cases[] = {
      {"the redraw asked for by the key", redraw, {"key", "redraw", "message"}},
      {"the redraw asked for by an idle callback", arrange, {"key", "arrange", "redraw", "message"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    order.clear();
    GlibLoop loop(nullptr, {});
    listen();
    std::array<int, 2> x_connection{};
    ASSERT_EQ(pipe(x_connection.data()), 0);
    KeySource source{x_connection[0], &order, c.after_key};
    Tcl_CreateFileHandler(x_connection[0], TCL_READABLE, read_key, &source);
    // The key and the reader's message arrive together.
    ASSERT_EQ(write(x_connection[1], "k", 1), 1);
    send(1);
    turns();
    Tcl_DeleteFileHandler(x_connection[0]);
    close(x_connection[0]);
    close(x_connection[1]);
    g_source_remove(std::exchange(source_, 0));
    EXPECT_EQ(order, c.order);
  }
}

// An idle callback that queues itself again, 1000 times.
void busy(ClientData data) {
  auto* order = static_cast<std::vector<std::string>*>(data);
  order->push_back("idle");
  if (order->size() < 1000) Tcl_DoWhenIdle(busy, data);
}

TEST_F(GlibLoopTest, AnIdleCallbackThatQueuesItselfAgainDoesNotHoldGlibBack) {
  GlibLoop loop(nullptr, {});
  listen();
  Tcl_DoWhenIdle(busy, &order);
  send(1);
  turns();
  Tcl_CancelIdleCall(busy, &order);
  const auto message = std::find(order.begin(), order.end(), "message");
  ASSERT_NE(message, order.end());
  EXPECT_LT(message - order.begin(), 10);
}

TEST_F(GlibLoopTest, ServesWhatIsReadyInOneTurnOfTclsLoop) {
  GlibLoop loop(nullptr, {});
  listen();
  send(20);
  const int taken = turns();
  EXPECT_EQ(order.size(), 20u);
  // A few turns to find the messages, run Tcl's idle callbacks and serve
  // them all (more if a slow machine ends a turn at its time limit); not a
  // turn for each.
  EXPECT_LT(taken, 10);
}

TEST_F(GlibLoopTest, NothingWakesWhileIdle) {
  GlibLoop loop(nullptr, {});
  listen();
  send(1);
  turns();
  ASSERT_EQ(order.size(), 1u);
  // Tcl's loop waits, and only the timer ends the wait: every time it
  // wakes, it sets up its event sources again, this one among them.
  int waits = 0;
  const auto count = [](ClientData waits, int) { ++*static_cast<int*>(waits); };
  Tcl_CreateEventSource(count, nullptr, &waits);
  bool fired = false;
  Tcl_CreateTimerHandler(300, [](ClientData data) { *static_cast<bool*>(data) = true; }, &fired);
  while (!fired) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  Tcl_DeleteEventSource(count, nullptr, &waits);
  EXPECT_LE(waits, 2);
}

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
