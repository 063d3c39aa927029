// The tray icon's clicks and double-clicks as each kind of tray reports them, and how the
// icon tells which kind the desktop has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <string>
#include <vector>

#include "player/tray.h"

namespace tavro::testing {
namespace {

using player::TrayActivations;
using player::TrayKind;
using Meaning = TrayActivations::Meaning;
using Reason = QSystemTrayIcon::ActivationReason;
using std::chrono::milliseconds;

constexpr milliseconds kInterval(400);

struct Event {
  Reason reason;
  int atMs;
};
struct Told {
  Meaning meaning;
  int atMs;
  bool operator==(const Told&) const = default;
};

std::string describe(const std::vector<Told>& told) {
  std::string out;
  for (const Told& t : told) {
    out += t.meaning == Meaning::Click ? "click@" : t.meaning == Meaning::DoubleClick ? "double@" : "none@";
    out += std::to_string(t.atMs) + " ";
  }
  return out;
}

// Feeds the events in turn; the held click's timer fires when it falls due before the
// next event (or, with `timerLate`, only after the last one, as a busy program sees it).
std::vector<Told> run(TrayKind kind, const std::vector<Event>& events, bool timerLate) {
  const auto zero = TrayActivations::Clock::time_point{};
  const auto ms = [&](TrayActivations::Clock::time_point t) {
    return int(std::chrono::duration_cast<milliseconds>(t - zero).count());
  };
  TrayActivations activations(kind);
  std::vector<Told> told;
  const auto fireIfDue = [&](int beforeMs) {
    const auto due = activations.clickDue();
    if (due && ms(*due) < beforeMs && activations.clickFallsDue() == Meaning::Click)
      told.push_back({Meaning::Click, ms(*due)});
  };
  for (const Event& e : events) {
    if (!timerLate) fireIfDue(e.atMs);
    const Meaning m = activations.activated(e.reason, zero + milliseconds(e.atMs), kInterval);
    if (m != Meaning::None) told.push_back({m, e.atMs});
  }
  fireIfDue(1 << 30);
  return told;
}

TEST(TrayActivationsTest, ClicksAndDoubleClicksOfEachKindOfTray) {
  constexpr auto E = TrayKind::Embedded;
  constexpr auto S = TrayKind::StatusNotifier;
  constexpr auto T = QSystemTrayIcon::Trigger;
  constexpr auto D = QSystemTrayIcon::DoubleClick;
  constexpr auto M = QSystemTrayIcon::MiddleClick;
  constexpr auto C = Meaning::Click;
  constexpr auto W = Meaning::DoubleClick;
  struct Case {
    int line;
    TrayKind kind;
    std::vector<Event> events;
    std::vector<Told> told;
    bool timerLate = false;
  };
  const std::vector<Case> cases = {
      // An embedded tray: the second press of a double-click comes as DoubleClick.
      {__LINE__, E, {{T, 0}}, {{C, 400}}},
      {__LINE__, E, {{T, 0}, {D, 150}}, {{W, 150}}},
      {__LINE__, E, {{T, 0}, {D, 150}, {T, 600}}, {{W, 150}, {C, 1000}}},
      {__LINE__, E, {{T, 0}, {T, 500}}, {{C, 400}, {C, 900}}},
      {__LINE__, E, {{T, 0}, {T, 200}}, {{C, 600}}},  // the pointer moved between: one click, later
      {__LINE__, E, {{M, 0}}, {}},
      {__LINE__, E, {{QSystemTrayIcon::Context, 0}}, {}},
      // A status-notifier host: each click of a double-click is an activation.
      {__LINE__, S, {{T, 0}}, {{C, 400}}},
      {__LINE__, S, {{T, 0}, {T, 150}}, {{W, 150}}},
      {__LINE__, S, {{T, 0}, {T, 399}}, {{W, 399}}},
      {__LINE__, S, {{T, 0}, {T, 400}}, {{C, 400}, {C, 800}}},  // as late as the interval: two clicks
      {__LINE__, S, {{T, 0}, {T, 150}, {T, 300}}, {{W, 150}, {C, 700}}},
      {__LINE__, S, {{T, 0}, {T, 150}, {T, 300}, {T, 450}}, {{W, 150}, {W, 450}}},
      {__LINE__, S, {{M, 0}}, {{W, 0}}},  // the secondary activation plays or pauses
      {__LINE__, S, {{T, 0}, {M, 100}}, {{W, 100}, {C, 400}}},
      {__LINE__, S, {{T, 0}, {D, 100}}, {{W, 100}}},
      // The held click's timer has not fired when the next activation comes.
      {__LINE__, S, {{T, 0}, {T, 700}}, {{C, 700}, {C, 1100}}, true},
      {__LINE__, E, {{T, 0}, {T, 700}}, {{C, 700}, {C, 1100}}, true},
  };
  for (const Case& c : cases) {
    const auto told = run(c.kind, c.events, c.timerLate);
    EXPECT_EQ(told, c.told) << "line " << c.line << ": " << describe(told);
  }
}

// The icon's own wiring: Qt's activations in, clicked and doubleClicked out, the held
// click told by a timer once the desktop's interval has passed.
TEST(TrayActivationsTest, IconTellsWhatItsTrayReports) {
  const int interval = QApplication::doubleClickInterval();
  for (const TrayKind kind : {TrayKind::Embedded, TrayKind::StatusNotifier}) {
    SCOPED_TRACE(int(kind));
    player::TrayIcon tray(nullptr, kind);
    EXPECT_FALSE(tray.trayKind().has_value());
    tray.setActive(true);
    EXPECT_EQ(tray.trayKind(), kind);
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    QSignalSpy clicks(&tray, &player::TrayIcon::clicked);
    QSignalSpy doubleClicks(&tray, &player::TrayIcon::doubleClicked);

    // The double-click as this tray reports it: no click is told, then or later.
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(kind == TrayKind::Embedded ? QSystemTrayIcon::DoubleClick
                                                    : QSystemTrayIcon::Trigger);
    EXPECT_EQ(doubleClicks.count(), 1);
    QTest::qWait(interval + 200);
    EXPECT_EQ(clicks.count(), 0);

    // A click alone is told once the interval has passed.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(clicks.wait(interval + 5000));
    EXPECT_EQ(clicks.count(), 1);

    // The middle click plays or pauses on a status-notifier host only.
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(doubleClicks.count(), kind == TrayKind::StatusNotifier ? 2 : 1);
    EXPECT_EQ(clicks.count(), 1);
  }
}

// The kind follows the watcher's name on the bus: a private bus, a watcher that comes
// and goes.
TEST(TrayActivationsTest, KindFollowsTheWatcherOnTheBus) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  QProcess bus;
  bus.start(daemon,
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
  ASSERT_TRUE(bus.waitForStarted());
  ASSERT_TRUE(bus.waitForReadyRead(10000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  {
    QDBusConnection player = QDBusConnection::connectToBus(address, QStringLiteral("tray-kind-player"));
    QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("tray-kind-host"));
    ASSERT_TRUE(player.isConnected());
    ASSERT_TRUE(host.isConnected());
    EXPECT_EQ(player::trayKindOn(player), TrayKind::Embedded);
    ASSERT_TRUE(host.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_EQ(player::trayKindOn(player), TrayKind::StatusNotifier);
    ASSERT_TRUE(host.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    EXPECT_EQ(player::trayKindOn(player), TrayKind::Embedded);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("tray-kind-player"));
  QDBusConnection::disconnectFromBus(QStringLiteral("tray-kind-host"));
  // No bus at all: nothing to ask, the embedded kind.
  EXPECT_EQ(player::trayKindOn(QDBusConnection(QStringLiteral("no-such-connection"))), TrayKind::Embedded);
  bus.terminate();
  bus.waitForFinished();
}

}  // namespace
}  // namespace tavro::testing
