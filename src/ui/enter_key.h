#pragma once

#include <QObject>

namespace sweepwise {

// Enter and Return press the push button that has the focus, in every window of the program, as
// users of the desktops this was first written for expect. Qt itself does so only in dialogs.
class EnterPressesButtons : public QObject {
    Q_OBJECT

public:
    // Installs one filter for the whole application; calling it again changes nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace sweepwise
