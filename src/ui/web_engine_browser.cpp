#include <QCoreApplication>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>

#include "platform/process.h"
#include "ui/new_version_window.h"

namespace sweepwise {

namespace {

// Where the browser library cannot be loaded, the window still opens and says so.
class MissingBrowser : public WebBrowser {
public:
    MissingBrowser(QWidget* parent, const QString& why) : WebBrowser(parent) {
        auto* text = new QLabel(why, this);
        text->setWordWrap(true);
        (new QVBoxLayout(this))->addWidget(text);
    }
    void Navigate(const QUrl&) override {}
};

using CreateBrowser = WebBrowser* (*)(QWidget*);

}  // namespace

BrowserFactory webEngineBrowser() {
    return [](QWidget* parent) -> WebBrowser* {
        if (platform::runsAsAdministrator()) {
            return new MissingBrowser(parent,
                                      QString::fromUtf8("以 root 身份运行时不加载网页引擎。"));
        }
        static CreateBrowser create = nullptr;
        static QString failure;
        if (create == nullptr && failure.isEmpty()) {
            // Beside the program in a build, in its library folder once installed.
            const QString here = QCoreApplication::applicationDirPath();
            for (const QString& path : {here + QStringLiteral("/" SWEEPWISE_BROWSER_MODULE),
                                        here + QStringLiteral("/" SWEEPWISE_MODULE_FROM_PROGRAM
                                                              "/" SWEEPWISE_BROWSER_MODULE)}) {
                QLibrary library(path);
                // Loading the engine warns that it was not set up before the application was.
                const QtMessageHandler previous = qInstallMessageHandler(
                    [](QtMsgType, const QMessageLogContext&, const QString&) {});
                create = reinterpret_cast<CreateBrowser>(
                    library.resolve("sweepwise_create_web_browser"));
                qInstallMessageHandler(previous);
                if (create != nullptr) {
                    break;
                }
                failure = library.errorString();
            }
        }
        if (WebBrowser* browser = create != nullptr ? create(parent) : nullptr) {
            return browser;
        }
        return new MissingBrowser(parent, failure);
    };
}

}  // namespace sweepwise
