/*
 * Supplies a WebBrowser that draws no page itself. Navigate() hands the address to the desktop's
 * browser and shows either where the page opened or why it did not. desktopBrowserPage() gives a
 * factory that makes one under a given parent.
 */
#include <QLabel>
#include <QVBoxLayout>

#include "ui/desktop_launch.h"
#include "ui/new_version_window.h"

namespace sweepwise {

namespace {

class DesktopBrowserPage : public WebBrowser {
public:
    explicit DesktopBrowserPage(QWidget* parent) : WebBrowser(parent), m_text(new QLabel(this)) {
        m_text->setWordWrap(true);
        // Plain text, so an address or a failure text is never read as markup.
        m_text->setTextFormat(Qt::PlainText);
        (new QVBoxLayout(this))->addWidget(m_text);
    }

    void Navigate(const QUrl& address) override {
        const QString failure = openInDesktopBrowser(address);
        m_text->setText(failure.isEmpty() ? QString::fromUtf8("新版本页面已在默认浏览器中打开：") +
                                                address.toString()
                                          : failure);
    }

private:
    QLabel* m_text;
};

}  // namespace

BrowserFactory desktopBrowserPage() {
    return [](QWidget* parent) -> WebBrowser* { return new DesktopBrowserPage(parent); };
}

}  // namespace sweepwise
