// The options dialog on every page and the trap filter dialog, opened from a
// window on a 1366x768 screen and on an 800x600 one: centred on that screen,
// inside its work area, the same size on every page; the options pages fit
// the larger screen whole and scroll on the smaller one.

#include "uitestenv.h"

#include "monitors/TrapFilter.h"
#include "monitors/ui/TrapWin.h"
#include "shell/OptDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

using namespace uitest;

namespace {

QScreen* screenNamed(const QString& name)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

// A window standing on `screen`, the dialogs' parent.
std::unique_ptr<QWidget> windowOn(QScreen* screen)
{
    auto window = std::make_unique<QWidget>();
    window->setScreen(screen);
    window->setGeometry(QRect(screen->geometry().topLeft() + QPoint(20, 40), QSize(450, 300)));
    window->show();
    return window;
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class DialogGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("whole"); // every page fits without scrolling
        QTest::newRow("1366x768") << "large" << true;
        QTest::newRow("800x600") << "small" << false;
    }

    void optionsDialogOnEveryPage_data() { screens_data(); }
    void optionsDialogOnEveryPage()
    {
        QFETCH(QString, screen);
        QFETCH(bool, whole);
        QScreen* s = screenNamed(screen);
        QVERIFY(s);
        const QRect area = s->availableGeometry();
        auto window = windowOn(s);
        TOptionsDlg dialog(window.get());
        dialog.LoadControls();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.screen(), s);
        const QSize size = dialog.size();
        auto* scroller = dialog.findChild<QScrollArea*>("PageScroller");
        QVERIFY(scroller);
        for (int node = 0; node < TOptionsDlg::NodeCount; ++node) {
            dialog.selectNode(node);
            QApplication::processEvents();
            const QString page = dialog.findChild<QStackedWidget*>("PageControl1")->currentWidget()->objectName();
            const QRect frame = dialog.frameGeometry();
            QVERIFY2(area.contains(frame), qPrintable(page + ": " + describe(frame) + " outside " + describe(area)));
            QVERIFY2((frame.center() - area.center()).manhattanLength() <= 2, qPrintable(page + ": " + describe(frame)));
            QCOMPARE(dialog.size(), size);
            // Nothing is squeezed below its smallest size: what does not fit scrolls.
            QWidget* pages = scroller->widget();
            QVERIFY2(pages->height() >= pages->minimumSizeHint().height(), qPrintable(page));
            QVERIFY2(pages->width() >= pages->minimumSizeHint().width(), qPrintable(page));
            if (whole) {
                QVERIFY2(scroller->verticalScrollBar()->maximum() == 0, qPrintable(page));
                QVERIFY2(scroller->horizontalScrollBar()->maximum() == 0, qPrintable(page));
            }
        }
        if (!whole) QVERIFY(scroller->verticalScrollBar()->maximum() > 0);
    }

    // Centred on the window's screen the first time; later shown where it was
    // left, moved inside the screen of the window it is opened from.
    void trapFilterDialog()
    {
        FakeAsker ask;
        QRect frame;
        QScreen* shownOn = nullptr;
        ask.onExec = [&](QDialog& d) {
            d.show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&d)); }();
            frame = d.frameGeometry();
            shownOn = d.screen();
            d.hide();
            return int(QDialog::Rejected);
        };
        TTrapRec record;
        for (const char* name : {"large", "small"}) {
            QScreen* s = screenNamed(QLatin1String(name));
            QVERIFY(s);
            const QRect area = s->availableGeometry();
            auto window = windowOn(s);
            EditTrapFilter(window.get(), record);
            QCOMPARE(shownOn, s);
            QVERIFY2(area.contains(frame), qPrintable(describe(frame) + " outside " + describe(area)));
            if (QLatin1String(name) == QLatin1String("large"))
                QVERIFY2((frame.center() - area.center()).manhattanLength() <= 2, qPrintable(describe(frame)));
        }
    }
};

int main(int argc, char** argv)
{
    uitest::isolateEnvironment();
    // Two screens side by side: 1366x768 and 800x600.
    const QString config = uitest::isolatedHome().path() + QStringLiteral("/screens.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [
            {"name": "large", "x": 0, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "small", "x": 1366, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
        ]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvell");
    QApplication::setApplicationName("Netvane");
    DialogGeometryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialog_geometry_test.moc"
