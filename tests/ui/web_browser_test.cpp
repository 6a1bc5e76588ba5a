/*
 * Runs the real web engine inside the new-version window as a normal user. With no network
 * reachable, it must show the engine's own error page with the engine's sandbox active, and the OK
 * button must close the window. Preconditions are checked in order: not root, sandbox not turned
 * off by the environment, user namespaces open to normal users, and the engine loadable. Each
 * missing one fails or skips before the page is judged. sandboxMissing scans /proc for the
 * engine's zygote child and compares its user namespace with this process's.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QWebEngineView>
#include <QtTest>

#include "platform/process.h"
#include "ui/app_world.h"
#include "ui/desktop_launch.h"
#include "ui/fonts.h"
#include "ui/new_version_window.h"

using namespace sweepwise;
using test::click;
using test::World;

namespace {

// A namespace link as the kernel gives it, such as "user:[4026531837]".
QString namespaceOf(const QString& process) {
    // readlink writes no terminating zero, so one byte is kept free for it. The result is empty
    // when the link cannot be read, for example once the process has ended.
    char target[64] = {};
    const QByteArray link = QByteArray("/proc/") + process.toLatin1() + "/ns/user";
    return ::readlink(link.constData(), target, sizeof target - 1) > 0 ? QString::fromLatin1(target)
                                                                       : QString();
}

// Whether the engine's sandbox runs: its sandboxed zygote, a child of this process, lives in a
// user namespace of its own. Empty when it does, else what was found.
QString sandboxMissing() {
    const QString ours = namespaceOf(QStringLiteral("self"));
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // Same parse as the kernel's stat line: field 1 after the last ')' is the parent id, and
        // only direct children of this process are examined.
        if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() !=
            QCoreApplication::applicationPid()) {
            continue;
        }
        const QList<QByteArray> arguments = command.readAll().split('\0');
        // Only zygotes count; the variant started with --no-zygote-sandbox is passed over.
        if (!arguments.contains("--type=zygote") || arguments.contains("--no-zygote-sandbox")) {
            continue;
        }
        const QString space = namespaceOf(entry);
        // Returns at the first zygote that runs sandboxed in a different user namespace; every
        // other zygote is recorded for the message.
        if (!arguments.contains("--no-sandbox") && !space.isEmpty() && space != ours) {
            return {};
        }
        found << QString::fromLocal8Bit(arguments.join(' ')) + QStringLiteral(" in ") + space;
    }
    return QStringLiteral("no sandboxed zygote in a user namespace of its own; found: ") +
           found.join(QStringLiteral("; "));
}

}  // namespace

// The real web engine on a real display, where no page can be reached, as a normal user with
// the engine's sandbox on.
class WebBrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheEnginesOwnFailurePageAndCloses();
};

void WebBrowserTest::showsTheEnginesOwnFailurePageAndCloses() {
    if (platform::runsAsAdministrator()) {
        // Fails instead of skipping, so a run as root never passes unnoticed.
        QFAIL(
            "runs as root: the engine runs only unprivileged; run_without_network.sh drops to "
            "a user of its own");
    }
    // That variable would turn the sandbox off, and the namespace check would then fail for a
    // different reason.
    QVERIFY(qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"));
    // The sandbox needs user namespaces, with their own process and network namespaces.
    QProcess probe;
    // Creating a user, PID and network namespace and running true inside them shows whether the
    // sandbox can start on this machine.
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--user"), QStringLiteral("--pid"), QStringLiteral("--net"),
                 QStringLiteral("--fork"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
        QSKIP(qPrintable(QStringLiteral("the engine's sandbox cannot start here: this machine "
                                        "does not let a user make user namespaces: ") +
                         QString::fromLocal8Bit(probe.readAllStandardError())));
    }
    World world;
    Frm1& w = world.open();
    w.setBrowserFactory(webEngineBrowser());
    click(w.command1);
    Frmnew* window = w.newVersionWindow();
    QVERIFY(window != nullptr);
    auto* view = window->findChild<QWebEngineView*>();
    // Without a view, W1 shows a label that says why the engine could not load; its text goes into
    // the skip message.
    if (view == nullptr) {
        const auto* why = window->W1->findChild<QLabel*>();
        QSKIP(qPrintable(QStringLiteral("the web engine cannot be loaded here: ") +
                         (why != nullptr ? why->text() : QString())));
    }
    QCOMPARE(window->Label1->text(), QString::fromUtf8("您现在使用的版本是 2.15"));

    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    bool terminated = false;
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [&terminated] { terminated = true; });
    // Waits up to 60 seconds for either a finished load or a dead page process.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || terminated, 60000);
    if (terminated) {
        QSKIP("the web engine's page process cannot start here");
    }
    // Checked after loading, when the zygote surely exists.
    const QString missing = sandboxMissing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The first argument of loadFinished is true when the page loaded.
    if (finished.first().first().toBool()) {
        QSKIP("the page loaded: this machine reaches the network, so no failure page shows");
    }
    QString text;
    // toPlainText answers through a callback later, so the wait polls until the text arrives.
    view->page()->toPlainText([&text](const QString& shown) { text = shown; });
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
    // The engine's failure page names an error code beginning with ERR_.
    QVERIFY2(text.contains(QStringLiteral("ERR_")), qPrintable(text));
    QCOMPARE(view->url(), kNewVersionPage);

    click(window->command1);
    // Delivers the window's deferred deletion, so the main window must no longer refer to it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.newVersionWindow() == nullptr);
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpFonts();
    WebBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "web_browser_test.moc"
