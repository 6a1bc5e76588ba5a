#include "ui/new_version_window.h"

namespace sweepwise {

// This Qt has no web engine: the page opens in the desktop's browser.
BrowserFactory webEngineBrowser() {
    return desktopBrowserPage();
}

}  // namespace sweepwise
