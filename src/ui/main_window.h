#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/sweeper.h"
#include "ui/about_window.h"
#include "ui/new_version_window.h"

class QAbstractItemView;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace sweepwise {

class Frmdel;
class JunkListModel;
class JunkRowMenu;

// The main window: the scan options, the scan buttons, the junk list and the commands on it. A
// view of the core: each click is one call of it.
class Frm1 : public QWidget, private MainView {
    Q_OBJECT

public:
    // The outer size the window keeps, frame included, in pixels (9825 x 8100 twips).
    static constexpr QSize kOuterSize{655, 540};

    explicit Frm1(Sweeper& core);
    ~Frm1() override;

    // Shows what the scan and the commands changed: the labels and, with `lists`, the new rows,
    // the selected row and the cleaning window's progress.
    void publish(bool lists = true);

    Sweeper& core() { return m_core; }
    JunkList& junkList() { return m_core.junkList(); }
    ScanState& scanState() { return m_core.scanState(); }
    // The cleaning window while a cleaning run is under way, else null.
    Frmdel* cleaningWindow() { return m_cleaning.get(); }
    // The About and new-version windows while they are open, else null.
    Frmabout* aboutWindow() { return m_about; }
    Frmnew* newVersionWindow() { return m_newVersion; }
    // Where the new-version window gets its browser; chosen by who runs the program unless a
    // test says otherwise.
    void setBrowserFactory(BrowserFactory factory) { m_browserFactory = std::move(factory); }
    // What shows a file in the desktop's file manager; the desktop's own unless a test says so.
    void setFolderOpener(std::function<void(std::string_view path)> opener) {
        m_folderOpener = std::move(opener);
    }
    // The junk list's context menu.
    JunkRowMenu* rowMenu() { return m_rowMenu; }

    QPushButton* command2;
    QLineEdit* ttt;
    QGroupBox* Frame1;
    QRadioButton* Op2;
    QFrame* Picture2;
    QCheckBox* Ch2;
    QCheckBox* Ch3;
    QCheckBox* Ch1;
    QCheckBox* ch4;
    QListWidget* ListD;
    QLabel* Label1;
    QFrame* Line1;
    QRadioButton* Op1;
    QLabel* Label3;
    QLabel* Label2;
    QPushButton* Cmdstop;
    QPushButton* command9;
    QPushButton* command8;
    QPushButton* command7;
    QPushButton* command6;
    QPushButton* command5;
    QPushButton* Cmdp;
    QPushButton* Cmdsc;
    QPushButton* command1;
    QTableView* Lm;
    QLabel* Lf;
    QLabel* lls;
    QFrame* Line2;
    QLabel* ll;

Q_SIGNALS:
    // The handling of Op1, Op2 or ch4 ran, once for each change of their state.
    void optionsHandled();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void createControls();
    void load();
    void holdSize();
    bool takesTab(const QWidget* control) const;
    void schedulePublish();
    void publishQueued();

    void Op1Click();
    void Op2Click();
    void ch4Click();
    void CmdscClick();
    void CmdstopClick();
    void CmdpClick();
    void command1Click();
    void command2Click();
    void command5Click();
    void command6Click();
    void command7Click();
    void command8Click();
    void command9Click();
    void applyScanButtons();
    void keepRow(KeepWhat what);
    bool tickCurrentRow(QAbstractItemView* view);

    // MainView
    void setStatusText(std::string_view text) override;
    void setCountText(std::string_view text) override;
    void setScanButtons(bool startEnabled, bool stopEnabled, bool rescanEnabled) override;
    bool quickScanSelected() override;
    bool optionTicked(ScanOption option) override;
    int driveCount() override;
    bool driveTicked(int row) override;
    std::string driveRoot(int row) override;
    void setCurrentRoot(std::string_view root) override;
    std::string currentRoot() override;
    void showNotice(std::string_view text) override;

    void showMainWindow() override;
    void addDrive(std::string_view root) override;
    CleaningView& openCleaningView() override;
    void closeCleaningView() override;

    Sweeper& m_core;
    std::unique_ptr<JunkListModel> m_model;
    std::unique_ptr<Frmdel> m_cleaning;
    QPointer<Frmabout> m_about;
    QPointer<Frmnew> m_newVersion;
    BrowserFactory m_browserFactory = newVersionBrowser();
    JunkRowMenu* m_rowMenu = nullptr;
    std::function<void(std::string_view path)> m_folderOpener;

    std::vector<QWidget*> m_tabOrder;
    std::string m_currentRoot;
    std::string m_statusText;
    std::string m_countText;
    bool m_statusChanged = false;
    bool m_countChanged = false;
    bool m_publishQueued = false;
    QTimer m_publishLater;
    int m_shownSelection = 0;
    // The states the scan run asked for; Start and Rescan stay off during a cleaning run.
    bool m_startWanted = true;
    bool m_rescanWanted = true;
    bool m_centred = false;
    QSize m_clientSize;
};

}  // namespace sweepwise
