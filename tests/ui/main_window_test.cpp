/*
 * Exercises the main scanning window from end to end in a fixture world. It covers the start-up
 * state, layout converted from twips, fonts and colours, the fixed outer size, and the option
 * handling by mouse, Space and accessibility actions. It also covers focus and tab order, and the
 * behaviour of scan, rescan, stop and ticks during and after a walk. Several tests act in the
 * middle of a walk from world.ui.onPump or atRows, which run inside the scan's event pumping. The
 * last test starts this binary again as a child process through testMain and childProcess, to
 * check that Exit or closing the window during a scan ends the program without the scan returning.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "ui/about_window.h"
#include "ui/app_world.h"
#include "ui/enter_key.h"
#include "ui/fonts.h"
#include "ui/main_window.h"
#include "ui/qt_ui_services.h"

using namespace sweepwise;
using test::click;
using test::clickRowCheckBox;
using test::FakeSystem;
using test::TempTree;
using test::TestUi;
using test::verifyButtons;
using test::World;

namespace {

// Relative paths of the four files a default quick scan finds, in the order the rows appear; other
// tests build their expected lists from it.
const QStringList kQuickRows{"temp/a.log", "wintemp/w.txt", "net/n/cache.bin",
                             "cookies/user@site.txt"};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpState();
    void controlsStandWhereTheyWereLaidOut_data();
    void controlsStandWhereTheyWereLaidOut();
    void fontsAndColours();
    void keepsItsOuterSizeAndStartsCentred();
    void optionHandling_data();
    void optionHandling();
    void firstFocusAndTabOrderWithRows();
    void spaceTicksTheCurrentRow();
    void enterPressesTheFocusedButton();
    void quickScanListsTheFourJunkFolders();
    void customScan_data();
    void customScan();
    void unknownLocationsAreSkipped();
    void rescanWhileIdleGivesTheSecondRun();
    void stopAfterARunOnlyChangesTheButtons();
    void stopDuringAWalkRecordsNothingMore();
    void rescanDuringAWalk();
    void startAfterStopWhileTheStoppedWalkGoesOn();
    void emptyCustomStartAfterStopLetsTheWalkRecordAgain();
    void ticksDuringAScan();
    void listShowsPathBytesDecodedAndSizes();
    void whileALoopPumpsChangesWaitForItsRefreshOrItsEnd();
    void webEngineWaitsForTheNewVersionWindow();
    void exitAndCloseDuringAScanEndTheProgramAtOnce_data();
    void exitAndCloseDuringAScanEndTheProgramAtOnce();
};

void MainWindowTest::startUpState() {
    World world;
    Frm1& w = world.open();

    QCOMPARE(w.windowTitle(), QString::fromUtf8("Sweepwise Ver 2.15"));
    verifyButtons(w, {true, false, false});
    for (QPushButton* other :
         {w.command2, w.command9, w.command8, w.command7, w.command6, w.command5, w.command1}) {
        QVERIFY2(other->isEnabled(), qPrintable(other->objectName()));
    }
    QVERIFY(w.Op1->isChecked());
    QVERIFY(!w.Op2->isChecked());
    for (QCheckBox* box : {w.Ch1, w.Ch2, w.Ch3, w.ch4}) {
        QCOMPARE(box->checkState(), Qt::Checked);
        QVERIFY(!box->isEnabled());
    }
    QVERIFY(!w.ListD->isEnabled());
    QCOMPARE(w.ListD->count(), 2);
    for (int row = 0; row < 2; ++row) {
        const QListWidgetItem* item = w.ListD->item(row);
        // The drive rows hold the fake system's drive names in order, each ticked and drawn in
        // blue.
        QCOMPARE(item->text().toStdString(), world.system.drives[row]);
        QCOMPARE(item->checkState(), Qt::Checked);
        QCOMPARE(item->foreground().color(), QColor(0, 0, 255));
    }
    QCOMPARE(w.Lm->model()->rowCount(), 0);
    QCOMPARE(w.Lm->model()->columnCount(), 2);
    QCOMPARE(w.Lm->model()->headerData(0, Qt::Horizontal).toString(),
             QString::fromUtf8("垃圾文件路径"));
    QCOMPARE(w.Lm->model()->headerData(1, Qt::Horizontal).toString(),
             QString::fromUtf8("文件大小(Byte)"));
    QCOMPARE(w.Lm->columnWidth(0), 307);
    QCOMPARE(w.Lm->columnWidth(1), 120);
    QCOMPARE(w.ll->text(), QString::fromUtf8("已经扫描出的垃圾文件："));
    QCOMPARE(w.Lf->text(), QString());
    QCOMPARE(w.lls->text(), QString());
    QVERIFY(w.ttt->isHidden());
    QCOMPARE(w.ttt->text(), QStringLiteral("Text1"));
    QVERIFY(!w.scanState().DriveScanMode);

    // Loading asked for the temporary folder once, which left its empty file there.
    QCOMPARE(world.system.temporaryFileCalls, 1);
    // The empty file left by that call is TMP1.tmp in the temporary folder.
    QVERIFY(QFile::exists(QString::fromStdString(*world.system.temp + "TMP1.tmp")));

    // The focus moves among the controls in the laid-out order.
    const QList<QWidget*> order{w.Cmdstop,  w.command9, w.command8, w.command7, w.command6,
                                w.command5, w.Cmdp,     w.Cmdsc,    w.command1, w.Op1,
                                w.ch4,      w.Ch1,      w.Ch3,      w.Ch2,      w.ListD,
                                w.Lm,       w.Op2,      w.ttt,      w.command2};
    QList<QWidget*> chain;
    // Goes once round the focus chain from Cmdstop, keeping only listed controls and only their
    // first visit, so other widgets in the chain do not change the comparison.
    QWidget* at = w.Cmdstop;
    do {
        if (order.contains(at) && !chain.contains(at)) {
            chain << at;
        }
        at = at->nextInFocusChain();
    } while (at != w.Cmdstop);
    QCOMPARE(chain, order);
}

void MainWindowTest::controlsStandWhereTheyWereLaidOut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    auto row = [](const char* name, const char* caption, QRect twips) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << twips;
    };
    row("command2", "退出(&Q)", {8280, 6960, 1335, 495});
    row("ttt", "Text1", {6360, 3240, 2775, 270});
    row("Frame1", "扫描设置", {120, 120, 6495, 2895});
    row("Op2", "自定义扫描(&D)", {360, 600, 1575, 300});
    row("Picture2", "", {120, 720, 4935, 1935});
    row("Ch2", "扫描IE缓存", {3000, 720, 2175, 255});
    row("Ch3", "扫描IE Cookie", {3000, 960, 2175, 375});
    row("Ch1", "扫描标准垃圾文件", {3000, 360, 2175, 255});
    row("ch4", "扫描所选硬盘分区", {3000, 1320, 2175, 255});
    row("ListD", "", {120, 480, 2535, 1335});
    row("Label1", "请您选择要扫描的硬盘分区：", {120, 240, 2415, 255});
    row("Op1", "快速扫描(推荐)(&P)", {360, 240, 2055, 255});
    row("Label3", "垃圾文件的危害：", {4440, 360, 2415, 255});
    row("Cmdstop", "终止扫描(&B)", {6840, 5520, 2775, 855});
    row("command9", "关于本软件(&A)", {6840, 1320, 2775, 615});
    row("command8", "全部清理(&L)", {5520, 6960, 2655, 495});
    row("command7", "清理所选项(&W)", {3720, 6960, 1695, 495});
    row("command6", "反向选择(&F)", {1920, 6960, 1695, 495});
    row("command5", "全部选择(&A)", {120, 6960, 1695, 495});
    row("Cmdp", "重新扫描(&P)", {6840, 4560, 2775, 855});
    row("Cmdsc", "开始扫描(&S)", {6840, 3600, 2775, 855});
    row("command1", "查看新版本(&N)", {6840, 2160, 2775, 615});
    row("Lm", "", {120, 3600, 6495, 2775});
    row("Lf", "", {120, 6480, 9495, 375});
    row("lls", "", {0, 7440, 9735, 255});
    row("ll", "已经扫描出的垃圾文件：", {120, 3360, 4335, 255});
}

void MainWindowTest::controlsStandWhereTheyWereLaidOut() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    World world;
    Frm1& w = world.open();
    auto* control = w.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // Layout is in twips, and 15 twips make one pixel after rounding: Cmdsc at x 6840 twips lands
    // at 456 pixels.
    const QRect pixels(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0),
                       qRound(twips.width() / 15.0), qRound(twips.height() / 15.0));
    QCOMPARE(control->geometry(), pixels);
    QString text;
    // Takes the caption from whichever text property the control type has; any other type keeps an
    // empty caption, which matches the empty entries.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        text = button->text();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        text = edit->text();
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        text = frame->title();
    }
    QCOMPARE(text, caption);
}

void MainWindowTest::fontsAndColours() {
    World world;
    Frm1& w = world.open();
    // "宋体" resolves to a Simplified Chinese face even where SimSun itself is missing.
    const QFontInfo label3(w.Label3->font());
    QVERIFY2(label3.family().contains(QStringLiteral("SC")) ||
                 label3.family() == QStringLiteral("SimSun"),
             qPrintable(label3.family()));
    QVERIFY(label3.bold());
    QCOMPARE(w.Label3->font().pointSizeF(), 12.0);
    QCOMPARE(w.Label3->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    QCOMPARE(w.Label2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(w.Lf->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    QCOMPARE(w.Line1->palette().color(QPalette::Window), QColor(128, 128, 255));
    QCOMPARE(w.Line2->palette().color(QPalette::Window), QColor(128, 128, 255));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::white));
    for (QWidget* white :
         {static_cast<QWidget*>(w.Op1), static_cast<QWidget*>(w.Op2), static_cast<QWidget*>(w.Ch1),
          static_cast<QWidget*>(w.lls), static_cast<QWidget*>(w.ll)}) {
        QCOMPARE(white->palette().color(white->backgroundRole()), QColor(Qt::white));
        // The options lie over the frame's line: they let it show through.
        QCOMPARE(white->autoFillBackground(), white != w.Op1 && white != w.Op2);
    }
    // The labels lie beneath the controls whose borders they overlap.
    const QObjectList stacking = w.children();
    for (const auto& [label, above] :
         {std::pair<QWidget*, QWidget*>{w.lls, w.command5}, {w.lls, w.command2}, {w.ll, w.Lm}}) {
        QVERIFY2(stacking.indexOf(label) < stacking.indexOf(above),
                 qPrintable(label->objectName() + " above " + above->objectName()));
    }
    // The warning's whole text fits its label.
    QVERIFY2(w.Label2->heightForWidth(w.Label2->width()) <= w.Label2->height() + 1,
             qPrintable(QString::number(w.Label2->heightForWidth(w.Label2->width()))));
}

void MainWindowTest::keepsItsOuterSizeAndStartsCentred() {
    World world;
    Frm1& w = world.open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // There is a minimise button but no maximise button, and equal minimum and maximum sizes pin
    // the client size.
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    // kOuterSize is the frame size, with the title bar and borders included.
    QCOMPARE(w.frameGeometry().size(), Frm1::kOuterSize);
    const QPoint centre = w.screen()->availableGeometry().center();
    // The window must be centred to within one pixel, which allows for rounding.
    QVERIFY(qAbs(w.frameGeometry().center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(w.frameGeometry().center().y() - centre.y()) <= 1);

    // A resize from outside, as a window manager's drag would give, springs back.
    w.windowHandle()->resize(800, 700);
    QTRY_COMPARE(w.frameGeometry().size(), Frm1::kOuterSize);
    // Maximising, and restoring after minimising, also end at the fixed size.
    w.showMaximized();
    QTRY_COMPARE(w.frameGeometry().size(), Frm1::kOuterSize);
    w.showMinimized();
    QCoreApplication::processEvents();
    w.showNormal();
    QTRY_COMPARE(w.frameGeometry().size(), Frm1::kOuterSize);
}

// For example, in the ch4 row, Op2 runs the handling once and unticking ch4 runs it again. So
// handled is 2 and the ticks read 111011, with the drives disabled but their ticks kept. In the
// last row, Op1 is already selected and runs nothing, Op2 runs the handling once, and Op2 again
// runs nothing.
void MainWindowTest::optionHandling_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("boxesEnabled");
    QTest::addColumn<bool>("drivesEnabled");
    QTest::addColumn<QString>("ticks");  // Ch1 Ch2 Ch3 ch4, then each drive row
    QTest::addColumn<int>("handled");    // how often the options' handling ran
    // By mouse, by Space with the focus on the control, and by the action that assistive tools
    // call: each change of state runs the handling once, whatever made it.
    for (const char* how : {"click", "space", "action"}) {
        // Appends the input method to each case name, so the eight cases run three times, once per
        // method.
        const auto row = [how](const char* name) {
            QTestData& data = QTest::newRow(
                qPrintable(QStringLiteral("%1 by %2").arg(QString::fromUtf8(name), how)));
            data << QString::fromLatin1(how);
            return &data;
        };
        *row("custom scan enables everything ticked")
            << QStringList{"Op2"} << true << true << "111111" << 1;
        *row("unticking ch4 disables the drives, ticks kept")
            << QStringList{"Op2", "ch4"} << true << false << "111011" << 2;
        *row("ticking ch4 again enables them")
            << QStringList{"Op2", "ch4", "ch4"} << true << true << "111111" << 3;
        *row("quick scan disables all, ticks kept")
            << QStringList{"Op2", "Ch2", "Op1"} << false << false << "101111" << 2;
        *row("custom again brings the ticks back")
            << QStringList{"Op2", "Ch2", "Op1", "Op2"} << true << true << "101111" << 3;
        *row("custom with ch4 unticked leaves the drives disabled")
            << QStringList{"Op2", "ch4", "Op1", "Op2"} << true << false << "111011" << 4;
        *row("disabled boxes ignore it")
            << QStringList{"Ch1", "ch4"} << false << false << "111111" << 0;
        *row("the selected option again changes nothing")
            << QStringList{"Op1", "Op2", "Op2"} << true << true << "111111" << 1;
    }
}

void MainWindowTest::optionHandling() {
    QFETCH(QString, how);
    QFETCH(QStringList, clicks);
    QFETCH(bool, boxesEnabled);
    QFETCH(bool, drivesEnabled);
    QFETCH(QString, ticks);
    QFETCH(int, handled);
    World world;
    Frm1& w = world.open();
    // The window must be active for focus and key events to reach its controls.
    QApplication::setActiveWindow(&w);
    QSignalSpy handling(&w, &Frm1::optionsHandled);
    for (const QString& name : clicks) {
        auto* control = w.findChild<QAbstractButton*>(name);
        if (how == QLatin1String("click")) {
            click(control);
        } else if (how == QLatin1String("space")) {
            // A disabled control cannot take the focus; the key is still sent to it and must be
            // ignored.
            if (control->isEnabled()) {
                control->setFocus();
                QCOMPARE(QApplication::focusWidget(), control);
            }
            QTest::keyClick(control, Qt::Key_Space);
        } else {
            QAccessibleActionInterface* actions =
                QAccessible::queryAccessibleInterface(control)->actionInterface();
            // Uses the toggle action where the control offers one, and press otherwise.
            const QString action =
                actions->actionNames().contains(QAccessibleActionInterface::toggleAction())
                    ? QAccessibleActionInterface::toggleAction()
                    : QAccessibleActionInterface::pressAction();
            actions->doAction(action);
            // Lets any queued work from the action run before the next control.
            QCoreApplication::processEvents();
        }
    }
    QCOMPARE(handling.count(), handled);
    QString actual;
    for (QCheckBox* box : {w.Ch1, w.Ch2, w.Ch3, w.ch4}) {
        QCOMPARE(box->isEnabled(), boxesEnabled);
        actual += box->checkState() == Qt::Checked ? '1' : '0';
    }
    QCOMPARE(w.ListD->isEnabled(), drivesEnabled);
    for (int row = 0; row < w.ListD->count(); ++row) {
        actual += w.ListD->item(row)->checkState() == Qt::Checked ? '1' : '0';
    }
    QCOMPARE(actual, ticks);
}

void MainWindowTest::firstFocusAndTabOrderWithRows() {
    World world;
    // A thousand extra files, so the scan gives 4 + 1000 = 1004 rows.
    for (int i = 0; i < 1000; ++i) {
        world.tree.file("temp/bulk/f" + std::to_string(i), 1);
    }
    Frm1& w = world.open();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Cmdstop is disabled: the focus starts on the next control of the order.
    QCOMPARE(QApplication::focusWidget(), w.command9);

    click(w.Cmdsc);
    QCoreApplication::processEvents();
    QCOMPARE(w.Lm->model()->rowCount(), 1004);
    verifyButtons(w, {false, true, true});
    // With rows in the list, Tab and Shift+Tab go round the enabled controls, each once.
    const QList<QWidget*> round{w.Cmdstop,  w.command9, w.command8, w.command7,
                                w.command6, w.command5, w.Cmdp,     w.command1,
                                w.Op1,      w.Lm,       w.Op2,      w.command2};
    // Backtab visits the same controls starting at Cmdstop with the rest reversed; after a full
    // round the focus is back on Cmdstop.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        w.Cmdstop->setFocus();
        QList<QWidget*> visited;
        for (int i = 0; i < round.size(); ++i) {
            visited << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        QList<QWidget*> expected = round;
        if (key == Qt::Key_Backtab) {
            std::reverse(expected.begin() + 1, expected.end());
        }
        QCOMPARE(visited, expected);
        QCOMPARE(QApplication::focusWidget(), w.Cmdstop);
    }
    // The arrow keys move within the list.
    w.Lm->setFocus();
    w.Lm->setCurrentIndex(w.Lm->model()->index(0, 0));
    QTest::keyClick(w.Lm, Qt::Key_Down);
    // The Down arrow moves the current row and keeps the focus on the list.
    QCOMPARE(QApplication::focusWidget(), w.Lm);
    QCOMPARE(w.Lm->currentIndex().row(), 1);
}

void MainWindowTest::spaceTicksTheCurrentRow() {
    World world;
    Frm1& w = world.open();
    QApplication::setActiveWindow(&w);
    click(w.Cmdsc);
    QCoreApplication::processEvents();
    click(w.Op2);
    const auto tickOf = [](QAbstractItemView* view, int row) {
        return view->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    };
    // Whichever cell of the row is current, Space flips the row's tick, once.
    for (int column : {0, 1}) {
        w.Lm->setFocus();
        // View row 2 is store position 3.
        w.Lm->setCurrentIndex(w.Lm->model()->index(2, column));
        QTest::keyClick(w.Lm, Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY2(w.junkList().checked(3), qPrintable(QString::number(column)));
        QVERIFY(tickOf(w.Lm, 2));
        QTest::keyClick(w.Lm, Qt::Key_Space);
        QCoreApplication::processEvents();
        QVERIFY(!w.junkList().checked(3));
        QVERIFY(!tickOf(w.Lm, 2));
    }
    // The neighbouring position 2 was never touched.
    QCOMPARE(w.junkList().checked(2), false);
    w.ListD->setFocus();
    w.ListD->setCurrentRow(1);
    QTest::keyClick(w.ListD, Qt::Key_Space);
    // Space on the current drive row unticks only that row; a second Space ticks it again.
    QCOMPARE(w.ListD->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(w.ListD->item(0)->checkState(), Qt::Checked);
    QTest::keyClick(w.ListD, Qt::Key_Space);
    QCOMPARE(w.ListD->item(1)->checkState(), Qt::Checked);
}

void MainWindowTest::enterPressesTheFocusedButton() {
    EnterPressesButtons::install();
    World world;
    Frm1& w = world.open();
    QApplication::setActiveWindow(&w);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        QSignalSpy pressed(w.command5, &QPushButton::clicked);
        w.command5->setFocus();
        // Enter from the keypad carries KeypadModifier; either key presses the focused button
        // once.
        QTest::keyClick(w.command5, key,
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(pressed.count(), 1);
    }
    // A disabled button is not pressed, and keys on other controls are theirs.
    QSignalSpy stop(w.Cmdstop, &QPushButton::clicked);
    QTest::keyClick(w.Cmdstop, Qt::Key_Return);
    QCOMPARE(stop.count(), 0);

    w.command9->setFocus();
    QTest::keyClick(w.command9, Qt::Key_Return);
    // Return on command9 opens the About window.
    QVERIFY(w.aboutWindow() != nullptr);
    // The QPointer becomes null once the window is deleted, which closing it is expected to do.
    QPointer<Frmabout> about = w.aboutWindow();
    QApplication::setActiveWindow(about);
    about->command1->setFocus();
    QTest::keyClick(about->command1, Qt::Key_Return);
    QTRY_VERIFY(about.isNull());  // its OK button closes it
}

void MainWindowTest::quickScanListsTheFourJunkFolders() {
    World world;
    Frm1& w = world.open();
    click(w.Cmdsc);

    QCOMPARE(world.rows(), kQuickRows);
    JunkList& junk = w.junkList();
    // Store positions 1 and 4: a.log is 3 bytes and the cookie file 8.
    QCOMPARE(junk.size(1), 3);
    QCOMPARE(junk.size(4), 8);
    // View row 3 is position 4.
    QCOMPARE(w.Lm->model()->index(3, 1).data().toString(), QStringLiteral("8"));
    // Scanned rows start unticked.
    QCOMPARE(w.Lm->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件4 个，总计大小共24Byte"));
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
    // The current row is the last one recorded.
    QCOMPARE(w.Lm->currentIndex().row(), 3);
    verifyButtons(w, {false, true, true});
    // After the walk, ttt holds the last root that was walked.
    QCOMPARE(w.ttt->text().toStdString(), world.tree.path("cookies/"));
    QVERIFY(!w.scanState().DriveScanMode);
    QCOMPARE(w.scanState().JunkBytes, 24);
    // The scan's own call of the temporary-folder locator made one more empty file.
    QCOMPARE(world.system.temporaryFileCalls, 2);
}

void MainWindowTest::customScan_data() {
    QTest::addColumn<QString>("untick");  // the boxes and drive rows unticked before Start
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("driveMode");
    QTest::newRow("nothing ticked") << "Ch1 Ch2 Ch3 ch4" << QStringList{} << false;
    QTest::newRow("standard junk only")
        << "Ch2 Ch3 ch4" << QStringList{"temp/a.log", "wintemp/w.txt"} << false;
    QTest::newRow("internet cache only")
        << "Ch1 Ch3 ch4" << QStringList{"net/n/cache.bin"} << false;
    QTest::newRow("cookies only") << "Ch1 Ch2 ch4" << QStringList{"cookies/user@site.txt"} << false;
    // The c and d drive files are added only when ch4 and a drive row are both ticked, and drive
    // mode is then on.
    QTest::newRow("standard junk and the drives")
        << "Ch2 Ch3" << QStringList{"temp/a.log", "wintemp/w.txt", "c/c1.tmp", "d/d1.bak"} << true;
    // ch4 is ticked but both drive rows are unticked: nothing is found and drive mode stays off.
    QTest::newRow("drives with no row ticked")
        << "Ch1 Ch2 Ch3 drive1 drive2" << QStringList{} << false;
    QTest::newRow("second drive only") << "Ch1 Ch2 Ch3 drive1" << QStringList{"d/d1.bak"} << true;
}

void MainWindowTest::customScan() {
    QFETCH(QString, untick);
    QFETCH(QStringList, expected);
    QFETCH(bool, driveMode);
    World world;
    Frm1& w = world.open();
    click(w.Op2);
    for (const QString& name : untick.split(' ', Qt::SkipEmptyParts)) {
        if (name.startsWith(QStringLiteral("drive"))) {
            // drive1 and drive2 stand for list rows 0 and 1 by their last digit, and they are
            // unticked directly rather than clicked.
            w.ListD->item(name.back().digitValue() - 1)->setCheckState(Qt::Unchecked);
        } else {
            click(w.findChild<QCheckBox*>(name));
        }
    }
    click(w.Cmdsc);
    QCOMPARE(world.rows(), expected);
    QCOMPARE(w.scanState().DriveScanMode, driveMode);
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
    if (expected.isEmpty()) {
        QCOMPARE(world.shown(w.Lf), QString());  // a run that records nothing leaves it
    }
    verifyButtons(w, {false, true, true});
}

void MainWindowTest::unknownLocationsAreSkipped() {
    World world;
    // Clearing the fake's internet-cache and cookie locations leaves only the two temporary roots.
    world.system.netTemp.reset();
    world.system.cookies.reset();
    Frm1& w = world.open();
    click(w.Cmdsc);
    QCOMPARE(world.rows(), (QStringList{"temp/a.log", "wintemp/w.txt"}));
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
}

void MainWindowTest::rescanWhileIdleGivesTheSecondRun() {
    World world;
    Frm1& w = world.open();
    click(w.Cmdsc);
    int clears = 0;
    world.tree.file("temp/second.log", 1);
    // Added by hand; the expected rows below show that the rescan drops it.
    w.junkList().append("/left/over");
    QObject::connect(w.Lm->model(), &QAbstractItemModel::modelReset, &w, [&clears] { ++clears; });
    click(w.Cmdp);
    QCOMPARE(clears, 3);
    // The second run's rows alone, in the walk's order.
    const QStringList expected =
        world.inListingOrder("temp", {"temp/a.log", "temp/second.log"}) + kQuickRows.mid(1);
    QCOMPARE(world.rows(), expected);
    // One locator call for loading, one for the first scan and two for the rescan's runs.
    QCOMPARE(world.system.temporaryFileCalls, 4);
    verifyButtons(w, {false, true, true});
}

void MainWindowTest::stopAfterARunOnlyChangesTheButtons() {
    World world;
    Frm1& w = world.open();
    click(w.Cmdsc);
    const QString count = world.shown(w.Lf);
    click(w.Cmdstop);
    verifyButtons(w, {true, false, true});
    QCOMPARE(world.rows(), kQuickRows);
    QCOMPARE(world.shown(w.Lf), count);
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
}

void MainWindowTest::stopDuringAWalkRecordsNothingMore() {
    World world;
    world.tree.file("temp/more/b.log", 4);
    Frm1& w = world.open();
    world.atRows(1, [&] {
        click(w.Cmdstop);
        verifyButtons(w, {true, false, true});
    });
    click(w.Cmdsc);
    // Stop came when the first row appeared, so b.log under temp/more is walked but not recorded.
    QCOMPARE(world.rows(), QStringList{"temp/a.log"});
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件1 个，总计大小共3Byte"));
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
    QCOMPARE(w.scanState().JunkBytes, 0);
    verifyButtons(w, {true, false, true});
    // Every remaining root was still walked: the last one passed through the hidden field.
    QCOMPARE(w.ttt->text().toStdString(), world.tree.path("cookies/"));
}

void MainWindowTest::rescanDuringAWalk() {
    World world;
    Frm1& w = world.open();
    world.atRows(1, [&] { click(w.Cmdp); });
    click(w.Cmdsc);
    // The rescan's first run cannot search the paused root, its second runs whole; then the
    // interrupted run goes on with its own remaining roots.
    QCOMPARE(world.rows(), kQuickRows + kQuickRows.mid(1));
    // 4 + 3 = 7 rows; the 3-byte a.log is counted once, giving 24 + 21 = 45 bytes.
    QCOMPARE(world.shown(w.Lf), QString::fromUtf8("已发现垃圾文件7 个，总计大小共45Byte"));
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
    verifyButtons(w, {false, true, true});
}

void MainWindowTest::startAfterStopWhileTheStoppedWalkGoesOn() {
    World world;
    world.tree.file("temp/more/b.log", 4);
    Frm1& w = world.open();
    int stage = 0;
    // Stop is pressed once the first row appears, and Start on the pump after that.
    world.ui.onPump = [&] {
        if (stage == 0 && w.junkList().count() == 1) {
            stage = 1;
            click(w.Cmdstop);
        } else if (stage == 1) {
            stage = 2;
            click(w.Cmdsc);  // enabled again by Stop
        }
    };
    click(w.Cmdsc);
    const QStringList rest = kQuickRows.mid(1);
    // The list the second Start emptied ends with the three roots after temp, recorded twice.
    QCOMPARE(world.rows(), rest + rest);
    verifyButtons(w, {false, true, true});
    QCOMPARE(world.shown(w.lls), QString::fromUtf8("扫描完成。"));
}

void MainWindowTest::emptyCustomStartAfterStopLetsTheWalkRecordAgain() {
    World world;
    world.tree.file("temp/more/b.log", 4);
    Frm1& w = world.open();
    click(w.Op2);
    for (QCheckBox* box : {w.Ch2, w.Ch3, w.ch4}) {
        click(box);
    }
    int stage = 0;
    // Stops once the first row appears, then presses Start on the next pump with nothing ticked.
    world.ui.onPump = [&] {
        if (stage == 0 && w.junkList().count() == 1) {
            stage = 1;
            click(w.Cmdstop);
            click(w.Ch1);  // the next Start covers nothing and calls no search
        } else if (stage == 1) {
            stage = 2;
            click(w.Cmdsc);
        }
    };
    click(w.Cmdsc);
    // That Start emptied the list and cleared the stop: the paused walk records again, from
    // the rest of the temporary folder on, and goes on with the Windows one.
    QCOMPARE(world.rows(), (QStringList{"temp/more/b.log", "wintemp/w.txt"}));
}

void MainWindowTest::ticksDuringAScan() {
    World world;
    world.tree.file("temp/more/b.log", 4);
    Frm1& w = world.open();
    int stage = 0;
    world.ui.onPump = [&] {
        if (stage == 0 && w.junkList().count() == 1) {
            stage = 1;
            // Ticks view row 0, which is store position 1, in the middle of the scan.
            clickRowCheckBox(w.Lm, 0);
            QVERIFY(w.junkList().checked(1));
        } else if (stage == 1 && w.junkList().count() == 3) {
            stage = 2;
            click(w.command5);  // Select all: the rows so far
        }
    };
    click(w.Cmdsc);
    JunkList& junk = w.junkList();
    QCOMPARE(junk.count(), 5);
    QString ticks;
    for (int i = 1; i <= junk.count(); ++i) {
        ticks += junk.checked(i) ? '1' : '0';
    }
    // a.log was ticked by hand and Select all then ticked positions 1 to 3; positions 4 and 5 came
    // later and stay unticked.
    QCOMPARE(ticks, QStringLiteral("11100"));
    QCoreApplication::processEvents();
    QCOMPARE(w.Lm->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Invert flips every tick, so 11100 becomes 00011.
    click(w.command6);
    QCOMPARE(junk.checked(1), false);
    QCOMPARE(junk.checked(5), true);
}

void MainWindowTest::whileALoopPumpsChangesWaitForItsRefreshOrItsEnd() {
    World world;
    Frm1& window = world.open();
    // Events run in the pump, but no refresh comes: nothing may show until the loop ends.
    world.ui.pumpingNow = true;
    world.ui.refreshes = false;
    int shownDuring = 0;
    QString statusDuring;
    world.ui.onPump = [&] {
        QCoreApplication::processEvents();
        // Keeps the largest row count seen during the pump and the latest status text.
        shownDuring = std::max(shownDuring, window.Lm->model()->rowCount());
        statusDuring = window.lls->text();
    };
    window.Cmdsc->click();
    world.ui.pumpingNow = false;
    QCOMPARE(shownDuring, 0);
    QCOMPARE(statusDuring, QString());
    QCOMPARE(window.junkList().count(), 4);
    // Once the loop ends, the rows that were held back show up.
    QTRY_COMPARE(window.Lm->model()->rowCount(), 4);
    QCOMPARE(window.lls->text(), QStringLiteral("扫描完成。"));
    QCOMPARE(window.Lf->text(), QStringLiteral("已发现垃圾文件4 个，总计大小共24Byte"));
}

void MainWindowTest::listShowsPathBytesDecodedAndSizes() {
    World world;
    // A size of 5 << 30 = 5368709120, which is too large for a 32-bit int and must still be shown
    // in full.
    world.tree.file("temp/\xff\xfe.log", std::int64_t{5} << 30);
    Frm1& w = world.open();
    click(w.Cmdsc);
    QCOMPARE(world.rows().size(), 5);
    QCoreApplication::processEvents();
    JunkList& junk = w.junkList();
    int row = 1;
    // Finds the new log by skipping rows that are not .log, and skipping a.log; positions start at
    // 1.
    while (!junk.path(row).ends_with(".log") || junk.path(row).ends_with("a.log")) {
        ++row;
    }
    QCOMPARE(std::string(junk.path(row)), world.tree.path("temp/\xff\xfe.log"));
    const QModelIndex cell = w.Lm->model()->index(row - 1, 0);
    // Each of the two raw bytes is shown as one U+FFFD replacement character.
    QCOMPARE(cell.data().toString(), QString::fromStdString(world.tree.path("temp/")) +
                                         QString(2, QChar(0xFFFD)) + QStringLiteral(".log"));
    QCOMPARE(w.Lm->model()->index(row - 1, 1).data().toString(), QStringLiteral("5368709120"));
}

void MainWindowTest::webEngineWaitsForTheNewVersionWindow() {
    World world;
#ifndef SWEEPWISE_BROWSER_MODULE
    QSKIP("this Qt has no web engine");
#else
    // This test runs where the program runs, beside the browser library: a load before the
    // window opens would find it.
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/" SWEEPWISE_BROWSER_MODULE)));
    Frm1& w = world.open();
    click(w.command9);
    click(w.Cmdsc);
    // /proc/self/maps lists the files mapped into this process; after opening About and running a
    // scan, neither the browser module nor any WebEngine library may appear.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.contains(SWEEPWISE_BROWSER_MODULE));
    QVERIFY(!mapped.contains("WebEngine"));
#endif
}

void MainWindowTest::exitAndCloseDuringAScanEndTheProgramAtOnce_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("scanReturns");
    QTest::newRow("exit during a scan") << "exit" << false;
    QTest::newRow("closing the window during a scan") << "close" << false;
    QTest::newRow("closing the window when idle") << "close-idle" << true;
    QTest::newRow("an About window keeps the program running") << "close-with-about" << true;
}

void MainWindowTest::exitAndCloseDuringAScanEndTheProgramAtOnce() {
    QFETCH(QString, scenario);
    QFETCH(bool, scanReturns);
    // 3000 files, so the scan is still walking when the first row sets off Exit or close in the
    // child.
    TempTree tree(TempTree::Backing::MemoryWherePossible);
    for (int i = 0; i < 3000; ++i) {
        tree.file("temp/f" + std::to_string(i) + ".log");
    }
    // Runs the scenario in a child process; scan-returned is the marker file that the child writes
    // only on the paths that get back from its scan or idle close.
    QVERIFY(test::runChild(scenario, tree.root()));
    QCOMPARE(QFile::exists(QString::fromStdString(tree.path("scan-returned"))), scanReturns);
    // The last file is still there: the scan only lists files and deletes none.
    QVERIFY(QFile::exists(QString::fromStdString(tree.path("temp/f2999.log"))));
}

// The child's half: the real pump and program end, and a window scanning the fixture.
namespace {

int childProcess(const QString& scenario, const std::string& root) {
    test::FastClockSystem system;
    system.temp = root + "temp/";
    QtUiServices ui(system);
    App app(system, ui);
    Frm1& window = app.window();
    bool acted = false;
    // Runs before each event pump. Once the first row is recorded, it queues Exit or close, which
    // are then handled inside the scan's own pumping.
    ui.setBeforeEvents([&] {
        if (!acted && window.junkList().count() >= 1) {
            acted = true;
            if (scenario == QStringLiteral("exit")) {
                QMetaObject::invokeMethod(window.command2, &QAbstractButton::click,
                                          Qt::QueuedConnection);
            } else {
                QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
            }
        }
    });
    window.show();
    if (scenario == QStringLiteral("close-with-about")) {
        // Opens About and then closes the main window; the About window keeps the event loop
        // running.
        QTimer::singleShot(0, &window, [&] {
            window.command9->click();
            window.close();
        });
        // 300 ms later the marker shows the program is still running, and closing About ends it.
        QTimer::singleShot(300, &window, [&] {
            QFile(QString::fromStdString(root + "scan-returned")).open(QIODevice::WriteOnly);
            window.aboutWindow()->close();  // the program's last window: it ends now
        });
        return QApplication::exec();
    }
    QTimer::singleShot(0, &window, [&] {
        if (scenario == QStringLiteral("close-idle")) {
            QFile(QString::fromStdString(root + "scan-returned")).open(QIODevice::WriteOnly);
            window.close();
            return;
        }
        // The click runs the whole scan before returning, so the marker after it is written only
        // if the scan comes back.
        window.Cmdsc->click();
        QFile(QString::fromStdString(root + "scan-returned")).open(QIODevice::WriteOnly);
        QCoreApplication::exit(0);  // should not be reached: the parent sees the marker
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    // Hands childProcess to testMain, which uses it for the runs started as a child.
    return test::testMain<MainWindowTest>(argc, argv, childProcess);
}

#include "main_window_test.moc"
