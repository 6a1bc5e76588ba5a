#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "platform/process.h"
#include "ui/app_world.h"
#include "ui/controls.h"
#include "ui/desktop_launch.h"
#include "ui/text_browser.h"

using namespace sweepwise;
using test::click;
using test::World;

namespace {

struct Response {
    QByteArray head;  // status line and headers; empty: the request is never answered
    QByteArray body;
    // Used by the stream row, so the view must stop because of the size it has read; the
    // connection closing will not stop it.
    bool keepOpen = false;  // the connection stays open after the answer
};

// Builds only the head; callers pass the body separately. With announceLength false there is no
// Content-Length, so the view learns the size only as bytes arrive.
QByteArray page(const QByteArray& type, const QByteArray& body, bool announceLength = true) {
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nConnection: close\r\n";
    if (announceLength) {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    return head + "\r\n";
}

// Serves fixed answers over TLS on the loopback interface, with a certificate made for this run
// only; beside it a plain server that a refused redirect would have reached.
class PageServer : public QObject {
public:
    // The TLS server listens on a port the system picks. The plain server only counts connections
    // and drops them; a row then checks that the count did not change.
    explicit PageServer(const QSslCertificate& certificate, const QSslKey& key) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        m_server.setSslConfiguration(tls);
        // QSslServer offers a socket only after its handshake, so answer() always reads decrypted
        // requests.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A request may arrive over several readyRead signals; answer() buffers until the
                // head is complete.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                // Each socket deletes itself once the client disconnects; the server keeps no
                // other owner.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        connect(&m_plain, &QTcpServer::newConnection, this, [this] {
            ++plainConnections;
            delete m_plain.nextPendingConnection();
        });
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        QVERIFY(m_plain.listen(QHostAddress::LocalHost));
    }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QUrl plainUrl(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_plain.serverPort()).arg(path));
    }

    QMap<QByteArray, Response> answers;
    QList<QByteArray> requested;
    int plainConnections = 0;

private:
    // Buffers the bytes of each socket until the blank line that ends the headers; any request
    // body is ignored. The path is the second space-separated word, so "GET /page HTTP/1.1" gives
    // "/page". An unknown path gets a 404 with an empty body, and an empty head leaves the request
    // unanswered.
    void answer(QTcpSocket* socket) {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) {
            return;
        }
        const QByteArray path = request.split(' ').value(1);
        requested << path;
        const Response response = answers.value(path, {"HTTP/1.1 404 Not Found\r\n"
                                                       "Content-Length: 0\r\n\r\n",
                                                       {}});
        // The buffer is dropped, so a later request on the same socket starts from empty.
        m_requests.remove(socket);
        if (!response.head.isEmpty()) {
            socket->write(response.head + response.body);
            if (!response.keepOpen) {
                socket->disconnectFromHost();
            }
        }
    }

    QSslServer m_server;
    QTcpServer m_plain;
    QHash<QTcpSocket*, QByteArray> m_requests;
};

// Besides text, the page holds scripts, an image that points at a local file, and an object. The
// expected text shows no "ran" and nothing from those sources, only the placeholder character for
// the image.
const QByteArray kPage =
    "<html><head><title>T</title><style>p{}</style>"
    "<script>document.write('ran')</script></head><body>"
    "<h1>Sweepwise 2.16</h1><p>新的功能</p>"
    "<img src=\"/proc/self/environ\"><object data=\"x.swf\"></object>"
    "<script>document.write('ran')</script>"
    "<p><a href=\"/more\">更多</a></p></body></html>";
// The picture is not loaded: only the character that stands for it remains.
const char* const kPageText = "Sweepwise 2.16\n新的功能\uFFFC\n更多";

// A port on which nothing listens.
quint16 closedPort() {
    // The listener takes a free port and is closed when probe is destroyed on return, so
    // connecting to that port is refused unless something else has taken it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Clicks the view where it shows the text.
void clickOn(QTextBrowser* view, const QString& text) {
    // find selects the text. The cursor moves to the start of that text, and the click lands 4
    // pixels right of that spot, on the first character inside the link.
    QTextCursor at = view->document()->find(text);
    at.setPosition(at.selectionStart());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->cursorRect(at).center() + QPoint(4, 0));
}

QString shownText(TextBrowser* browser) {
    return browser->view()->toPlainText();
}

// Files that the process has mapped and processes below it, as the kernel lists them.
QStringList mappedFiles() {
    // When the maps cannot be read, the list holds one note instead of paths.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("/proc/self/maps cannot be read")};
    }
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The path of a mapping starts at its first slash; anonymous mappings have none and are
        // skipped.
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0) {
            files << QString::fromLocal8Bit(line.mid(slash));
        }
    }
    return files;
}

QStringList childCommands(qint64 parent) {
    QStringList commands;
    // Directories whose stat cannot be read, such as those that are not processes, are skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // The command name may contain spaces and parentheses, so fields are counted from the last
        // ')'. In "123 (a b) S 100 ..." the fields are "S", "100", ..., so field 1 is the parent
        // id, 100.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() == parent) {
            commands << QString::fromLocal8Bit(
                line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1));
            // Recurses into each child, so grandchildren are listed too.
            commands += childCommands(entry.toLongLong());
        }
    }
    return commands;
}

}  // namespace

// The view used as root: its page over HTTPS from a server of the test's own, its failures,
// and where its links go.
class TextBrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsThePage_data();
    void showsThePage();
    void failuresSayWhat_data();
    void failuresSayWhat();
    void linksOpenOutside_data();
    void linksOpenOutside();
    void launchesAsTheDesktopUser_data();
    void launchesAsTheDesktopUser();
    void asRootTheEngineIsNeverLoaded();

private:
    TextBrowser* open(const QString& path, PageFetch fetch = {}, bool trusted = true);

    // Holds the key and certificate files for this run only.
    QTemporaryDir m_folder;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::unique_ptr<PageServer> m_server;
    // Replaced on each open, which destroys the previous view together with its window.
    std::unique_ptr<QWidget> m_window;
};

void TextBrowserTest::initTestCase() {
    QVERIFY(m_folder.isValid());
    QProcess openssl;
    openssl.setWorkingDirectory(m_folder.path());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"),
                   QStringLiteral("cert.pem"), QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0,
             openssl.readAllStandardError().constData());
    QFile certificate(m_folder.filePath(QStringLiteral("cert.pem")));
    QFile key(m_folder.filePath(QStringLiteral("key.pem")));
    QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    m_certificate = QSslCertificate(&certificate, QSsl::Pem);
    // Read as an EC key, matching -newkey ec.
    m_key = QSslKey(&key, QSsl::Ec, QSsl::Pem);
    QVERIFY(!m_certificate.isNull() && !m_key.isNull());
    m_server = std::make_unique<PageServer>(m_certificate, m_key);
    // The /page answer is shared by every row that does not set its own.
    m_server->answers["/page"] = {page("text/html; charset=utf-8", kPage), kPage};
}

// Opens the view in a window of its own, trusting the test's certificate alone, and waits
// until it shows the page or says why not.
TextBrowser* TextBrowserTest::open(const QString& path, PageFetch fetch, bool trusted) {
    // A row may give its own address in place of the test server's.
    if (!fetch.address) {
        fetch.address = m_server->url(path);
    }
    if (trusted) {
        // When trusted is false, the default CA list stays, and it cannot hold this freshly made
        // certificate, so verification fails.
        fetch.tls.setCaCertificates({m_certificate});
    }
    m_window = std::make_unique<QWidget>();
    // Navigate gets the real page address, yet the rows expect the server's answers, so the view
    // fetches fetch.address.
    auto* browser = qobject_cast<TextBrowser*>(textBrowser(std::move(fetch))(m_window.get()));
    browser->setGeometry(twips(120, 720, 4335, 3015));
    m_window->show();
    // The spy exists before Navigate, and isEmpty catches a shown emitted during Navigate itself,
    // which wait alone would miss. Null means nothing was shown within 20 seconds.
    QSignalSpy shown(browser, &TextBrowser::shown);
    browser->Navigate(kNewVersionPage);
    if (shown.isEmpty() && !shown.wait(20000)) {
        return nullptr;
    }
    return browser;
}

void TextBrowserTest::showsThePage_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("an HTML page, without its scripts")
        << QByteArray("/page") << QByteArray() << QByteArray() << QString::fromUtf8(kPageText);
    // The relative Location resolves against the HTTPS server, so the redirect is followed to
    // /page.
    QTest::newRow("a redirect to HTTPS is followed")
        << QByteArray("/moved")
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: /page\r\nContent-Length: 0\r\n\r\n")
        << QByteArray() << QString::fromUtf8(kPageText);
    const QByteArray gbk = QByteArray("<p>") + "\xd0\xc2\xb0\xe6\xb1\xbe" + "</p>";  // 新版本
    // The header names GBK, so the text appears only if the body is decoded with that charset, not
    // as UTF-8.
    QTest::newRow("in the character set the header names")
        << QByteArray("/gbk") << page("text/html; charset=GBK", gbk) << gbk
        << QString::fromUtf8("新版本");
    const QByteArray plain = "<b>not markup</b>";
    // Tags in a text/plain body are shown literally.
    QTest::newRow("plain text stays plain") << QByteArray("/plain") << page("text/plain", plain)
                                            << plain << QStringLiteral("<b>not markup</b>");
}

void TextBrowserTest::showsThePage() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // An empty head keeps the answer from initTestCase or the 404.
    if (!head.isEmpty()) {
        m_server->answers[path] = {head, body};
    }
    TextBrowser* browser = open(QString::fromLatin1(path));
    QVERIFY(browser != nullptr);
    QCOMPARE(shownText(browser), text);
}

void TextBrowserTest::failuresSayWhat_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("address");  // in place of the test server's
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("text");

    const QString unreachable = QString::fromUtf8("无法连接到新版本页面，请检查网络连接。");
    const QString insecure = QString::fromUtf8("新版本页面转向了不安全的地址，页面没有加载。");
    const QString tooLarge = QString::fromUtf8("新版本页面过大，没有加载。");
    QTest::newRow("offline: nothing listens")
        << QByteArray("/page") << QByteArray() << QByteArray()
        << QStringLiteral("https://127.0.0.1:%1/page").arg(closedPort()) << true << unreachable;
    QTest::newRow("a certificate not trusted")
        << QByteArray("/page") << QByteArray() << QByteArray() << QString() << false
        << QString::fromUtf8("新版本页面的证书无法验证，页面没有加载。");
    // The redirect points at the plain server; the unchanged count of plain connections shows it
    // was never contacted.
    QTest::newRow("a redirect to plain HTTP is refused")
        << QByteArray("/downgrade")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: " +
                      m_server->plainUrl(QStringLiteral("/page")).toEncoded() +
                      "\r\nContent-Length: 0\r\n\r\n")
        << QByteArray() << QString() << true << insecure;
    QTest::newRow("a plain HTTP address is not fetched")
        << QByteArray("/page") << QByteArray() << QByteArray()
        << m_server->plainUrl(QStringLiteral("/page")).toString() << true << insecure;
    // 5000 bytes exceeds the 4096-byte limit set in failuresSayWhat, whether the length is
    // announced or found while reading.
    const QByteArray big(5000, 'x');
    QTest::newRow("too large, as announced")
        << QByteArray("/big") << page("text/plain", big) << big << QString() << true << tooLarge;
    QTest::newRow("too large, as it arrives, on a connection left open")
        << QByteArray("/stream") << page("text/plain", big, false) << big << QString() << true
        << tooLarge;
    // The empty answer leaves the request unanswered, and the 500 millisecond timeout ends the
    // wait.
    QTest::newRow("no answer in time")
        << QByteArray("/silent") << QByteArray() << QByteArray() << QString() << true
        << QString::fromUtf8("新版本页面加载超时。");
    // /missing has no answer, so the server sends a 404.
    QTest::newRow("a page that is not there")
        << QByteArray("/missing") << QByteArray() << QByteArray() << QString() << true
        << QString::fromUtf8("新版本页面没有加载成功。");
    QTest::newRow("neither HTML nor text")
        << QByteArray("/picture") << page("image/png", "PNG") << QByteArray("PNG") << QString()
        << true << QString::fromUtf8("新版本页面的内容无法显示。");
}

void TextBrowserTest::failuresSayWhat() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QString, address);
    QFETCH(bool, trusted);
    QFETCH(QString, text);
    if (!head.isEmpty()) {
        m_server->answers[path] = {head, body};
    }
    // Set after the general case, so the silent row always gets the unanswered reply.
    if (path == "/silent") {
        m_server->answers[path] = {};
    }
    if (path == "/stream") {
        m_server->answers[path].keepOpen = true;
    }
    // Plain connections build up across rows, so only the change within this row is compared.
    const int plainBefore = m_server->plainConnections;
    PageFetch fetch;
    if (!address.isEmpty()) {
        fetch.address = QUrl(address);
    }
    // A short timeout lets the silent row end well within the 20-second wait in open.
    fetch.timeout = std::chrono::milliseconds(500);
    fetch.maxBytes = 4096;
    TextBrowser* browser = open(QString::fromLatin1(path), std::move(fetch), trusted);
    QVERIFY(browser != nullptr);
    QCOMPARE(shownText(browser), text);
    QCOMPARE(m_server->plainConnections, plainBefore);
}

void TextBrowserTest::linksOpenOutside_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("notice");

    // The relative href resolves against the page's HTTPS address before it reaches openLink.
    QTest::newRow("a link of the page")
        << QStringLiteral("/more") << m_server->url(QStringLiteral("/more")).toString()
        << QString();
    // Links that are not web links never reach openLink, and the notice says so.
    QTest::newRow("a script link is not opened")
        << QStringLiteral("javascript:alert(1)") << QString()
        << QString::fromUtf8("只能打开网页链接。");
    QTest::newRow("a file link is not opened") << QStringLiteral("file:///etc/passwd") << QString()
                                               << QString::fromUtf8("只能打开网页链接。");
}

void TextBrowserTest::linksOpenOutside() {
    QFETCH(QString, href);
    QFETCH(QString, opened);
    QFETCH(QString, notice);
    const QByteArray html = "<a href=\"" + href.toUtf8() + "\">更多</a>";
    m_server->answers["/link"] = {page("text/html", html), html};
    QStringList asked;
    PageFetch fetch;
    // Returns an empty string; for the first row, no notice must then show.
    fetch.openLink = [&asked](const QUrl& link) {
        asked << link.toString();
        return QString();
    };
    TextBrowser* browser = open(QStringLiteral("/link"), std::move(fetch));
    QVERIFY(browser != nullptr);
    // anchorClicked shows that the click hit the link, even in rows where nothing is opened.
    QSignalSpy clicked(browser->view(), &QTextBrowser::anchorClicked);
    clickOn(browser->view(), QString::fromUtf8("更多"));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(asked, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(browser->notice()->isVisible(), !notice.isEmpty());
    QCOMPARE(browser->notice()->text(), notice);
}

void TextBrowserTest::launchesAsTheDesktopUser_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");  // empty: no launch
    QTest::addColumn<QStringList>("childEnvironment");

    const QString link = QStringLiteral("https://sweepwise.app/a?b=1");
    // setpriv switches to user and group 65534 with their supplementary groups, then runs xdg-open
    // with the link as its only argument.
    const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--init-groups"), QStringLiteral("--"),
                               QStringLiteral("xdg-open"),      link};
    // Sorted, as the test sorts what it is given. Only DISPLAY and LANG carry over from the root
    // session; HOME, SHELL, USER and LOGNAME belong to the target account, and PATH is fixed.
    const QStringList nobodysEnvironment{QStringLiteral("DISPLAY=:5"),
                                         QStringLiteral("HOME=/nonexistent"),
                                         QStringLiteral("LANG=zh_CN.UTF-8"),
                                         QStringLiteral("LOGNAME=nobody"),
                                         QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                                         QStringLiteral("SHELL=/usr/sbin/nologin"),
                                         QStringLiteral("USER=nobody")};
    // Root's HOME, runtime directory, bus address and LD_PRELOAD must not reach the child.
    const QStringList rootsSession{
        QStringLiteral("DISPLAY=:5"),
        QStringLiteral("LANG=zh_CN.UTF-8"),
        QStringLiteral("HOME=/root"),
        QStringLiteral("LD_PRELOAD=/tmp/evil.so"),
        QStringLiteral("XDG_RUNTIME_DIR=/run/user/0"),
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus")};
    QTest::newRow("started by sudo")
        << (rootsSession + QStringList{QStringLiteral("SUDO_UID=65534")}) << asNobody
        << nobodysEnvironment;
    QTest::newRow("started by pkexec")
        << (rootsSession + QStringList{QStringLiteral("PKEXEC_UID=65534")}) << asNobody
        << nobodysEnvironment;
    // No launch without SUDO_UID or PKEXEC_UID, with id 0, with a value that is not a number, or
    // with an id that has no account.
    QTest::newRow("no desktop user") << rootsSession << QStringList() << QStringList();
    QTest::newRow("sudo by root") << (rootsSession + QStringList{QStringLiteral("SUDO_UID=0")})
                                  << QStringList() << QStringList();
    QTest::newRow("not a number") << (rootsSession + QStringList{QStringLiteral("SUDO_UID=nobody")})
                                  << QStringList() << QStringList();
    QTest::newRow("a user id with no account")
        << (rootsSession + QStringList{QStringLiteral("SUDO_UID=3999999")}) << QStringList()
        << QStringList();
}

void TextBrowserTest::launchesAsTheDesktopUser() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, childEnvironment);
    QProcessEnvironment ours;
    for (const QString& entry : environment) {
        // Splits at the first '=' only, so "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus"
        // keeps "unix:path=/run/user/0/bus" as its value.
        ours.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    }
    const std::optional<LinkLaunch> launch =
        launchAsDesktopUser(QUrl(QStringLiteral("https://sweepwise.app/a?b=1")), ours);
    // A launch exists exactly when the row expects arguments.
    QCOMPARE(launch.has_value(), !arguments.isEmpty());
    if (launch) {
        QCOMPARE(launch->program, QStringLiteral("/usr/bin/setpriv"));
        QCOMPARE(launch->arguments, arguments);
        QStringList given = launch->environment.toStringList();
        given.sort();
        QCOMPARE(given, childEnvironment);
    }
}

// As root the window shows the page without the web engine: neither its library nor the
// program's own browser library is mapped, and no helper process of the engine runs.
void TextBrowserTest::asRootTheEngineIsNeverLoaded() {
    if (!platform::runsAsAdministrator()) {
        QSKIP("not root: as a normal user the window uses the web engine");
    }
    World world;
    Frm1& w = world.open();
    PageFetch fetch;
    fetch.address = m_server->url(QStringLiteral("/page"));
    fetch.tls.setCaCertificates({m_certificate});
    // Uses the same factory the program uses, with the address and trust pointed at the test
    // server.
    w.setBrowserFactory(newVersionBrowser(std::move(fetch)));
    click(w.command1);
    Frmnew* window = w.newVersionWindow();
    QVERIFY(window != nullptr);
    auto* browser = qobject_cast<TextBrowser*>(window->W1);
    QVERIFY(browser != nullptr);
    QCOMPARE(window->W1->geometry(), twips(120, 720, 4335, 3015));
    QSignalSpy shown(browser, &TextBrowser::shown);
    QVERIFY(shown.wait(20000));
    QCOMPARE(shownText(browser), QString::fromUtf8(kPageText));

    const QStringList engine =
        mappedFiles().filter(QRegularExpression(QStringLiteral("WebEngine|sweepwise_webbrowser")));
    QCOMPARE(engine, QStringList());
    const QStringList helpers =
        childCommands(QCoreApplication::applicationPid()).filter(QStringLiteral("QtWebEngine"));
    QCOMPARE(helpers, QStringList());

    // With no desktop user known, a link is not opened, and the view says why.
    qunsetenv("SUDO_UID");
    qunsetenv("PKEXEC_UID");
    clickOn(browser->view(), QString::fromUtf8("更多"));
    QCOMPARE(browser->notice()->text(),
             QString::fromUtf8("程序以 root 身份运行，且不知道桌面用户是谁：链接没有打开。"));
    QVERIFY(browser->notice()->isVisible());
    click(window->command1);
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpFonts();
    TextBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "text_browser_test.moc"
