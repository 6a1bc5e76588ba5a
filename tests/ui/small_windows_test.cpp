/*
 * Tests the about window and the new-version window that the main window opens. Each window must
 * open once, open again after closing, sit centred, match a fixed layout given in twips, and stay
 * usable while a scan or cleaning run goes on. RecordingBrowser goes into the main window's
 * browser factory in place of the web view, so the test counts navigations without a network; init
 * clears its static list before every test. Closed windows are destroyed by delivering deferred
 * deletes, and the main window's accessors must then return null. The last test replaces the
 * desktop's https handler with this test's own slot.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "platform/process.h"
#include "ui/about_window.h"
#include "ui/app_world.h"
#include "ui/cleaning_window.h"
#include "ui/fonts.h"
#include "ui/new_version_window.h"

using namespace sweepwise;
using test::click;
using test::World;

namespace {

// Stands in for the web engine: records where it was asked to go.
class RecordingBrowser : public WebBrowser {
public:
    using WebBrowser::WebBrowser;
    // Records the address and loads nothing, so tests compare the list with the addresses they
    // expect.
    void Navigate(const QUrl& address) override { navigations << address; }
    // Static, so it outlives each window's browser.
    static inline QList<QUrl> navigations;
};

// Counts only visible top-level widgets, so a window that is closed but not yet deleted is left
// out.
int windowsOf(const char* className) {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += window->inherits(className) && window->isVisible() ? 1 : 0;
    }
    return count;
}

// Allows one pixel each way, because halving an odd size rounds.
void verifyCentred(QWidget* window) {
    const QPoint centre = window->screen()->availableGeometry().center();
    QVERIFY(qAbs(window->frameGeometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(window->frameGeometry().center().y() - centre.y()) <= 1);
}

// Delivers the pending deleteLater events of every object at once, so the checks that follow see
// closed windows destroyed.
void discardClosed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A null text skips the text checks; a label with a text must also fit it on one line.
struct Place {
    QWidget* control;
    QString text;
    QRect twips;
};

void verifyPlaces(const QList<Place>& places) {
    for (const Place& place : places) {
        const QRect& t = place.twips;
        // Each twips value is divided by 15 and rounded to give pixels. For example, Label1 at x
        // 840 and width 3855 must sit at x 56 with width 257.
        QCOMPARE(place.control->geometry(),
                 QRect(qRound(t.x() / 15.0), qRound(t.y() / 15.0), qRound(t.width() / 15.0),
                       qRound(t.height() / 15.0)));
        // Image1 and the browser area pass a null text, so only their geometry is checked.
        if (auto* label = qobject_cast<QLabel*>(place.control); label && !place.text.isNull()) {
            QCOMPARE(label->text(), place.text);
            // A one-line text that fits its label.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }
        // A button's text is compared even when the expected text is empty.
        if (auto* button = qobject_cast<QPushButton*>(place.control)) {
            QCOMPARE(button->text(), place.text);
        }
    }
}

}  // namespace

class SmallWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test slot, so counts from one test never carry into the next.
    void init() { RecordingBrowser::navigations.clear(); }
    void aboutOpensOnceAndAnewAfterClosing();
    void aboutAsLaidOut();
    void newVersionNavigatesOncePerOpening();
    void newVersionAsLaidOut();
    void bothOpenDuringAScanAndACleaningRunWithoutDisturbingThem();
    void withoutAWebEngineThePageOpensInTheDesktopsBrowser();

public Q_SLOTS:
    // Named by string in setUrlHandler; QDesktopServices calls it in place of the desktop's
    // browser.
    void openUrl(const QUrl& address) { m_opened << address; }

private:
    QList<QUrl> m_opened;
};

void SmallWindowsTest::aboutOpensOnceAndAnewAfterClosing() {
    World world;
    Frm1& w = world.open();
    click(w.command9);
    Frmabout* first = w.aboutWindow();
    QVERIFY(first != nullptr);
    click(w.command9);
    // A second click while the window is open returns the same window; it does not open a second
    // one.
    QCOMPARE(w.aboutWindow(), first);
    QCOMPARE(windowsOf("sweepwise::Frmabout"), 1);
    QVERIFY(first->parentWidget() == nullptr);  // modeless and without owner
    verifyCentred(first);

    // The main window stays usable meanwhile.
    click(w.Cmdsc);
    // The scan still completes, with four entries, while the about window is open.
    QCOMPARE(w.junkList().count(), 4);

    // Moving the window away from the centre before closing it shows that the reopened window is
    // centred again.
    first->move(10, 10);
    click(first->command1);
    discardClosed();
    QVERIFY(w.aboutWindow() == nullptr);
    QCOMPARE(windowsOf("sweepwise::Frmabout"), 0);

    click(w.command9);
    QVERIFY(w.aboutWindow() != nullptr);
    verifyCentred(w.aboutWindow());
    w.aboutWindow()->close();  // the close box does the same as OK
    discardClosed();
    QVERIFY(w.aboutWindow() == nullptr);
}

void SmallWindowsTest::aboutAsLaidOut() {
    World world;
    Frm1& w = world.open();
    click(w.command9);
    Frmabout& about = *w.aboutWindow();
    QCOMPARE(about.windowTitle(), QString::fromUtf8("关于 Sweepwise"));
    // Fixed size: the minimum and maximum sizes must be equal.
    QCOMPARE(about.size(), QSize(319, 231));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!about.windowIcon().isNull());
    QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));
    verifyPlaces({
        {about.Image1, {}, {120, 240, 480, 480}},
        {about.Label1, "Sweepwise", {840, 360, 3855, 495}},
        {about.Label5, QString::fromUtf8("软件版本:2.15"), {840, 960, 2175, 255}},
        {about.Label2, QString::fromUtf8("技术支持：sweepwise.app"), {840, 1320, 2895, 255}},
        {about.Label3, QString::fromUtf8("开发：Sweepwise 团队"), {840, 1680, 2895, 375}},
        {about.Label4, QString::fromUtf8("电子邮件：help@sweepwise.app"), {840, 2160, 3015, 255}},
        {about.command1, QString::fromUtf8("确定"), {840, 2760, 2775, 375}},
    });
    // The icon image is 32 by 32 pixels.
    QCOMPARE(about.Image1->pixmap().size(), QSize(32, 32));
    QCOMPARE(about.Label1->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QVERIFY(about.Label1->font().bold() && about.Label1->font().italic());
    QCOMPARE(about.Label1->font().pointSizeF(), 15.0);
    // The button is the only control that takes the focus.
    for (QWidget* label :
         {static_cast<QWidget*>(about.Label1), static_cast<QWidget*>(about.Image1)}) {
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(about.command1->focusPolicy() != Qt::NoFocus);
}

// Only an opening navigates. The second click while the window is open adds nothing, and reopening
// after closing adds a second navigation.
void SmallWindowsTest::newVersionNavigatesOncePerOpening() {
    World world;
    Frm1& w = world.open();
    w.setBrowserFactory([](QWidget* parent) { return new RecordingBrowser(parent); });
    click(w.command1);
    Frmnew* first = w.newVersionWindow();
    QVERIFY(first != nullptr);
    click(w.command1);
    QCOMPARE(w.newVersionWindow(), first);
    QCOMPARE(windowsOf("sweepwise::Frmnew"), 1);
    QCOMPARE(RecordingBrowser::navigations, QList<QUrl>{kNewVersionPage});
    // The page is fetched only over https.
    QCOMPARE(kNewVersionPage.scheme(), QStringLiteral("https"));
    verifyCentred(first);

    click(first->command1);
    discardClosed();
    QVERIFY(w.newVersionWindow() == nullptr);
    click(w.command1);
    QVERIFY(w.newVersionWindow() != nullptr);
    QCOMPARE(RecordingBrowser::navigations, (QList<QUrl>{kNewVersionPage, kNewVersionPage}));
}

void SmallWindowsTest::newVersionAsLaidOut() {
    World world;
    Frm1& w = world.open();
    w.setBrowserFactory([](QWidget* parent) { return new RecordingBrowser(parent); });
    click(w.command1);
    Frmnew& window = *w.newVersionWindow();
    QCOMPARE(window.windowTitle(), QString::fromUtf8("查看新版本"));
    // Tool window without minimise or maximise buttons.
    QVERIFY(window.windowFlags() & Qt::Tool);
    QVERIFY(
        !(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window.size(), QSize(312, 299));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    // Closing this window can end the application when it is the last window.
    QVERIFY(window.testAttribute(Qt::WA_QuitOnClose));
    // The background takes the application palette's HighlightedText colour, not a fixed colour.
    QCOMPARE(window.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::HighlightedText));
    verifyPlaces({
        {window.Label1, QString::fromUtf8("您现在使用的版本是 2.15"), {120, 240, 4335, 375}},
        {window.W1, {}, {120, 720, 4335, 3015}},
        {window.command1, QString::fromUtf8("确定"), {1200, 3960, 1935, 375}},
    });
    QCOMPARE(window.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    QCOMPARE(window.Label1->font().pointSizeF(), 10.5);
    QVERIFY(!window.windowIcon().isNull());
}

void SmallWindowsTest::bothOpenDuringAScanAndACleaningRunWithoutDisturbingThem() {
    World world;
    Frm1& w = world.open();
    w.setBrowserFactory([](QWidget* parent) { return new RecordingBrowser(parent); });
    // Both windows are opened inside the callback given to world.atRows; the scan that follows
    // must still find four entries.
    world.atRows(1, [&] {
        click(w.command9);
        click(w.command1);
    });
    click(w.Cmdsc);
    QCOMPARE(w.junkList().count(), 4);
    QVERIFY(w.aboutWindow() != nullptr && w.newVersionWindow() != nullptr);
    w.aboutWindow()->close();
    w.newVersionWindow()->close();
    discardClosed();

    bool opened = false;
    // On the first pump at which the cleaning window's run reports progress 1, both windows are
    // opened; the opened flag stops later pumps from clicking again.
    world.ui.onPump = [&] {
        if (!opened && w.cleaningWindow() != nullptr &&
            w.cleaningWindow()->run().progressValue() == 1) {
            opened = true;
            click(w.command9);
            click(w.command1);
        }
    };
    click(w.command8);
    QVERIFY(opened);
    QCOMPARE(w.junkList().count(), 0);
    // The sleeps must be exactly this sequence, so opening the windows mid-run adds no waits to
    // the cleaning run.
    QCOMPARE(world.system.sleeps, (std::vector<int>{50, 50, 3, 3, 3, 3}));
    QVERIFY(w.aboutWindow() != nullptr && w.newVersionWindow() != nullptr);
    // One navigation for each opening of the new-version window: one after the scan, one during
    // cleaning.
    QCOMPARE(RecordingBrowser::navigations.size(), 2);
}

// What a Qt without the web engine shows: the page goes to the desktop's browser, never as
// root, and the window says which.
void SmallWindowsTest::withoutAWebEngineThePageOpensInTheDesktopsBrowser() {
    const bool asRoot = platform::runsAsAdministrator();
    // Under sudo or pkexec a desktop user is known, so the window would start that user's browser
    // outside the handler; the test skips instead.
    if (asRoot &&
        (!qEnvironmentVariableIsEmpty("SUDO_UID") || !qEnvironmentVariableIsEmpty("PKEXEC_UID"))) {
        QSKIP("root under sudo or pkexec: the desktop user's own browser would start");
    }
    m_opened.clear();
    // Sends every https open to openUrl on this object.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    // Built directly with desktopBrowserPage, without the main window or a browser factory.
    auto* window = new Frmnew(desktopBrowserPage());
    window->show();
    // The first label inside W1 holds the notice that says where the page went.
    const auto* text = window->W1->findChild<QLabel*>();
    QVERIFY(text != nullptr);
    // As root with no known desktop user, nothing may reach the handler.
    if (asRoot) {
        QCOMPARE(m_opened, QList<QUrl>());
        QCOMPARE(text->text(),
                 QString::fromUtf8("程序以 root 身份运行，且不知道桌面用户是谁：链接没有打开。"));
    } else {
        QCOMPARE(m_opened, QList<QUrl>{kNewVersionPage});
        QCOMPARE(text->text(), QString::fromUtf8("新版本页面已在默认浏览器中打开：") +
                                   kNewVersionPage.toString());
    }
    // Removed so that later code does not call into this test object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    window->close();
    discardClosed();
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Fonts are set before the tests run, so the text widths checked in verifyPlaces use the same
    // fonts.
    setUpFonts();
    SmallWindowsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "small_windows_test.moc"
