// Every window at a device-pixel ratio of 2: the layout in device-independent pixels is the
// one at ratio 1, so the physical size scales as a whole, and every text fits its control.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>

#include "desktop/window_states.h"
#include "ui/controls.h"

using namespace sweepwise;
using test::forEachWindow;

namespace {

// The ratio that main sets through QT_SCALE_FACTOR for the test run. Window sizes, grabs and
// pictures are all checked against it.
constexpr qreal kRatio = 2;

// Builds the text lines that the two processes compare. The first line is the window's class and
// kept size, then one line per named child with its geometry in device-independent pixels and
// whether it is shown, then Lm's first two column widths and row height. Children without a name
// are left out, so each line is identified by an object name. The comparison goes line by line, so
// both processes must list the children in the same order.
QStringList layoutOf(QWidget* window) {
    QStringList lines;
    const auto place = [](const QWidget* widget) {
        const QRect r = widget->geometry();
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(widget->objectName())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(widget->isVisible() ? "shown" : "hidden");
    };
    // The main window keeps its outer size, whatever the frame; the others their inner one.
    const QSize kept =
        qobject_cast<Frm1*>(window) ? window->frameGeometry().size() : window->size();
    lines << QStringLiteral("%1 %2x%3")
                 .arg(window->metaObject()->className())
                 .arg(kept.width())
                 .arg(kept.height());
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty()) {
            lines << place(child);
        }
    }
    if (const auto* list = window->findChild<QTableView*>(QStringLiteral("Lm"))) {
        lines << QStringLiteral("Lm columns %1 %2, rows %3 high")
                     .arg(list->columnWidth(0))
                     .arg(list->columnWidth(1))
                     .arg(list->verticalHeader()->defaultSectionSize());
    }
    return lines;
}

// Runs over the windows in forEachWindow's order. The child process in --layout mode and the
// parent at ratio 2 both call this, so their outputs line up.
QStringList layouts() {
    QStringList lines;
    forEachWindow([&lines](QWidget* window) { lines << layoutOf(window); });
    return lines;
}

// The glyphs of a line of text as drawn in a rectangle with an alignment: the line's box is
// taller than the glyphs (ascent, descent and the face's own spacing), and only the glyphs need
// room.
QRect ink(const QFontMetrics& metrics, const QRect& room, Qt::Alignment alignment,
          const QString& text) {
    // boundingRect places the whole line box by the alignment inside room. tightBoundingRect is
    // relative to the baseline, with negative y above it, so it is moved to the line's left edge
    // and its baseline at top + ascent. For example, with a line top of 10 and an ascent of 12 the
    // baseline is at 22, and a glyph box starting at y -9 ends up at 13.
    const QRect line = metrics.boundingRect(room, int(alignment) | Qt::TextSingleLine, text);
    return metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
}

// The texts whose glyphs do not lie inside their controls in this window, each with where they
// are drawn and the room they have.
QStringList misfits(QWidget* window) {
    QStringList found;
    const auto report = [&found](const QWidget* widget, const QString& text, const QRect& drawn,
                                 const QRect& room) {
        // QRect::contains also accepts a rectangle that touches the edges, so only ink that
        // actually crosses the room's border is reported.
        if (!room.contains(drawn)) {
            found << QStringLiteral("%1 \"%2\" drawn at %3,%4 %5x%6 in %7,%8 %9x%10")
                         .arg(widget->objectName(), text)
                         .arg(drawn.x())
                         .arg(drawn.y())
                         .arg(drawn.width())
                         .arg(drawn.height())
                         .arg(room.x())
                         .arg(room.y())
                         .arg(room.width())
                         .arg(room.height());
        }
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const QFontMetrics metrics = widget->fontMetrics();
        // For a push button, the room is the style's contents rectangle, which lies inside the
        // bevel. The caption is measured with the access-key marker removed, as it is drawn.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(button);
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QString text = spokenCaption(button->text());
            // The picture and the caption are centred together.
            int width = metrics.horizontalAdvance(text);
            // The 4 is the gap left between the icon and the caption.
            if (!button->icon().isNull()) {
                width += button->iconSize().width() + 4;
            }
            QRect drawn = ink(metrics, room, Qt::AlignCenter, text);
            // Keeps ink's vertical extent but spans the icon and caption centred together. For
            // example, with a room centred at x 50, a text 40 wide and a 16-pixel icon, the width
            // is 60 and the left edge is 20.
            drawn.setLeft(room.center().x() - width / 2);
            drawn.setWidth(width);
            report(button, text, drawn, room);
        } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            const auto element = qobject_cast<QRadioButton*>(box) ? QStyle::SE_RadioButtonContents
                                                                  : QStyle::SE_CheckBoxContents;
            const QRect room = box->style()->subElementRect(element, &option, box);
            const QString text = spokenCaption(box->text());
            report(box, text, ink(metrics, room, Qt::AlignLeft | Qt::AlignVCenter, text), room);
        } else if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            const QRect room = label->contentsRect();
            // A wrapped label is given the full contents width and the height that heightForWidth
            // returns for its current width. So only a text too tall for the label is reported,
            // never a width overflow.
            if (label->wordWrap()) {
                report(label, test::plainText(label),
                       QRect(room.topLeft(),
                             QSize(room.width(), label->heightForWidth(label->width()))),
                       room);
            } else {
                report(label, test::plainText(label),
                       ink(metrics, room, label->alignment(), test::plainText(label)), room);
            }
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            // The group box title is checked against the box's whole rectangle from its top-left
            // corner.
            report(frame, frame->title(),
                   ink(metrics, frame->rect(), Qt::AlignLeft | Qt::AlignTop, frame->title()),
                   frame->rect());
        } else if (auto* table = qobject_cast<QTableView*>(widget)) {
            const QHeaderView* head = table->horizontalHeader();
            const int margin = head->style()->pixelMetric(QStyle::PM_HeaderMargin);
            for (int column = 0; column < head->count(); ++column) {
                const QString text = table->model()->headerData(column, Qt::Horizontal).toString();
                // Each header section's room is its position and size in the header, shrunk by the
                // style's header margin on both sides. For example, a section at 0 that is 100
                // wide with a margin of 4 leaves a room from 4 that is 92 wide.
                const QRect room = QRect(head->sectionPosition(column), 0,
                                         head->sectionSize(column), head->height())
                                       .adjusted(margin, 0, -margin, 0);
                report(table, text,
                       ink(head->fontMetrics(), room, Qt::AlignLeft | Qt::AlignVCenter, text),
                       room);
            }
        }
    }
    return found;
}

}  // namespace

// Each slot runs in this process at ratio 2, which main set before the application was built.
class HighDpiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutIsTheOneAtRatioOne();
    void picturesHaveTheScreensPixels();
    void everyTextFitsItsControl();
};

// Starts this same executable again with --layout, so its main prints the layout lines at ratio 1
// and exits without running QTest. It allows up to a minute, and the exit code must be 0.
void HighDpiTest::layoutIsTheOneAtRatioOne() {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // insert replaces the QT_SCALE_FACTOR of 2 that this process put into its own environment,
    // which systemEnvironment would otherwise pass on.
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--layout")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList atOne =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(layouts(), atOne);

    // Besides matching the layout, each window must really be at ratio 2, and its grab must have
    // twice the logical size in pixels.
    forEachWindow([](QWidget* window) {
        QCOMPARE(window->devicePixelRatio(), kRatio);
        // What is painted has twice the pixels each way: the whole window scales.
        QCOMPARE(window->grab().size(), window->size() * kRatio);
    });
}

// Pictures are drawn from their sources at the screen's pixels, not stretched a second time.
void HighDpiTest::picturesHaveTheScreensPixels() {
    forEachWindow([](QWidget* window) {
        for (const QLabel* picture : window->findChildren<QLabel*>()) {
            if (!picture->pixmap().isNull()) {
                // A picture counts only when its pixmap has ratio 2 and exactly twice the label's
                // logical size in pixels. A pixmap of the label's own size that Qt scales up on
                // screen fails the size check.
                QCOMPARE(picture->pixmap().devicePixelRatio(), kRatio);
                QCOMPARE(picture->pixmap().size(), picture->size() * kRatio);
            }
        }
    });
}

void HighDpiTest::everyTextFitsItsControl() {
    forEachWindow([](QWidget* window) {
        // Checks the ratio first, so every measurement in misfits is made at ratio 2.
        QCOMPARE(window->devicePixelRatio(), kRatio);
        const QStringList found = misfits(window);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    });
}

int main(int argc, char* argv[]) {
    // Layout mode needs --layout as the only argument. In that mode the scale factor is not set
    // here, so the child uses the 1 its parent passed in.
    const bool layoutOnly = argc == 2 && QByteArray(argv[1]) == "--layout";
    if (!layoutOnly) {
        // Set before QApplication is built, since Qt reads the scale factor when the application
        // starts.
        qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    }
    QApplication app(argc, argv);
    setUpFonts();
    if (layoutOnly) {
        // Writes one UTF-8 line per layout line to standard output, where the parent reads them.
        for (const QString& line : layouts()) {
            std::printf("%s\n", line.toUtf8().constData());
        }
        return 0;
    }
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "high_dpi_test.moc"
