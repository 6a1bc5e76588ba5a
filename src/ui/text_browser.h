#pragma once

#include <QByteArray>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "ui/desktop_launch.h"
#include "ui/new_version_window.h"

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

namespace sweepwise {

// How the script-free view gets its page. Tests point it at a server of their own.
struct PageFetch {
    std::optional<QUrl> address;  // fetched in place of the address navigated to
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds timeout{15000};
    qint64 maxBytes = 1024 * 1024;
    std::function<QString(const QUrl&)> openLink = openInDesktopBrowser;
};

// The browser used as root: the page's HTML fetched over HTTPS only and shown as rich text,
// with no script, no plugin and nothing else loaded for it, not even its pictures.
class TextBrowser : public WebBrowser {
    Q_OBJECT

public:
    TextBrowser(QWidget* parent, PageFetch fetch);
    ~TextBrowser() override;

    void Navigate(const QUrl& address) override;

    QTextBrowser* view() const { return m_view; }
    // Says why a link was not opened.
    QLabel* notice() const { return m_notice; }

Q_SIGNALS:
    // The page, or the text that says why it could not be had, is shown.
    void shown();

private:
    void stop(const QString& why);
    void finish();
    void display(const QString& text, bool html);
    void openLink(const QUrl& link);

    PageFetch m_fetch;
    QTextBrowser* m_view;
    QLabel* m_notice;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    QString m_failure;
    QUrl m_page;
};

BrowserFactory textBrowser(PageFetch fetch);

// The web engine for a normal user; as root the script-free view, and the engine never loads.
BrowserFactory newVersionBrowser(PageFetch fetch);

}  // namespace sweepwise
