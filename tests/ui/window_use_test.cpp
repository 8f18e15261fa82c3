// The window as a user meets it, with the real pages and dialogs: captions
// show their ampersands, the tabs wrap into rows, the tool strips fit small
// widths.

#include "uitestenv.h"

#include "app/dateformat.h"
#include "app/settings.h"
#include "monitors/hmonitor.h"
#include "monitors/trapwatch.h"
#include "monitors/ui/SysInfoWin2.h"
#include "shell/mainwin.h"
#include "shell/startup.h"
#include "shell/wraptabbar.h"
#include "uikit/toolpage.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace uitest;

namespace {

// Texts whose "&" is not a mnemonic: a single "&" must be followed by a letter
// or digit, and a caption has one at most ("&&" shows one "&").
QString badAmpersand(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("&&"), QString());
    const int at = int(t.indexOf(QLatin1Char('&')));
    if (at < 0) return QString();
    if (at + 1 < t.size() && t.at(at + 1).isLetterOrNumber() && t.indexOf(QLatin1Char('&'), at + 1) < 0) return QString();
    return text;
}

QStringList badCaptions()
{
    QStringList bad;
    auto check = [&bad](const QObject* owner, const QString& text) {
        if (const QString b = badAmpersand(text); !b.isEmpty())
            bad << owner->objectName() + QLatin1Char('/') + owner->metaObject()->className() + QStringLiteral(": ") + b;
    };
    for (QWidget* w : QApplication::allWidgets()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w)) check(b, b->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) check(g, g->title());
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) check(t, t->tabText(i));
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) check(l, l->text());
        for (QAction* a : w->actions()) check(a, a->text());
    }
    bad.removeDuplicates();
    return bad;
}


} // namespace

class WindowUseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    // Every caption of the window, its menus, the options dialog and the
    // dialogs made at start-up shows a literal "&" as one.
    void captionsShowTheirAmpersands()
    {
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
        QVERIFY(badAmpersand(QStringLiteral("IPv4 & IPv6")) == QStringLiteral("IPv4 & IPv6"));
        QVERIFY(badAmpersand(QStringLiteral("IPv4 && IPv6")).isEmpty());
        QVERIFY(badAmpersand(QStringLiteral("Save as &HTML..")).isEmpty());
        const QStringList bad = badCaptions();
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
        auto* both = w->window()->findChild<QAbstractButton*>(QStringLiteral("ConnList_ConnIPVer_2"));
        if (!both)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!both) both = top->findChild<QAbstractButton*>(QStringLiteral("ConnList_ConnIPVer_2"));
        QVERIFY(both);
        QCOMPARE(both->text(), QStringLiteral("IPv4 && IPv6"));
    }

    // "Use multiple rows if needed": the tabs wrap into rows that hold every
    // tab inside the window, each one a click away; at the top or the bottom.
    void multiRowTabsAreAllClickable_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("position");
        QTest::newRow("800 top") << 800 << 0;
        QTest::newRow("450 top") << 450 << 0;
        QTest::newRow("1280 bottom") << 1280 << 1;
    }

    void multiRowTabsAreAllClickable()
    {
        QFETCH(int, width);
        QFETCH(int, position);
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
        Options().Environ.PageMultiLine = true;
        Options().Environ.TabPosition = position;
        w->resize(width, 500);
        w->ApplyPreferences();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(20);
        WrapTabBar* bar = w->wrapTabBar();
        QVERIFY(bar->isVisible());
        QVERIFY(w->pageControl()->tabBar()->isHidden());
        QCOMPARE(bar->count(), 19);
        if (width <= 800) QVERIFY(bar->rowCount() > 1);
        const QRect inWindow(bar->mapTo(w.get(), QPoint(0, 0)), bar->size());
        QVERIFY(w->rect().contains(inWindow));
        const QRect pages(w->pageControl()->mapTo(w.get(), QPoint(0, 0)), w->pageControl()->size());
        QCOMPARE(position == 1 ? inWindow.top() >= pages.bottom() : inWindow.bottom() <= pages.top(), true);
        for (int i = 0; i < 19; ++i) {
            const QRect r = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(r), qPrintable(QString::number(i)));
            for (int j = 0; j < i; ++j) QVERIFY(!r.intersects(bar->tabRect(j)));
        }
        for (int i : {18, 0, 7, 8, 12, 16, 3}) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(w->ActivePageIndex(), i);
        }
        // Off again: one row of the ordinary tab bar; View > Tabs hides either.
        Options().Environ.PageMultiLine = false;
        w->ApplyPreferences();
        QVERIFY(!w->pageControl()->tabBar()->isHidden() && bar->isHidden());
        Options().Environ.PageMultiLine = true;
        Options().Environ.TabsVisible = false;
        w->ApplyPreferences();
        QVERIFY(w->pageControl()->tabBar()->isHidden() && bar->isHidden());
    }

    // At the smallest window width and at the start-up width every control of
    // every tool strip lies inside its page at no less than the width it asks.
    void stripsNeverCutALabel_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("450") << 450;
        QTest::newRow("800") << 800;
    }

    void stripsNeverCutALabel()
    {
        QFETCH(int, width);
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
        w->resize(width, 500);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->width(), width);
        QStringList cut;
        QList<QImage> shots;
        for (int i = 0; i < 19; ++i) {
            w->SelectToolPage(i);
            ToolPage* tp = w->toolPage(i);
            QApplication::processEvents();
            tp->widget()->layout()->activate();
            shots.append(w->grab().toImage());
            const QRect page = tp->widget()->rect();
            for (int k = 0; k < tp->stripLayout()->count(); ++k) {
                QWidget* c = tp->stripLayout()->itemAt(k)->widget();
                if (!c || !c->isVisible()) continue;
                const QRect r(c->mapTo(tp->widget(), QPoint(0, 0)), c->size());
                const bool text = qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c);
                if (!page.contains(r) || (text && c->width() < c->sizeHint().width()))
                    cut << QStringLiteral("%1: %2 %3 at %4,%5 %6x%7 (wants %8)")
                               .arg(i)
                               .arg(QString::fromLatin1(c->metaObject()->className()), c->objectName())
                               .arg(r.x())
                               .arg(r.y())
                               .arg(r.width())
                               .arg(r.height())
                               .arg(c->sizeHint().width());
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // With NETVANE_PAGES_SHEET set, the pages at 800 pixels are drawn into one picture.
        if (const QString sheet = qEnvironmentVariable("NETVANE_PAGES_SHEET"); !sheet.isEmpty() && width == 800)
            QVERIFY(writeContactSheet(shots, 4, sheet));
    }

    // The date columns of the Trap Watcher and the Host Monitor fit the date
    // format in use, a long one too.
    void dateColumnsFitTheDateFormat()
    {
        const QString before = ShortDateFormat();
        SetShortDateFormat(QStringLiteral("dd MMMM yyyy"));
        FakeAsker ask;
        auto w = initialisedWindow();
        const QDateTime september(QDate(2026, 9, 30), QTime(23, 59, 59, 999));
        struct {
            int page, column;
            QString text;
        } cases[] = {{TrapPageIndex, 0, TrapTimeText(september)}, {HostMonPageIndex, 3, HMDateTimeText(september)}};
        for (const auto& c : cases) {
            QTreeView* view = w->toolPage(c.page)->list();
            QVERIFY(view);
            const int needed = QFontMetrics(view->font()).horizontalAdvance(c.text);
            QVERIFY2(view->header()->sectionSize(c.column) > needed,
                     qPrintable(QStringLiteral("%1: %2 <= %3").arg(c.text).arg(view->header()->sectionSize(c.column)).arg(needed)));
        }
        SetShortDateFormat(before);
    }

    // The Local Info tree's expand arrows (drawn in the button text colour)
    // show in the output colours, navy background or not.
    void localInfoArrowsTakeTheTextColour()
    {
        Options().Environ.Palette = 2; // navy and cyan
        FakeAsker ask;
        auto w = initialisedWindow();
        w->ApplyPreferences();
        auto* tree = w->findChild<QTreeView*>(QStringLiteral("LocalInfoTree"));
        QVERIFY(tree);
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0, 0, 128));
        QCOMPARE(tree->palette().color(QPalette::ButtonText), tree->palette().color(QPalette::Text));
        QCOMPARE(tree->palette().color(QPalette::ButtonText), QColor(0, 255, 255));
    }

    // System Info's lists show every column caption whole ("Install date",
    // "Memory usage" with their sort markers).
    void sysInfoCaptionsShowWhole()
    {
        FakeAsker ask;
        TSysInfoForm form;
        const QList<QTreeWidget*> views = form.findChildren<QTreeWidget*>();
        QVERIFY(views.size() >= 4);
        for (QTreeWidget* view : views)
            for (int c = 0; c < view->columnCount(); ++c)
                QVERIFY2(view->header()->sectionSize(c) >= view->header()->sectionSizeHint(c),
                         qPrintable(view->headerItem()->text(c)));
    }
};

NETVANE_UI_TEST_MAIN(WindowUseTest)
#include "window_use_test.moc"
