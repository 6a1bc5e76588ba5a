#include "ui/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QWindow>
#include <algorithm>

#include "ui/about_window.h"
#include "ui/app_icon.h"
#include "ui/cleaning_window.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/junk_list_model.h"
#include "ui/junk_row_menu.h"
#include "ui/qt_ui_services.h"

namespace sweepwise {

namespace {

// The frame that the window's outer size was laid out for: a 345-twip title bar, 60-twip borders.
constexpr QMargins kAssumedFrame{4, 23, 4, 4};

QPushButton* button(QWidget* parent, const char* name, const char* caption, const QRect& geometry,
                    QStyle::StandardPixmap picture = QStyle::SP_CustomBase) {
    auto* control = place(new QPushButton(QString::fromUtf8(caption), parent), name, geometry);
    if (picture != QStyle::SP_CustomBase) {
        control->setIcon(parent->style()->standardIcon(picture));
    }
    return control;
}

QFrame* line(QWidget* parent, const char* name, const QRect& geometry) {
    auto* control = place(new QFrame(parent), name, geometry);
    setBackground(control, QColor(128, 128, 255));
    return control;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, const QRect& geometry) {
    auto* control = place(new QCheckBox(QString::fromUtf8(caption), parent), name, geometry);
    control->setChecked(true);
    setBackground(control, Qt::white);
    return control;
}

// The options lie over the frame's top line: a filled background would cut through it, and the
// frame is white behind them anyway.
void optionBackground(QRadioButton* option) {
    QPalette palette = option->palette();
    palette.setColor(QPalette::Window, Qt::white);
    option->setPalette(palette);
    option->setBackgroundRole(QPalette::Window);
}

// Tells screen readers that a row's tick changed; they read its new state from the cell.
void announceTick(QAbstractItemView* view, int row) {
    if (!QAccessible::isActive() || row < 0) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = list != nullptr ? list->tableInterface() : nullptr;
    QAccessibleInterface* cell = table != nullptr ? table->cellAt(row, 0) : nullptr;
    if (cell == nullptr) {
        return;
    }
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(cell, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

Frm1::Frm1(Sweeper& core) : m_core(core) {
    createControls();
    m_core.setView(*this);
    load();
    // A scan or cleaning run pauses inside the pump: when the program's last window closes, it
    // must not go on without one, so it ends at once.
    connect(qApp, &QGuiApplication::lastWindowClosed, this, [this] {
        if (m_core.runInProgress()) {
            m_core.Exit();
        }
    });
}

Frm1::~Frm1() {
    delete m_about;
    delete m_newVersion;
}

void Frm1::createControls() {
    setWindowTitle(QStringLiteral("Sweepwise Ver 2.15"));
    setWindowIcon(appIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setBackground(this, Qt::white);
    setFont(songTi(9));  // the captions were laid out for this face and size

    command2 = button(this, "command2", "退出(&Q)", twips(8280, 6960, 1335, 495));
    ttt = place(new QLineEdit(QStringLiteral("Text1"), this), "ttt", twips(6360, 3240, 2775, 270));
    ttt->setAccessibleName(QString::fromUtf8("正在扫描的文件夹"));
    ttt->hide();

    Frame1 = place(new QGroupBox(QString::fromUtf8("扫描设置"), this), "Frame1",
                   twips(120, 120, 6495, 2895));
    setBackground(Frame1, Qt::white);
    Picture2 = place(new QFrame(Frame1), "Picture2", twips(120, 720, 4935, 1935));
    {
        QPalette palette = Picture2->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Text));
        Picture2->setPalette(palette);
        Picture2->setAutoFillBackground(true);
    }
    Picture2->setAccessibleName(QString::fromUtf8("自定义扫描"));
    Op2 = place(new QRadioButton(QString::fromUtf8("自定义扫描(&D)"), Frame1), "Op2",
                twips(360, 600, 1575, 300));
    optionBackground(Op2);
    // The panel below overlaps the option's lower edge; the option stays visible above it.
    Op2->raise();

    Ch2 = checkBox(Picture2, "Ch2", "扫描IE缓存", twips(3000, 720, 2175, 255));
    Ch3 = checkBox(Picture2, "Ch3", "扫描IE Cookie", twips(3000, 960, 2175, 375));
    Ch1 = checkBox(Picture2, "Ch1", "扫描标准垃圾文件", twips(3000, 360, 2175, 255));
    ch4 = checkBox(Picture2, "ch4", "扫描所选硬盘分区", twips(3000, 1320, 2175, 255));
    ListD = place(new QListWidget(Picture2), "ListD", twips(120, 480, 2535, 1335));
    ListD->setViewMode(QListView::ListMode);
    ListD->setAccessibleName(QString::fromUtf8("硬盘分区"));
    Label1 = label(Picture2, "Label1", "请您选择要扫描的硬盘分区：", twips(120, 240, 2415, 255));
    setBackground(Label1, Qt::white);
    Line1 = line(Picture2, "Line1", QRect(pixels(2760), 0, 1, pixels(1800)));

    Op1 = place(new QRadioButton(QString::fromUtf8("快速扫描(推荐)(&P)"), Frame1), "Op1",
                twips(360, 240, 2055, 255));
    optionBackground(Op1);
    Label3 = label(Frame1, "Label3", "垃圾文件的危害：", twips(4440, 360, 2415, 255));
    setTextColour(Label3, QColor(128, 0, 0));
    Label3->setFont(songTi(12, true));
    Label2 =
        label(Frame1, "Label2",
              "垃圾文件不仅占用大量硬盘空间，而且会大大降低系统电脑的速度，影响系统的执行效率。"
              "建议您时常进行垃圾文件清理。",
              twips(5160, 720, 1215, 1935));
    setTextColour(Label2, QColor(255, 0, 0));
    Label2->setWordWrap(true);
    // The label was sized for a face with little line spacing; the CJK faces here add more.
    Label2->setText(QStringLiteral("<p style=\"line-height:78%\">") + Label2->text() +
                    QStringLiteral("</p>"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Cmdstop =
        button(this, "Cmdstop", "终止扫描(&B)", twips(6840, 5520, 2775, 855), QStyle::SP_MediaStop);
    command9 = button(this, "command9", "关于本软件(&A)", twips(6840, 1320, 2775, 615),
                      QStyle::SP_MessageBoxInformation);
    command8 = button(this, "command8", "全部清理(&L)", twips(5520, 6960, 2655, 495),
                      QStyle::SP_DialogDiscardButton);
    command7 = button(this, "command7", "清理所选项(&W)", twips(3720, 6960, 1695, 495),
                      QStyle::SP_TrashIcon);
    command6 = button(this, "command6", "反向选择(&F)", twips(1920, 6960, 1695, 495),
                      QStyle::SP_DialogNoButton);
    command5 = button(this, "command5", "全部选择(&A)", twips(120, 6960, 1695, 495),
                      QStyle::SP_DialogYesButton);
    Cmdp = button(this, "Cmdp", "重新扫描(&P)", twips(6840, 4560, 2775, 855),
                  QStyle::SP_BrowserReload);
    Cmdsc =
        button(this, "Cmdsc", "开始扫描(&S)", twips(6840, 3600, 2775, 855), QStyle::SP_MediaPlay);
    command1 = button(this, "command1", "查看新版本(&N)", twips(6840, 2160, 2775, 615),
                      QStyle::SP_ArrowUp);

    Lm = place(new QTableView(this), "Lm", twips(120, 3600, 6495, 2775));
    Lm->setAccessibleName(QString::fromUtf8("已经扫描出的垃圾文件"));
    Lm->verticalHeader()->hide();
    // Fixed row heights keep the view's cost per row flat however long the list grows.
    Lm->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Lm->verticalHeader()->setDefaultSectionSize(Lm->fontMetrics().height() + 4);
    Lm->horizontalHeader()->setHighlightSections(false);
    Lm->setShowGrid(false);
    Lm->setWordWrap(false);
    Lm->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lm->setSelectionMode(QAbstractItemView::SingleSelection);
    Lm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A new row is selected without moving the view away from what the user looks at.
    Lm->setAutoScroll(false);
    // Tab leaves the list for the next control; the arrow keys move within it.
    Lm->setTabKeyNavigation(false);
    ListD->setTabKeyNavigation(false);
    Lm->installEventFilter(this);
    ListD->installEventFilter(this);

    Lf = label(this, "Lf", "", twips(120, 6480, 9495, 375));
    setTextColour(Lf, QColor(192, 0, 0));
    Lf->setAccessibleDescription(QString::fromUtf8("垃圾文件的数量和大小"));
    lls = label(this, "lls", "", twips(0, 7440, 9735, 255));
    setBackground(lls, Qt::white);
    lls->setAccessibleDescription(QString::fromUtf8("扫描状态"));
    Line2 = line(this, "Line2", QRect(pixels(6600), pixels(2040), pixels(3000), 1));
    ll = label(this, "ll", "已经扫描出的垃圾文件：", twips(120, 3360, 4335, 255));
    setBackground(ll, Qt::white);
    // Labels lie beneath the other controls, whose borders they overlap.
    for (QLabel* beneath : {lls, ll, Lf}) {
        beneath->lower();
    }

    m_tabOrder = {Cmdstop, command9, command8, command7, command6, command5, Cmdp,
                  Cmdsc,   command1, Op1,      ch4,      Ch1,      Ch3,      Ch2,
                  ListD,   Lm,       Op2,      ttt,      command2};
    for (std::size_t i = 1; i < m_tabOrder.size(); ++i) {
        setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    }

    // Every change of state runs the handling, whether by mouse, key or an assistive tool's
    // action; an option is handled when it becomes selected, not when the other one is cleared.
    connect(Op1, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            Op1Click();
        }
    });
    connect(Op2, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected) {
            Op2Click();
        }
    });
    connect(ch4, &QCheckBox::toggled, this, &Frm1::ch4Click);
    connect(ListD, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { announceTick(ListD, ListD->row(item)); });
    connect(Cmdsc, &QPushButton::clicked, this, &Frm1::CmdscClick);
    connect(Cmdstop, &QPushButton::clicked, this, &Frm1::CmdstopClick);
    connect(Cmdp, &QPushButton::clicked, this, &Frm1::CmdpClick);
    connect(command1, &QPushButton::clicked, this, &Frm1::command1Click);
    connect(command2, &QPushButton::clicked, this, &Frm1::command2Click);
    connect(command5, &QPushButton::clicked, this, &Frm1::command5Click);
    connect(command6, &QPushButton::clicked, this, &Frm1::command6Click);
    connect(command7, &QPushButton::clicked, this, &Frm1::command7Click);
    connect(command8, &QPushButton::clicked, this, &Frm1::command8Click);
    connect(command9, &QPushButton::clicked, this, &Frm1::command9Click);

    // The junk list's rows have a context menu, on the right button and on the Menu key.
    m_rowMenu = new JunkRowMenu(this);
    m_folderOpener = showInFileManager;
    Lm->viewport()->installEventFilter(this);
    connect(m_rowMenu->keepFile, &QAction::triggered, this, [this] { keepRow(KeepWhat::File); });
    connect(m_rowMenu->keepFolder, &QAction::triggered, this,
            [this] { keepRow(KeepWhat::Folder); });
    connect(m_rowMenu->openFolder, &QAction::triggered, this, [this] {
        if (junkList().contains(m_rowMenu->position())) {
            m_folderOpener(junkList().path(m_rowMenu->position()));
        }
    });
    connect(m_rowMenu->copyPath, &QAction::triggered, this, [this] {
        if (junkList().contains(m_rowMenu->position())) {
            copyPathToClipboard(junkList().path(m_rowMenu->position()));
        }
    });

    holdSize();
}

void Frm1::load() {
    m_model = std::make_unique<JunkListModel>(junkList());
    connect(m_model.get(), &JunkListModel::changesPending, this, &Frm1::schedulePublish);
    m_publishLater.setSingleShot(true);
    m_publishLater.setInterval(QtUiServices::kRefreshInterval);
    connect(&m_publishLater, &QTimer::timeout, this, &Frm1::publishQueued);
    Lm->setModel(m_model.get());
    // One row's tick changed, by a click or a key: screen readers hear its new state. Wider
    // changes (a command over the whole list) are not announced row by row.
    connect(m_model.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                if (first.row() == last.row()) {
                    announceTick(Lm, first.row());
                }
            });

    m_core.load();

    m_model->addColumn(QString::fromUtf8("垃圾文件路径"));
    m_model->addColumn(QString::fromUtf8("文件大小(Byte)"));
    Lm->setColumnWidth(0, pixels(4600));
    Lm->setColumnWidth(1, pixels(1800));

    Op1->setChecked(true);  // runs its handling, as a click does
    ListD->setEnabled(false);
    for (QCheckBox* box : {Ch1, Ch2, Ch3, ch4}) {
        box->setEnabled(false);
    }
    // The focus starts where Tab would first take it, not on the first control created (Exit,
    // which Space would press).
    for (QWidget* at : m_tabOrder) {
        if (takesTab(at)) {
            at->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// Qt takes Tab away from an option button that is not selected (it keeps only click focus):
// here every control of the order that can take the focus takes it by Tab too.
bool Frm1::takesTab(const QWidget* control) const {
    return control->isEnabled() && !control->isHidden() && control->focusPolicy() != Qt::NoFocus;
}

// Tab follows the laid-out order itself, so that Op2 is reached like every other control.
bool Frm1::focusNextPrevChild(bool next) {
    const auto at = std::find(m_tabOrder.begin(), m_tabOrder.end(), focusWidget());
    if (at == m_tabOrder.end()) {
        return QWidget::focusNextPrevChild(next);
    }
    const auto count = std::ptrdiff_t(m_tabOrder.size());
    const std::ptrdiff_t from = at - m_tabOrder.begin();
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        QWidget* candidate = m_tabOrder[std::size_t((from + (next ? step : count - step)) % count)];
        if (takesTab(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

// Space ticks the current row whichever of its cells is current; the tick is in the first.
bool Frm1::tickCurrentRow(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !view->isEnabled()) {
        return false;
    }
    const QModelIndex tick = current.siblingAtColumn(0);
    const bool ticked = tick.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    view->model()->setData(tick, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return true;
}

void Frm1::holdSize() {
    // The outer size wins: the client area is whatever is left inside the platform's frame.
    QMargins frame = kAssumedFrame;
    if (windowHandle() != nullptr && isVisible()) {
        frame = windowHandle()->frameMargins();
    }
    const QSize client = kOuterSize.shrunkBy(frame);
    if (client != m_clientSize) {
        m_clientSize = client;
        setFixedSize(client);  // tells the window manager, which then offers no resizing
    } else if (size() != client && !isMinimized()) {
        resize(client);  // without a window manager nothing else holds the size
    }
}

void Frm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    holdSize();
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* where = screen()) {
            const QPoint centre = where->availableGeometry().center();
            move(centre.x() - kOuterSize.width() / 2, centre.y() - kOuterSize.height() / 2);
        }
    }
}

void Frm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    holdSize();
}

void Frm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    // A restore may bring back a size from before; it could not be undone while minimized.
    if (!isMinimized()) {
        holdSize();
    }
}

bool Frm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Lm || watched == ListD)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            return tickCurrentRow(static_cast<QAbstractItemView*>(watched));
        }
        // Not every platform turns the Menu key into a context-menu request: the list does so.
        if (watched == Lm &&
            (key->key() == Qt::Key_Menu ||
             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier))) {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, {}, Lm->mapToGlobal(QPoint()));
            return eventFilter(Lm, &request);
        }
        return false;
    }
    if (event->type() == QEvent::ContextMenu && (watched == Lm || watched == Lm->viewport())) {
        publish();  // the menu acts on the rows as they are shown
        // While a run pumps events, its rows must not change under it.
        m_rowMenu->openFor(Lm, *static_cast<QContextMenuEvent*>(event), !m_core.runInProgress());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Frm1::keepRow(KeepWhat what) {
    if (m_core.Keep(m_rowMenu->position(), what)) {
        m_shownSelection = 0;  // the view forgot it with the rows that went
        publish();
    }
}

void Frm1::showNotice(std::string_view text) {
    m_core.ui().messageBox(text, platform::kMessageInformation, "提示");
}

void Frm1::schedulePublish() {
    // A queued call shows the changes even when no loop pumps events.
    if (!m_publishQueued) {
        m_publishQueued = true;
        QMetaObject::invokeMethod(this, &Frm1::publishQueued, Qt::QueuedConnection);
    }
}

void Frm1::publishQueued() {
    if (!m_publishQueued) {
        return;  // a refresh has shown them
    }
    if (m_core.ui().pumping()) {
        // A loop pumps: its refresh shows the changes at the pace the eye can follow, while
        // painting them at every pump would slow the loop down. Should the loop end before
        // its next refresh, this shows them then.
        m_publishLater.start();
        return;
    }
    publish();
}

void Frm1::publish(bool lists) {
    if (lists) {
        m_publishQueued = false;
        m_publishLater.stop();
        m_model->publish();
        if (junkList().selected() != m_shownSelection) {
            m_shownSelection = junkList().selected();
            if (m_shownSelection > 0) {
                Lm->selectionModel()->setCurrentIndex(
                    m_model->index(m_shownSelection - 1, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
    }
    if (m_statusChanged) {
        m_statusChanged = false;
        setLabelText(lls, fromBytes(m_statusText));
    }
    if (m_countChanged) {
        m_countChanged = false;
        setLabelText(Lf, fromBytes(m_countText));
    }
    // The cleaning window too: it repaints its backdrop and bar for every change, at a cost
    // that the run's 3 ms steps would feel.
    if (m_cleaning && lists) {
        m_cleaning->publish();
    }
}

void Frm1::Op1Click() {
    ListD->setEnabled(false);
    for (QCheckBox* box : {Ch1, Ch2, Ch3, ch4}) {
        box->setEnabled(false);
    }
    Q_EMIT optionsHandled();
}

void Frm1::Op2Click() {
    for (QCheckBox* box : {Ch1, Ch2, Ch3, ch4}) {
        box->setEnabled(true);
    }
    if (ch4->checkState() == Qt::Checked) {
        ListD->setEnabled(true);
    }
    Q_EMIT optionsHandled();
}

void Frm1::ch4Click() {
    ListD->setEnabled(ch4->checkState() == Qt::Checked);
    Q_EMIT optionsHandled();
}

void Frm1::CmdscClick() {
    m_core.Start();
}

void Frm1::CmdstopClick() {
    m_core.Stop();
}

void Frm1::CmdpClick() {
    m_core.Rescan();
}

// The About and new-version windows: modeless, without owner, one of each at most.
void Frm1::command9Click() {
    if (m_about) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = new Frmabout;
    showCentred(m_about);
}

void Frm1::command1Click() {
    if (m_newVersion) {
        m_newVersion->raise();
        m_newVersion->activateWindow();
        return;
    }
    m_newVersion = new Frmnew(m_browserFactory);
    showCentred(m_newVersion);
}

void Frm1::command2Click() {
    m_core.Exit();
}

void Frm1::command5Click() {
    m_core.SelectAll();
}

void Frm1::command6Click() {
    m_core.InvertSelection();
}

void Frm1::command7Click() {
    m_core.CleanSelected();
}

void Frm1::command8Click() {
    m_core.CleanAll();
}

void Frm1::showMainWindow() {
    show();
}

void Frm1::addDrive(std::string_view root) {
    auto* row = new QListWidgetItem(fromBytes(root), ListD);
    row->setData(Qt::UserRole, QByteArray(root.data(), qsizetype(root.size())));
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(Qt::Checked);
    row->setForeground(QColor(0, 0, 255));
}

CleaningView& Frm1::openCleaningView() {
    m_cleaning = std::make_unique<Frmdel>(m_core);
    // A scan started now would replace the rows the run is working through.
    applyScanButtons();
    return *m_cleaning;
}

void Frm1::closeCleaningView() {
    m_cleaning.reset();
    applyScanButtons();
}

void Frm1::setStatusText(std::string_view text) {
    m_statusText.assign(text);
    m_statusChanged = true;
    schedulePublish();
}

void Frm1::setCountText(std::string_view text) {
    m_countText.assign(text);
    m_countChanged = true;
    schedulePublish();
}

void Frm1::setScanButtons(bool startEnabled, bool stopEnabled, bool rescanEnabled) {
    m_rescanWanted = rescanEnabled;
    Cmdstop->setEnabled(stopEnabled);
    m_startWanted = startEnabled;
    applyScanButtons();
}

void Frm1::applyScanButtons() {
    Cmdp->setEnabled(m_rescanWanted && !m_cleaning);
    Cmdsc->setEnabled(m_startWanted && !m_cleaning);
}

bool Frm1::quickScanSelected() {
    return Op1->isChecked();
}

bool Frm1::optionTicked(ScanOption option) {
    switch (option) {
        case ScanOption::StandardJunk:
            return Ch1->checkState() == Qt::Checked;
        case ScanOption::InternetCache:
            return Ch2->checkState() == Qt::Checked;
        case ScanOption::Cookies:
            return Ch3->checkState() == Qt::Checked;
        case ScanOption::SelectedDrives:
            return ch4->checkState() == Qt::Checked;
    }
    return false;
}

int Frm1::driveCount() {
    return ListD->count();
}

bool Frm1::driveTicked(int row) {
    const QListWidgetItem* item = ListD->item(row - 1);
    return item != nullptr && item->checkState() == Qt::Checked;
}

std::string Frm1::driveRoot(int row) {
    const QListWidgetItem* item = ListD->item(row - 1);
    const QByteArray bytes =
        item != nullptr ? item->data(Qt::UserRole).toByteArray() : QByteArray();
    return {bytes.constData(), std::size_t(bytes.size())};
}

void Frm1::setCurrentRoot(std::string_view root) {
    m_currentRoot.assign(root);
    ttt->setText(fromBytes(root));  // shown decoded; the root itself keeps its bytes
}

std::string Frm1::currentRoot() {
    return m_currentRoot;
}

}  // namespace sweepwise
