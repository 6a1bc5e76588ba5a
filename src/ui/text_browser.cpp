/*
 * Fetches one page over HTTPS with Qt's network access manager and shows it in a QTextBrowser that
 * loads no resource, as the new-version browser when the program runs as administrator. Navigate
 * starts a request whose redirect, metadata and readyRead handlers keep it on HTTPS and cap the
 * body at the fetch's byte limit. stop records the first reason and aborts; finish, run when the
 * reply ends, chooses between that reason, the network error, the size limit and the content type,
 * and display shows the result and emits shown. Clicked links are resolved against the fetched
 * page and passed to the fetch's link opener, whose answer appears in the notice label.
 */
#include "ui/text_browser.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/process.h"

namespace sweepwise {

namespace {

const char* const kLoading = "正在加载新版本页面……";
const char* const kUnreachable = "无法连接到新版本页面，请检查网络连接。";
const char* const kFailed = "新版本页面没有加载成功。";
const char* const kCertificate = "新版本页面的证书无法验证，页面没有加载。";
const char* const kInsecure = "新版本页面转向了不安全的地址，页面没有加载。";
const char* const kTimedOut = "新版本页面加载超时。";
const char* const kTooLarge = "新版本页面过大，没有加载。";
const char* const kNotShown = "新版本页面的内容无法显示。";
const char* const kNotWeb = "只能打开网页链接。";

// Loads nothing that a page refers to: pictures and style sheets would be read from this
// machine's files (a remote page must not make root open a device or a FIFO) or not at all.
class ScriptFreeView : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // An empty variant for every resource type and address means images and style sheets named by
    // the page are never read.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Compared without case, so "HTTPS" passes; plain http and every other scheme fail.
bool isHttps(const QUrl& address) {
    return address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Error codes not listed here, such as protocol or content errors and too many redirects, fall to
// the general failure text.
QString failureText(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            return QString::fromUtf8(kUnreachable);
        case QNetworkReply::TimeoutError:
            return QString::fromUtf8(kTimedOut);
        case QNetworkReply::SslHandshakeFailedError:
            return QString::fromUtf8(kCertificate);
        case QNetworkReply::InsecureRedirectError:
            return QString::fromUtf8(kInsecure);
        default:
            return QString::fromUtf8(kFailed);
    }
}

// The page's text: in the character set its header names, else the one its HTML declares.
QString decodePage(const QByteArray& body, const QByteArray& contentType) {
    // The offset found in the lowercased copy is used in the original; lowering leaves ASCII
    // lengths unchanged, so it points at the same byte. For "text/html; Charset=\"UTF-8\"; x" the
    // name becomes "\"UTF-8\"", then "UTF-8" once the quotes are taken off.
    const qsizetype charset = contentType.toLower().indexOf("charset=");
    if (charset >= 0) {
        QByteArray name = contentType.mid(charset + 8);
        name = name.split(';').first().trimmed();
        if (name.startsWith('"')) {
            name = name.mid(1, name.size() - 2);
        }
        // An unknown charset name leaves the decoder invalid, and decoding falls through to what
        // the HTML declares instead of failing.
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    // decoderForHtml looks at the body's byte order mark or meta charset; if even that gives no
    // valid decoder, the bytes are read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    return decoder.isValid() ? QString(decoder.decode(body)) : QString::fromUtf8(body);
}

}  // namespace

// The view, notice and network manager are created as children of this widget, so Qt deletes them
// with it.
TextBrowser::TextBrowser(QWidget* parent, PageFetch fetch)
    : WebBrowser(parent),
      m_fetch(std::move(fetch)),
      m_view(new ScriptFreeView(this)),
      m_notice(new QLabel(this)),
      m_network(new QNetworkAccessManager(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_notice);
    m_view->setObjectName(QStringLiteral("page"));
    // With both kinds of link opening off, a click only emits anchorClicked, which goes to
    // openLink; the view itself never navigates.
    m_view->setOpenLinks(false);
    m_view->setOpenExternalLinks(false);
    // No search paths, so relative sources in the page are never looked up in local folders.
    m_view->setSearchPaths({});
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    m_deadline.setSingleShot(true);
    // The single-shot deadline goes through stop, so finish shows the time-out text rather than
    // the cancel error the abort leaves.
    connect(&m_deadline, &QTimer::timeout, this, [this] { stop(QString::fromUtf8(kTimedOut)); });
    connect(m_view, &QTextBrowser::anchorClicked, this, &TextBrowser::openLink);
}

TextBrowser::~TextBrowser() {
    // Aborting reports the end of the reply, which must no longer reach this half-gone view.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void TextBrowser::Navigate(const QUrl& address) {
    // An address set in the fetch settings replaces the one asked for.
    const QUrl target = m_fetch.address.value_or(address);
    // Both are cleared before any early return, so a new navigation never shows an earlier failure
    // or body.
    m_body.clear();
    m_failure.clear();
    // Anything but HTTPS is refused before a request exists, so no reply is made and shown is
    // still emitted.
    if (!isHttps(target)) {
        display(QString::fromUtf8(kInsecure), false);
        return;
    }
    m_view->setPlainText(QString::fromUtf8(kLoading));
    QNetworkRequest request(target);
    request.setSslConfiguration(m_fetch.tls);
    // Each redirect is looked at here, so that none leads away from HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // Past five redirects the reply ends in an error that failureText reports as the general
    // failure.
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "text/html, text/plain;q=0.8");
    m_reply = m_network->get(request);
    // The handlers capture this local pointer, since m_reply is cleared in finish.
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& next) {
        if (isHttps(next)) {
            // Only an HTTPS target lets the redirect go on; any other aborts the reply with the
            // insecure text.
            Q_EMIT reply->redirectAllowed();
        } else {
            stop(QString::fromUtf8(kInsecure));
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A declared length above the limit aborts before the body arrives; a missing header reads
        // as 0 and passes, leaving the check to readyRead.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_fetch.maxBytes) {
            stop(QString::fromUtf8(kTooLarge));
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // At most one byte past the limit is read, so an oversized body is caught without holding
        // it whole: with maxBytes 1048576 and 1048000 bytes held, at most 577 more are read.
        m_body += reply->read(m_fetch.maxBytes + 1 - m_body.size());
        if (m_body.size() > m_fetch.maxBytes) {
            stop(QString::fromUtf8(kTooLarge));
        }
    });
    connect(reply, &QNetworkReply::finished, this, &TextBrowser::finish);
    // Started after the request, so redirects count against the same deadline.
    m_deadline.start(m_fetch.timeout);
}

void TextBrowser::stop(const QString& why) {
    // Only the first reason is kept, and only while a reply is open; the abort ends the reply,
    // which runs finish with that reason.
    if (m_reply && m_failure.isEmpty()) {
        m_failure = why;
        m_reply->abort();
    }
}

void TextBrowser::finish() {
    m_deadline.stop();
    QNetworkReply* reply = m_reply;
    // Cleared first so a late stop does nothing; deleteLater keeps the reply readable until
    // control returns to the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    // The recorded reason goes before the reply's own error, which after an abort would only say
    // the operation was cancelled.
    if (!m_failure.isEmpty()) {
        display(m_failure, false);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        display(failureText(reply->error()), false);
        return;
    }
    // Bytes that readyRead has not taken are read now, with the same one-byte-over cap.
    m_body += reply->read(m_fetch.maxBytes + 1 - m_body.size());
    if (m_body.size() > m_fetch.maxBytes) {
        display(QString::fromUtf8(kTooLarge), false);
        return;
    }
    // The address after redirects becomes the base that openLink resolves against.
    m_page = reply->url();
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Parameters and case are dropped: "Text/HTML; charset=utf-8" gives "text/html".
    const QByteArray mime = type.split(';').first().trimmed().toLower();
    if (mime == "text/html" || mime == "application/xhtml+xml") {
        display(decodePage(m_body, type), true);
    } else if (mime == "text/plain") {
        display(decodePage(m_body, type), false);
    } else {
        display(QString::fromUtf8(kNotShown), false);
    }
    // The body is released once shown.
    m_body.clear();
}

void TextBrowser::display(const QString& text, bool html) {
    if (html) {
        m_view->setHtml(text);
    } else {
        m_view->setPlainText(text);
    }
    // Emitted for every outcome, the page as well as each failure text.
    Q_EMIT shown();
}

void TextBrowser::openLink(const QUrl& link) {
    const QUrl address = m_page.resolved(link);
    const QString scheme = address.scheme().toLower();
    QString why;
    // Only web schemes are passed on; a mailto or file link gets the refusal text and is not
    // opened.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        why = QString::fromUtf8(kNotWeb);
    } else {
        why = m_fetch.openLink(address);
    }
    m_notice->setText(why);
    // An empty answer from the opener hides the notice.
    m_notice->setVisible(!why.isEmpty());
}

BrowserFactory textBrowser(PageFetch fetch) {
    // Each browser made gets its own copy of the fetch settings.
    return [fetch = std::move(fetch)](QWidget* parent) -> WebBrowser* {
        return new TextBrowser(parent, fetch);
    };
}

BrowserFactory newVersionBrowser(PageFetch fetch) {
    // As administrator the web engine factory is never called, so the engine is never loaded.
    return platform::runsAsAdministrator() ? textBrowser(std::move(fetch)) : webEngineBrowser();
}

BrowserFactory newVersionBrowser() {
    return newVersionBrowser(PageFetch{});
}

}  // namespace sweepwise
