// The Wayland idle sources against a small compositor of the test's own
// (libwayland-server on a thread): it offers a seat and the idle protocols
// asked for, and answers each idle request with "idle", then "resumed".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

#include <wayland-server.h>

#include "ext-idle-notify-v1-server.h"
#include "idle-server.h"
#include "platform/idle_source.h"
#include "support/gui_app.h"
#include "support/test_files.h"

namespace saver {
namespace {

// Runs a Wayland server on a thread of its own and plays a fixed script to whichever idle protocol
// a client uses. A bind handler hands the compositor on as the resource's user data, the request
// handler counts the request and notes its timeout, and Script() then sends the two events from a
// timer. Handlers and timer run on the server's thread, so the test reads their results through
// atomics. The tests open a source on the socket, start a watch and process Qt events until both
// callbacks have come.
class TestCompositor {
 public:
  // Socket and globals are made before the thread starts, so nothing else is using the display
  // meanwhile, and a client can connect as soon as the constructor returns.
  TestCompositor(const std::string& folder, bool ext, bool kde) {
    display_ = wl_display_create();
    // The same path libwayland builds from XDG_RUNTIME_DIR and the socket's name below; the two
    // must stay in step.
    socket_ = folder + "/wayland-test";
    // The socket is made in $XDG_RUNTIME_DIR: the test's folder, for a moment.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", folder.c_str());
    const int made = wl_display_add_socket(display_, "wayland-test");
    qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(made, 0);
    wl_global_create(display_, &wl_seat_interface, 1, this, BindSeat);
    // A protocol that is switched off gets no global, so a client never sees it announced. "this"
    // comes back as the data argument of the bind function.
    if (ext) wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, BindExt);
    if (kde) wl_global_create(display_, &org_kde_kwin_idle_interface, 1, this, BindKde);
    thread_ = std::thread([this] { wl_display_run(display_); });
  }
  // The order matters: the loop is stopped and its thread joined before anything it uses is
  // touched, the timer goes while its event loop still exists, and the clients go before the
  // display.
  ~TestCompositor() {
    wl_display_terminate(display_);
    thread_.join();
    if (timer_) wl_event_source_remove(timer_);
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }
  const std::string& Socket() const { return socket_; }
  std::atomic<uint32_t> timeoutMs{0};
  std::atomic<int> extRequests{0}, kdeRequests{0};

 private:
  // Sends "idle" and then "resumed" a moment apart, from the server's loop.
  void Script(wl_resource* note, void (*idle)(wl_resource*), void (*resumed)(wl_resource*)) {
    note_ = note;
    idle_ = idle;
    resumed_ = resumed;
    step_ = 0;
    if (timer_) wl_event_source_remove(timer_);
    timer_ = wl_event_loop_add_timer(
        wl_display_get_event_loop(display_),
        [](void* data) {
          auto* self = static_cast<TestCompositor*>(data);
          if (self->step_++ == 0) {
            self->idle_(self->note_);
            wl_event_source_timer_update(self->timer_, 30);
          } else {
            self->resumed_(self->note_);
          }
          return 0;
        },
        this);
    wl_event_source_timer_update(timer_, 30);
  }

  static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    // Static because libwayland keeps the pointer to this table instead of copying it; the same
    // goes for the other request tables.
    static const struct wl_seat_interface seat = {
        [](wl_client*, wl_resource*, uint32_t) {}, [](wl_client*, wl_resource*, uint32_t) {},
        [](wl_client*, wl_resource*, uint32_t) {},
        [](wl_client*, wl_resource* r) { wl_resource_destroy(r); }};
    wl_resource* r = wl_resource_create(client, &wl_seat_interface, int(version), id);
    wl_resource_set_implementation(r, &seat, nullptr, nullptr);
  }

  static void Destroy(wl_client*, wl_resource* r) { wl_resource_destroy(r); }

  static void BindExt(wl_client* client, void* data, uint32_t, uint32_t id) {
    static const struct ext_idle_notifier_v1_interface notifier = {
        Destroy,
        [](wl_client* client, wl_resource* r, uint32_t id, uint32_t timeout, wl_resource*) {
          auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(r));
          static const struct ext_idle_notification_v1_interface note = {Destroy};
          wl_resource* n = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
          wl_resource_set_implementation(n, &note, nullptr, nullptr);
          self->timeoutMs = timeout;
          ++self->extRequests;
          self->Script(n, ext_idle_notification_v1_send_idled,
                       ext_idle_notification_v1_send_resumed);
        }};
    wl_resource* r = wl_resource_create(client, &ext_idle_notifier_v1_interface, 1, id);
    wl_resource_set_implementation(r, &notifier, data, nullptr);
  }

  static void BindKde(wl_client* client, void* data, uint32_t, uint32_t id) {
    static const struct org_kde_kwin_idle_interface idle = {
        [](wl_client* client, wl_resource* r, uint32_t id, wl_resource*, uint32_t timeout) {
          auto* self = static_cast<TestCompositor*>(wl_resource_get_user_data(r));
          // Two requests: the first destroys the resource, the second is accepted and ignored.
          static const struct org_kde_kwin_idle_timeout_interface note = {
              Destroy, [](wl_client*, wl_resource*) {}};
          wl_resource* n = wl_resource_create(client, &org_kde_kwin_idle_timeout_interface, 1, id);
          wl_resource_set_implementation(n, &note, nullptr, nullptr);
          self->timeoutMs = timeout;
          ++self->kdeRequests;
          self->Script(n, org_kde_kwin_idle_timeout_send_idle,
                       org_kde_kwin_idle_timeout_send_resumed);
        }};
    wl_resource* r = wl_resource_create(client, &org_kde_kwin_idle_interface, 1, id);
    wl_resource_set_implementation(r, &idle, data, nullptr);
  }

  wl_display* display_ = nullptr;
  std::string socket_;
  std::thread thread_;
  wl_event_source* timer_ = nullptr;
  wl_resource* note_ = nullptr;
  void (*idle_)(wl_resource*) = nullptr;
  void (*resumed_)(wl_resource*) = nullptr;
  int step_ = 0;
};

TEST(WaylandIdle, TheNewerProtocolFirstThenTheOlderAndIdleThenResumed) {
  test::GuiApp();
  const struct {
    bool ext, kde;
    const char* chosen;  // null: no source
  } cases[] = {
      {true, true, "ext-idle-notify-v1"},
      {false, true, "org_kde_kwin_idle"},
      {true, false, "ext-idle-notify-v1"},
      {false, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("ext ") + (c.ext ? "on" : "off") + ", kde " + (c.kde ? "on" : "off"));
    // Destruction runs backwards: the source disconnects first, then the compositor stops, and the
    // folder holding the socket goes last.
    test::TempDir dir;
    TestCompositor compositor(dir.path(), c.ext, c.kde);
    std::unique_ptr<IdleSource> source = OpenWaylandIdleSource(compositor.Socket().c_str());
    if (!c.chosen) {
      EXPECT_EQ(source, nullptr) << "no idle protocol: no source";
      continue;
    }
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Name(), c.chosen);
    std::vector<std::string> events;
    // Seven seconds here must arrive as 7000 milliseconds in the request.
    source->Watch(
        7, [&] { events.push_back("idle"); }, [&] { events.push_back("active"); });
    QElapsedTimer clock;
    clock.start();
    // Stops as soon as both events are in, normally well under a second; the five seconds only
    // keep a lost event from hanging the test.
    while (events.size() < 2 && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(events, (std::vector<std::string>{"idle", "active"}));
    EXPECT_EQ(compositor.timeoutMs.load(), 7000u);
    // The bool compares as 1 or 0: the chosen protocol is asked exactly once and the other not at
    // all.
    EXPECT_EQ(compositor.extRequests.load(), std::string(c.chosen) == "ext-idle-notify-v1");
    EXPECT_EQ(compositor.kdeRequests.load(), std::string(c.chosen) == "org_kde_kwin_idle");
  }
}

TEST(WaylandIdle, NoCompositorNoSource) {
  test::TempDir dir;
  // The folder exists but holds no socket, so connecting fails, and that must give a null source.
  EXPECT_EQ(OpenWaylandIdleSource((dir.path() + "/wayland-none").c_str()), nullptr);
}

}  // namespace
}  // namespace saver
