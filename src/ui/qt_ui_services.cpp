#include "ui/qt_ui_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/process.h"

namespace sweepwise {

bool QtUiServices::eventsDue() const {
    return m_system.now() - m_lastEvents >= kPumpInterval;
}

void QtUiServices::pump() {
    const auto now = m_system.now();
    if (now - m_lastEvents < kPumpInterval) {
        return;
    }
    if (now - m_lastRefresh >= kRefreshInterval) {
        m_lastRefresh = now;
        const bool lists = now - m_lastListRefresh >= kListRefreshInterval;
        if (lists) {
            m_lastListRefresh = now;
        }
        refresh(lists);
    }
    if (m_beforeEvents) {
        m_beforeEvents();
    }
    const bool outer = m_pumping;  // a command run in here may pump a loop of its own
    m_pumping = true;
    QCoreApplication::processEvents();
    m_pumping = outer;
    // Counted from the start, so that a slow paint does not add a whole interval to the time
    // until events run again; but the loop that pumps gets some time after it in any case.
    m_lastEvents = std::max(now, m_system.now() - (kPumpInterval - kLeastWork));
}

void QtUiServices::pumpWhile(const std::function<bool(std::chrono::milliseconds)>& waiting,
                             std::chrono::milliseconds most, const std::function<void()>& show) {
    const auto end = m_system.now() + most;
    bool shown = false;
    for (;;) {
        if (eventsDue()) {
            if (!shown) {
                shown = true;
                show();
            }
            pump();
        }
        // Until events are due again, but never past the end.
        const auto now = m_system.now();
        if (now >= end) {
            return;
        }
        const auto next = std::min(end, std::max(m_lastEvents + kPumpInterval, now));
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
        if (!waiting(std::max(wait, std::chrono::milliseconds(1)))) {
            return;
        }
    }
}

int QtUiServices::messageBox(std::string_view text, int flags, std::string_view title) {
    const bool question = flags == platform::kMessageQuestionYesNo;
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information,
                    QString::fromUtf8(title.data(), qsizetype(title.size())),
                    QString::fromUtf8(text.data(), qsizetype(text.size())),
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    // The platform's own boxes speak the user's language; set here, they need no translation
    // files at run time.
    if (question) {
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8("是(&Y)"));
        box.button(QMessageBox::No)->setText(QString::fromUtf8("否(&N)"));
    } else {
        box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    }
    refresh(true);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return platform::kAnswerYes;
        case QMessageBox::No:
            return platform::kAnswerNo;
        default:
            return platform::kAnswerOk;
    }
}

void QtUiServices::endProgram() {
    // At once: no window may object and no destructor may run behind a paused loop.
    platform::endProgramNow(0);
}

}  // namespace sweepwise
