// The options dialog on every page and the trap filter dialog, opened from a
// window on a 1366x768 screen and on an 800x600 one: centred on that screen,
// inside its work area, the same size on every page; the options pages fit
// the larger screen whole and scroll on the smaller one.

#include "uitestenv.h"

#include "clients/whoislist.h"
#include "monitors/TrapFilter.h"
#include "scanners/UdpCheck.h"
#include "monitors/ui/TrapWin.h"
#include "shell/OptDlg.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>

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

// Where the style draws an item's check box and its text.
QRect itemPart(const QAbstractItemView* view, const QModelIndex& index, QStyle::SubElement part)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.font = view->font();
    option.fontMetrics = view->fontMetrics();
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.checkState = Qt::Checked;
    return view->style()->subElementRect(part, &option, view);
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

    // The lists of the options pages on the larger screen: check boxes whole in
    // their rows, the Port List's header over the items' columns, the WhoIs
    // servers' columns as wide as their longest entry with no width to spare,
    // the IP Monitor's colour tree whole.
    void optionsListsShowWhole_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("check");
        QTest::newRow("Port List") << int(TOptionsDlg::PortsNode) << "PortListBox" << "check boxes, header";
        QTest::newRow("UDP services") << int(TOptionsDlg::UdpNode) << "UdpListBox" << "check boxes";
        QTest::newRow("WhoIs servers") << int(TOptionsDlg::WhoIsNode) << "WhoIsListView" << "columns";
        QTest::newRow("IP Monitor colours") << int(TOptionsDlg::MonitorNode) << "MonitorColorTree" << "all rows";
    }

    void optionsListsShowWhole()
    {
        QFETCH(int, node);
        QFETCH(QString, view);
        QFETCH(QString, check);
        QString error;
        QVERIFY2(LoadUserWhoisList(&error), qPrintable(error));
        QVERIFY2(UdpChecks().Load(DataFolder() + "udpcheck.lst", &error), qPrintable(error));
        auto window = windowOn(screenNamed(QStringLiteral("large")));
        TOptionsDlg dialog(window.get());
        dialog.LoadControls();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.selectNode(node);
        QApplication::processEvents();
        auto* v = dialog.findChild<QAbstractItemView*>(view);
        QVERIFY(v && v->isVisible());
        const QAbstractItemModel* m = v->model();
        QVERIFY(m->rowCount() > 1);
        if (check.contains(QLatin1String("check boxes"))) {
            int seen = 0;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QRect row = v->visualRect(m->index(r, 0));
                if (!v->viewport()->rect().contains(row)) continue; // scrolled off, or the last one cut by the list's end
                const QRect box = itemPart(v, m->index(r, 0), QStyle::SE_ItemViewItemCheckIndicator);
                // The style draws the box's frame half a pixel outside it: a pixel to spare above and below.
                QVERIFY2(row.adjusted(0, 1, 0, -1).contains(box), qPrintable(describe(box) + " in " + describe(row)));
                ++seen;
            }
            QVERIFY(seen > 1);
        }
        if (check.contains(QLatin1String("header"))) {
            // The header's text starts where the items' text does, in the same font.
            auto* header = dialog.findChild<QLabel*>(QStringLiteral("PortListHeader"));
            QVERIFY(header);
            QCOMPARE(header->font(), v->font());
            const QRect text = itemPart(v, m->index(0, 0), QStyle::SE_ItemViewItemText);
            // The delegate draws the text this far inside that rectangle.
            const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
            const int items = v->viewport()->mapTo(&dialog, text.topLeft()).x() + margin;
            const int words = header->mapTo(&dialog, header->contentsRect().topLeft()).x() + header->indent();
            QVERIFY2(qAbs(items - words) <= 1, qPrintable(QStringLiteral("header at %1, items at %2").arg(words).arg(items)));
        }
        if (check == QLatin1String("columns")) {
            auto* table = qobject_cast<QTableView*>(v);
            QVERIFY(table);
            for (int c = 0; c + 1 < m->columnCount(); ++c)
                QVERIFY2(table->columnWidth(c) >= v->sizeHintForColumn(c),
                         qPrintable(m->headerData(c, Qt::Horizontal).toString()));
            // The longest server name of all, shown or scrolled off, is whole.
            QString longest;
            for (int r = 0; r < m->rowCount(); ++r) {
                const QString server = m->index(r, WhoisListModel::ServerColumn).data().toString();
                if (v->fontMetrics().horizontalAdvance(server) > v->fontMetrics().horizontalAdvance(longest)) longest = server;
            }
            const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
            QVERIFY2(table->columnWidth(WhoisListModel::ServerColumn) >= v->fontMetrics().horizontalAdvance(longest) + 2 * margin,
                     qPrintable(longest));
            // No width to spare: the columns fill the grid.
            QCOMPARE(table->horizontalHeader()->length(), table->viewport()->width());
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        }
        if (check == QLatin1String("all rows")) {
            QCOMPARE(v->verticalScrollBar()->maximum(), 0);
            const QModelIndex lastGroup = m->index(m->rowCount() - 1, 0);
            const QModelIndex last = m->index(m->rowCount(lastGroup) - 1, 0, lastGroup);
            QVERIFY2(v->viewport()->rect().contains(v->visualRect(last)), qPrintable(describe(v->visualRect(last))));
        }
    }

    // Centred on the window's screen the first time; later shown where it was
    // left, moved inside the screen of the window it is opened from.
    void trapFilterDialog()
    {
        FakeAsker ask;
        QRect frame;
        QScreen* shownOn = nullptr;
        QStringList cut; // grids that do not show all their rows
        int largeGrids = 0;
        ask.onExec = [&](QDialog& d) {
            d.show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(&d)); }();
            frame = d.frameGeometry();
            shownOn = d.screen();
            for (auto* grid : d.findChildren<QTableWidget*>()) {
                if (shownOn->name() == QLatin1String("large")) ++largeGrids;
                const int last = grid->rowCount() - 1;
                if (grid->rowCount() != 12 || grid->verticalScrollBar()->maximum() != 0
                    || grid->rowViewportPosition(last) + grid->rowHeight(last) > grid->viewport()->height())
                    cut << shownOn->name() + QLatin1Char(' ') + grid->objectName();
            }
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
        // The three grids of twelve rows each, whole where the screen has room.
        QCOMPARE(largeGrids, 3);
        QVERIFY2(!cut.join(QLatin1Char(',')).contains(QLatin1String("large")), qPrintable(cut.join(QLatin1Char(','))));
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
