// Output panes and result lists: writers, recovery, auto-scroll, Copy, Copy IP,
// Select All, Find and Search again.

#include "uitestenv.h"

#include "shell/findWin.h"
#include "shell/mainwin.h"
#include "uikit/resultlist.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

using namespace uitest;

namespace {

// A pane whose next insertions are refused, as a full control would refuse them.
class RefusingPane : public TextPane {
public:
    int refuse = 0;

protected:
    bool insertAt(QTextCursor& cursor, const QString& text) override
    {
        if (refuse > 0) {
            --refuse;
            // A refused insertion may leave part of the change behind.
            cursor.insertText(QStringLiteral("\ngarbage"));
            return false;
        }
        return TextPane::insertAt(cursor, text);
    }
};

QStandardItemModel* fillList(QTreeView* view, const QList<QStringList>& rows)
{
    auto* model = new QStandardItemModel(0, rows.value(0).size(), view);
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& cell : row) items << new QStandardItem(cell);
        model->appendRow(items);
    }
    view->setModel(model);
    return model;
}

} // namespace

class PanesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> window()
    {
        unbindAllPages();
        auto w = std::make_unique<TMainForm>();
        w->InitializeMainWindow();
        w->show();
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
        return w;
    }

private Q_SLOTS:
    void init()
    {
        freshSettings();
        Options().Environ.AutoScrollDown = false;
    }

    void writersRemoveNul()
    {
        TextPane pane;
        AppendLine(pane, QString::fromUtf16(u"a\0b", 3));
        AppendToLastLine(pane, QString::fromUtf16(u"\0c", 2));
        AppendLine(pane, QStringLiteral("x"));
        ReplaceLastLine(pane, QString::fromUtf16(u"y\0z", 3));
        QCOMPARE(pane.lines(), (QStringList{"abc", "yz"}));
        pane.flush();
        QCOMPARE(pane.lines(), (QStringList{"abc", "yz"}));
        QCOMPARE(pane.toPlainText(), QStringLiteral("abc\nyz"));
        QCOMPARE(pane.text(), QStringLiteral("abc\r\nyz"));
    }

    void refusedInsertionsRecover_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("AppendLine") << "append" << QStringList{"one", "two"} << QStringList{"one", "two", "new"};
        QTest::newRow("AppendToLastLine") << "tolast" << QStringList{"one", "two"} << QStringList{"one", "twonew"};
        QTest::newRow("ReplaceLastLine") << "replace" << QStringList{"one", "two"} << QStringList{"one", "new"};
        QTest::newRow("AppendToLastLine empty") << "tolast" << QStringList{} << QStringList{"new"};
        QTest::newRow("ReplaceLastLine single") << "replace" << QStringList{"one"} << QStringList{"new"};
    }

    void refusedInsertionsRecover()
    {
        QFETCH(QString, writer);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        RefusingPane pane;
        for (const QString& l : before) AppendLine(pane, l);
        pane.flush();
        pane.refuse = 1;
        if (writer == QLatin1String("append"))
            AppendLine(pane, QStringLiteral("new"));
        else if (writer == QLatin1String("tolast"))
            AppendToLastLine(pane, QStringLiteral("new"));
        else
            ReplaceLastLine(pane, QStringLiteral("new"));
        pane.flush();
        QCOMPARE(pane.recoveries(), 1);
        QCOMPARE(pane.lines(), after);
        // The pane keeps working normally afterwards.
        AppendLine(pane, QStringLiteral("next"));
        pane.flush();
        QCOMPARE(pane.lines(), after + QStringList{"next"});
        QCOMPARE(pane.toPlainText(), (after + QStringList{"next"}).join(QLatin1Char('\n')));
    }

    void textLimitTakesRecoveryAndKeepsLines()
    {
        TextPane pane;
        pane.setTextLimit(20);
        AppendLine(pane, QStringLiteral("0123456789"));
        AppendLine(pane, QStringLiteral("abcdefghijklmnop"));
        pane.flush();
        QCOMPARE(pane.recoveries(), 1);
        QVERIFY(pane.document()->characterCount() <= 20);
        QCOMPARE(pane.line(0), QStringLiteral("0123456789"));
        QVERIFY(pane.line(1).startsWith(QStringLiteral("abc")));
    }

    void selectionOffsetsCountLineEndsTwice()
    {
        TextPane pane;
        for (const QString& l : {"alpha", "beta", "gamma"}) AppendLine(pane, l);
        const int at = pane.text().indexOf(QStringLiteral("gamma"));
        pane.select(at, 5);
        QCOMPARE(pane.selectionStart(), at);
        QCOMPARE(pane.selectionLength(), 5);
        QCOMPARE(pane.textCursor().selectedText(), QStringLiteral("gamma"));
        QCOMPARE(pane.caretLine(), 2);
    }

    void autoScrollOnlyWithoutFocus()
    {
        auto w = window();
        Options().Environ.AutoScrollDown = true;
        w->SelectToolPage(PingScanPageIndex);
        TextPane* pane = w->toolPage(PingScanPageIndex)->pane();
        for (int i = 0; i < 300; ++i) pane->pushLine(QStringLiteral("line %1").arg(i));
        pane->verticalScrollBar()->setValue(0);
        pane->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return pane->hasFocus(); }));
        AppendLine(*pane, QStringLiteral("while reading"));
        QCoreApplication::processEvents();
        QCOMPARE(pane->verticalScrollBar()->value(), 0);
        w->toolPage(PingScanPageIndex)->box1()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return !pane->hasFocus(); }));
        AppendLine(*pane, QStringLiteral("after"));
        QVERIFY(pane->scrollPending());
        QVERIFY(QTest::qWaitFor([&] { return !pane->scrollPending(); }));
        QCOMPARE(pane->verticalScrollBar()->value(), pane->verticalScrollBar()->maximum());
        QVERIFY(pane->verticalScrollBar()->maximum() > 0);
    }

    void copyAndSelectAllOnPane()
    {
        auto w = window();
        w->SelectToolPage(TracePageIndex);
        TextPane* pane = w->toolPage(TracePageIndex)->pane();
        AppendLine(*pane, QStringLiteral("1  10.0.0.1  1 ms"));
        AppendLine(*pane, QStringLiteral("2  10.0.1.1  2 ms"));
        pane->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return pane->hasFocus(); }));
        QGuiApplication::clipboard()->clear();
        w->Copy1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1  10.0.0.1  1 ms\n2  10.0.1.1  2 ms"));
        QCOMPARE(pane->selectionLength(), pane->text().size()); // left selected
        pane->select(3, 8);
        w->Copy1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.1"));
        // Select All takes in a line written a moment ago (still queued for insertion).
        AppendLine(*pane, QStringLiteral("3  10.0.2.1  3 ms"));
        w->Selectall1Click();
        QVERIFY(pane->textCursor().selectedText().endsWith(QStringLiteral("3 ms")));
        QCOMPARE(pane->selectionStart(), 0);
        QCOMPARE(pane->selectionLength(), pane->text().size());
        // The keyboard's Copy follows the same rule.
        pane->select(0, 0);
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(pane, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("1  10.0.0.1  1 ms\n2  10.0.1.1  2 ms\n3  10.0.2.1  3 ms"));
    }

    void copyCopyIPAndSelectAllOnList()
    {
        auto w = window();
        w->SelectToolPage(NBScanPageIndex);
        auto* list = qobject_cast<QTreeView*>(w->searchTarget(NBScanPageIndex));
        QVERIFY(list);
        fillList(list, {{"10.0.0.5", "FILESRV", "WORKGROUP"},
                        {"printer (10.0.0.7)", "PRN", ""},
                        {"laptop", "LAPTOP", "HOME"},
                        {"nas 10.0.0.9", "NAS", ""},
                        {"bad (10.0.0.300)", "X", ""}});
        list->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return list->hasFocus(); }));
        QGuiApplication::clipboard()->setText(QStringLiteral("stale"));
        w->Copy1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString()); // nothing selected
        w->Selectall1Click();
        QCOMPARE(list->selectionModel()->selectedRows().size(), 5);
        w->Copy1Click();
        QCOMPARE(QGuiApplication::clipboard()->text().split(QLatin1Char('\n')).first(),
                 QStringLiteral("10.0.0.5\tFILESRV\tWORKGROUP"));
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 4);
        w->CopyIP1Click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.5\n10.0.0.7\n10.0.0.9"));
    }

    void captionAddresses_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("address");
        QTest::newRow("address first") << "  192.168.5.4 host" << "192.168.5.4";
        QTest::newRow("name (address)") << "host (10.1.2.3)" << "10.1.2.3";
        QTest::newRow("name address") << "host 10.1.2.3" << "10.1.2.3";
        QTest::newRow("name only") << "host" << "";
        QTest::newRow("bad octet") << "host (10.1.2.256)" << "";
        QTest::newRow("third word ignored") << "a b 10.1.2.3" << "";
        QTest::newRow("empty") << "" << "";
    }

    void captionAddresses()
    {
        QFETCH(QString, caption);
        QFETCH(QString, address);
        QCOMPARE(resultlist::captionAddress(caption), address);
    }

    void searchWordsAndCase_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("line");
        QTest::newRow("plain finds hostname") << "host" << false << false << 0;
        QTest::newRow("whole word skips hostname") << "host" << true << false << 1;
        QTest::newRow("case skips lower") << "Host" << false << true << 2;
        QTest::newRow("whole word and case") << "HOST" << true << true << 3;
    }

    void searchWordsAndCase()
    {
        QFETCH(QString, needle);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(int, line);
        FakeAsker ask;
        auto w = window();
        w->SelectToolPage(LookUpPageIndex);
        TextPane* pane = w->toolPage(LookUpPageIndex)->pane();
        for (const QString& l : {"hostname.lab", "a host here", "the Host: x", "HOST end"}) AppendLine(*pane, l);
        ask.onExec = [&](QDialog& d) {
            auto* find = qobject_cast<TFindDialog*>(&d);
            if (!find) return int(QDialog::Rejected);
            find->findText()->setEditText(needle);
            find->wholeWordBox()->setChecked(wholeWord);
            find->matchCaseBox()->setChecked(matchCase);
            return int(QDialog::Accepted);
        };
        w->Find1Click();
        QVERIFY(ask.texts("error").isEmpty());
        const int start = pane->selectionStart();
        const QString hit = pane->text().mid(start, needle.size());
        QCOMPARE(matchCase ? hit : hit.toLower(), matchCase ? needle : needle.toLower());
        const int lineOfHit = pane->text().left(start).count(QStringLiteral("\r\n"));
        QCOMPARE(lineOfHit, line);
        QCOMPARE(pane->selectionLength(), needle.size());
        QCOMPARE(w->findDialog()->findText()->itemText(0), needle);
    }

    void findFollowsThePageWithoutTheMenu()
    {
        auto w = window();
        const auto actionNamed = [&](const QString& text) {
            for (QAction* a : w->findChildren<QAction*>())
                if (a->text() == text) return a;
            return static_cast<QAction*>(nullptr);
        };
        QAction* find = actionNamed(QStringLiteral("&Find.."));
        QAction* again = actionNamed(QStringLiteral("&Search again"));
        QVERIFY(find && again);
        w->SelectToolPage(TelnetPageIndex);
        QVERIFY(!find->isEnabled() && !again->isEnabled());
        w->SelectToolPage(TracePageIndex);
        QVERIFY(find->isEnabled() && again->isEnabled());
    }

    void searchAgainWrapsAfterAsking()
    {
        FakeAsker ask;
        auto w = window();
        w->SelectToolPage(WhoIsPageIndex);
        TextPane* pane = w->toolPage(WhoIsPageIndex)->pane();
        for (const QString& l : {"Server: a", "x", "Server: b"}) AppendLine(*pane, l);
        ask.onExec = [](QDialog& d) {
            if (auto* find = qobject_cast<TFindDialog*>(&d)) find->findText()->setEditText(QStringLiteral("server"));
            return int(QDialog::Accepted);
        };
        w->Find1Click();
        QCOMPARE(pane->selectionStart(), 0);
        w->Searchagain1Click();
        const int second = pane->text().lastIndexOf(QStringLiteral("Server"));
        QCOMPARE(pane->selectionStart(), second);
        ask.answers = {true};
        w->Searchagain1Click();
        QCOMPARE(ask.texts("confirm"), QStringList{"Could not find \"server\"\r\rStart search over?"});
        QCOMPARE(pane->selectionStart(), 0);
        // No: the selection stays; a new search that fails says so without asking.
        w->Searchagain1Click();
        ask.answers = {false};
        w->Searchagain1Click();
        QCOMPARE(pane->selectionStart(), second);
        ask.onExec = [](QDialog& d) {
            if (auto* find = qobject_cast<TFindDialog*>(&d)) find->findText()->setEditText(QStringLiteral("absent"));
            return int(QDialog::Accepted);
        };
        w->Find1Click();
        QCOMPARE(ask.texts("error"), QStringList{"Could not find \"absent\""});
        QCOMPARE(ask.texts("confirm").size(), 2);
    }

    void searchAgainInListStartsAtFirstRowWithoutSelection()
    {
        FakeAsker ask;
        auto w = window();
        w->SelectToolPage(SnmpScanPageIndex);
        auto* list = qobject_cast<QTreeView*>(w->searchTarget(SnmpScanPageIndex));
        fillList(list, {{"10.0.0.1", "router", "up"}, {"10.0.0.2", "switch", "up"}, {"10.0.0.3", "router", "down"}});
        ask.onExec = [](QDialog& d) {
            if (auto* find = qobject_cast<TFindDialog*>(&d)) find->findText()->setEditText(QStringLiteral("router"));
            return int(QDialog::Accepted);
        };
        w->Find1Click();
        QCOMPARE(list->currentIndex().row(), 0);
        w->Searchagain1Click();
        QCOMPARE(list->currentIndex().row(), 2);
        QVERIFY(list->hasFocus());
        list->clearSelection();
        w->Searchagain1Click();
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(ask.texts("confirm").isEmpty());
    }
};

NETVANE_UI_TEST_MAIN(PanesTest)
#include "panes_test.moc"
