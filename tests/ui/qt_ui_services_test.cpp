#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "scan/folder_scan.h"
#include "ui/qt_ui_services.h"

using sweepwise::QtUiServices;
using sweepwise::test::FakeSystem;
namespace platform = sweepwise::platform;
using std::chrono::milliseconds;

class QtUiServicesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eventsRunOnlyAfterTheIntervalAndRefreshesLessOften();
    void slowEventsBringTheNextPumpCloserButLeaveTheLoopTime_data();
    void slowEventsBringTheNextPumpCloserButLeaveTheLoopTime();
    void whileALoopWaitsEventsRunEachInterval_data();
    void whileALoopWaitsEventsRunEachInterval();
    void aScanWaitingForSlowHelpersKeepsEventsRunning();
    void messageBoxesGiveTheAnswer_data();
    void messageBoxesGiveTheAnswer();
};

void QtUiServicesTest::eventsRunOnlyAfterTheIntervalAndRefreshesLessOften() {
    FakeSystem system;
    system.clock += std::chrono::seconds(1);
    QtUiServices ui(system);
    int refreshes = 0;
    int listRefreshes = 0;
    int beforeEvents = 0;
    ui.setRefresh([&](bool lists) {
        ++refreshes;
        listRefreshes += lists ? 1 : 0;
    });
    ui.setBeforeEvents([&beforeEvents] { ++beforeEvents; });
    int delivered = 0;
    const auto post = [&delivered, this] {
        QMetaObject::invokeMethod(
            this, [&delivered] { ++delivered; }, Qt::QueuedConnection);
    };

    post();
    ui.pump();  // the first call lets events through
    QCOMPARE(delivered, 1);
    post();
    for (int i = 0; i < 1000; ++i) {
        ui.pump();  // the clock stands still: nothing runs, however often it is called
    }
    QCOMPARE(delivered, 1);
    system.clock += QtUiServices::kPumpInterval;
    ui.pump();
    QCOMPARE(delivered, 2);

    // Over 1 s of pumps every millisecond: events every 5 ms; a refresh at the first of them
    // that comes 16 ms or more after the last refresh, so every 20 ms; the lists in the first
    // refresh 100 ms or more after the last list refresh, so every 100 ms.
    beforeEvents = refreshes = listRefreshes = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        system.clock += std::chrono::milliseconds(1);
        ui.pump();
    }
    QCOMPARE(beforeEvents, 200);
    QCOMPARE(refreshes, 50);
    QCOMPARE(listRefreshes, 10);
}

void QtUiServicesTest::slowEventsBringTheNextPumpCloserButLeaveTheLoopTime_data() {
    QTest::addColumn<int>("eventsTake");  // ms
    QTest::addColumn<int>("nextAfter");   // ms after the events end
    QTest::newRow("quick events: the interval from their start") << 0 << 5;
    QTest::newRow("slower events: the rest of the interval") << 3 << 2;
    QTest::newRow("events as long as the interval: the least time for the loop") << 5 << 1;
    QTest::newRow("a paint longer than the interval: the least time for the loop") << 13 << 1;
}

// A pump whose events take long, a paint on a busy machine, must not add a whole interval on
// top of them before events run again; nor may it leave the loop that pumps no time at all.
void QtUiServicesTest::slowEventsBringTheNextPumpCloserButLeaveTheLoopTime() {
    QFETCH(int, eventsTake);
    QFETCH(int, nextAfter);
    FakeSystem system;
    system.clock += std::chrono::seconds(1);
    QtUiServices ui(system);
    int delivered = 0;
    QMetaObject::invokeMethod(
        this, [&] { system.clock += milliseconds(eventsTake); }, Qt::QueuedConnection);
    ui.pump();
    const auto post = [&delivered, this] {
        QMetaObject::invokeMethod(
            this, [&delivered] { ++delivered; }, Qt::QueuedConnection);
    };
    post();
    system.clock += milliseconds(nextAfter - 1);
    ui.pump();
    QCOMPARE(delivered, 0);
    system.clock += milliseconds(1);
    ui.pump();
    QCOMPARE(delivered, 1);
}

void QtUiServicesTest::whileALoopWaitsEventsRunEachInterval_data() {
    QTest::addColumn<bool>("dueAtOnce");
    QTest::addColumn<int>("readyAfter");  // ms after the call; -1: never
    QTest::addColumn<int>("most");
    QTest::addColumn<QStringList>("log");
    // Events last ran at the call unless they are due at once; each wait asks for the time
    // until they are due again.
    QTest::newRow("ready before events are due") << false << 3 << 100 << QStringList{"wait 5"};
    QTest::newRow("events each interval, what the loop left shown once")
        << false << 12 << 100
        << QStringList{"wait 5", "show", "events", "wait 5", "events", "wait 5"};
    QTest::newRow("events due at once run first")
        << true << 7 << 100 << QStringList{"show", "events", "wait 5", "events", "wait 5"};
    QTest::newRow("never ready: it ends at the bound")
        << false << -1 << 20 << QStringList{"wait 5", "show",   "events", "wait 5", "events",
                                            "wait 5", "events", "wait 5", "events"};
    QTest::newRow("the bound comes before events are due")
        << false << -1 << 3 << QStringList{"wait 3"};
}

void QtUiServicesTest::whileALoopWaitsEventsRunEachInterval() {
    QFETCH(bool, dueAtOnce);
    QFETCH(int, readyAfter);
    QFETCH(int, most);
    QFETCH(QStringList, log);
    FakeSystem system;
    system.clock += std::chrono::seconds(1);
    QtUiServices ui(system);
    if (!dueAtOnce) {
        ui.pump();
    }
    QStringList seen;
    ui.setBeforeEvents([&seen] { seen << QStringLiteral("events"); });
    const auto start = system.clock;
    const auto ready = start + milliseconds(readyAfter);
    // The clock moves only while the loop waits, as far as it asked or until it is ready.
    const auto waiting = [&](milliseconds wait) {
        seen << QStringLiteral("wait %1").arg(wait.count());
        if (readyAfter >= 0 && system.clock + wait >= ready) {
            system.clock = ready;
            return false;
        }
        system.clock += wait;
        return true;
    };
    ui.pumpWhile(waiting, milliseconds(most), [&seen] { seen << QStringLiteral("show"); });
    QCOMPARE(seen, log);
}

// A helper slow as a disk that takes 40 ms for each listing and as long for the look-ups: the
// walk waits for it at every folder, and events run every few milliseconds all the while.
void QtUiServicesTest::aScanWaitingForSlowHelpersKeepsEventsRunning() {
    struct RealClockSystem : FakeSystem {
        std::chrono::steady_clock::time_point now() override {
            return std::chrono::steady_clock::now();
        }
        void sleep(int ms) override { std::this_thread::sleep_for(milliseconds(ms)); }
    };
    struct NoView : sweepwise::ScanView {
        void setStatusText(std::string_view) override {}
        void setCountText(std::string_view) override {}
    };
    sweepwise::test::TempTree tree;
    for (const char* path : {"r.tmp", "a/a.tmp", "b/b.tmp", "c/c.tmp"}) {
        tree.file(path);
    }
    ::setenv("SWEEPWISE_READ_AHEAD", "1", 1);
    ::setenv("SWEEPWISE_READ_AHEAD_WARM", "0", 1);
    ::setenv("SWEEPWISE_READ_AHEAD_DELAY", "40", 1);
    RealClockSystem system;
    QtUiServices ui(system);
    std::vector<std::chrono::steady_clock::time_point> times;
    ui.setBeforeEvents([&times] { times.push_back(std::chrono::steady_clock::now()); });
    sweepwise::ScanState state;
    sweepwise::JunkList junk;
    NoView view;
    sweepwise::FolderScan scan(state, junk, view, ui);
    times.push_back(std::chrono::steady_clock::now());
    scan.StartSearch(tree.root(), "*.*");
    times.push_back(std::chrono::steady_clock::now());
    ::unsetenv("SWEEPWISE_READ_AHEAD");
    ::unsetenv("SWEEPWISE_READ_AHEAD_WARM");
    ::unsetenv("SWEEPWISE_READ_AHEAD_DELAY");

    QCOMPARE(junk.count(), 4);
    QVERIFY2(times.back() - times.front() >= milliseconds(4 * 2 * 40), "it did not wait");
    milliseconds longest{0};
    for (std::size_t i = 1; i < times.size(); ++i) {
        longest =
            std::max(longest, std::chrono::duration_cast<milliseconds>(times[i] - times[i - 1]));
    }
    QVERIFY2(longest < milliseconds(40), qPrintable(QStringLiteral("a gap of %1 ms between "
                                                                   "events")
                                                        .arg(longest.count())));
}

void QtUiServicesTest::messageBoxesGiveTheAnswer_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::newRow("information, OK")
        << 64 << int(QMessageBox::Ok) << platform::kAnswerOk << int(QMessageBox::Information);
    QTest::newRow("question, Yes")
        << 36 << int(QMessageBox::Yes) << platform::kAnswerYes << int(QMessageBox::Question);
    QTest::newRow("question, No") << 36 << int(QMessageBox::No) << platform::kAnswerNo
                                  << int(QMessageBox::Question);
}

void QtUiServicesTest::messageBoxesGiveTheAnswer() {
    QFETCH(int, flags);
    QFETCH(int, button);
    QFETCH(int, answer);
    QFETCH(int, icon);
    FakeSystem system;
    QtUiServices ui(system);
    QString title, text;
    int shownIcon = -1;
    bool yesIsDefault = false;
    QStringList captions;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text();
        shownIcon = box->icon();
        yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
        for (QAbstractButton* each : box->buttons()) {
            captions << each->text();
        }
        box->button(QMessageBox::StandardButton(button))->click();
    });
    QCOMPARE(ui.messageBox("正文", flags, "标题"), answer);
    QCOMPARE(title, QString::fromUtf8("标题"));
    QCOMPARE(text, QString::fromUtf8("正文"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(yesIsDefault, flags == 36);
    // The buttons speak Chinese, as the platform's own boxes do there.
    captions.sort();
    QStringList expected =
        flags == 36 ? QStringList{QString::fromUtf8("是(&Y)"), QString::fromUtf8("否(&N)")}
                    : QStringList{QString::fromUtf8("确定")};
    expected.sort();
    QCOMPARE(captions, expected);
}

QTEST_MAIN(QtUiServicesTest)
#include "qt_ui_services_test.moc"
