/*
 * Loads the icon from the resources once and gives a copy at each call.
 */
#include "ui/app_icon.h"

namespace sweepwise {

QIcon appIcon() {
    static const QIcon icon(QStringLiteral(":/icons/sweepwise.svg"));
    return icon;
}

}  // namespace sweepwise
