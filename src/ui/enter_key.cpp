#include "ui/enter_key.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace sweepwise {

void EnterPressesButtons::install() {
    static EnterPressesButtons* filter = nullptr;
    if (filter == nullptr) {
        // Owned by the application, so that it goes with it.
        filter = new EnterPressesButtons(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || !button->hasFocus() || !button->isEnabled()) {
        return false;
    }
    // Taken here, so that a dialog does not press its default button as well.
    button->click();
    return true;
}

}  // namespace sweepwise
