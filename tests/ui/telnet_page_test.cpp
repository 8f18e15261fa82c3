// The Telnet page: the terminal control replaying a recorded login session, the
// page against a telnet server on loopback (negotiation, simple window, keys,
// local echo), the Cols/Rows fields, the window layouts and the open-a-host call.

#include "uitestenv.h"

#include "app/inifile.h"
#include "clients/ui/EmulVT.h"
#include "clients/ui/telnetpage.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>

using namespace uitest;

namespace {

QByteArray recording(const char* name)
{
    QFile f(QStringLiteral(NETVANE_SOURCE_DIR "/tests/ui/data/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A telnet server on loopback: sends `greeting` when a client connects and keeps
// everything the client sends.
class PeerServer : public QObject {
public:
    explicit PeerServer(QByteArray greeting) : greeting_(std::move(greeting))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                socket = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received += s->readAll(); });
                s->write(greeting_);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void send(const QByteArray& bytes) { socket->write(bytes); }
    bool waitFor(const QByteArray& tail)
    {
        return QTest::qWaitFor([&] { return received.contains(tail); }, 5000);
    }
    QByteArray received;
    QPointer<QTcpSocket> socket;

private:
    QTcpServer server_;
    QByteArray greeting_;
};

QStringList paneLines(ToolPage* page)
{
    QStringList out;
    for (int i = 0; i < page->pane()->lineCount(); ++i) out << page->pane()->line(i);
    return out;
}

template <class T>
T* child(ToolPage* page, const char* name)
{
    return page->widget()->findChild<T*>(QLatin1String(name));
}

} // namespace

class TelnetPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    // A login to the lab's telnetd as the command line printed it (options
    // removed), fed in small pieces: prompt, colours, reverse video, the cursor.
    void terminalReplaysLogin()
    {
        const QByteArray session = recording("telnet_login.bin");
        QVERIFY(!session.isEmpty());
        TEmulVT t;
        t.setSize(80, 25);
        for (int i = 0; i < session.size(); i += 7) t.WriteBuffer(session.constData() + i, int(std::min<qsizetype>(7, session.size() - i)));

        // The session ends with a clear screen, "@" at row 12 column 30, the shell's prompt after it, and "exit".
        QCOMPARE(t.rowText(11), QString(29, QLatin1Char(' ')) + QStringLiteral("@$ exit"));
        QCOMPARE(t.cursorRow(), 12);
        QCOMPARE(t.cursorCol(), 0);
        for (int r = 0; r < 11; ++r) QCOMPARE(t.rowText(r), QString());

        // Before the clear: the login prompt, the command output and the coloured words, in the scroll-back.
        QStringList back;
        for (int r = -t.scrollbackLines(); r < 0; ++r) back << t.rowText(r);
        const QString all = back.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("srv login: nvlab")), qPrintable(all));
        QVERIFY(back.contains(QStringLiteral("hi-42")));
        const int colours = int(back.indexOf(QStringLiteral("RED REV green")));
        QVERIFY2(colours >= 0, qPrintable(all));
        const int row = colours - t.scrollbackLines();
        const TEmulVT::Cell red = t.cellAt(row, 0);
        QCOMPARE(red.text, QStringLiteral("R"));
        QVERIFY(red.bold);
        QVERIFY(red.fg.red() > 150 && red.fg.green() < 100 && red.fg.blue() < 100);
        const TEmulVT::Cell rev = t.cellAt(row, 4);
        QCOMPARE(rev.text, QStringLiteral("R"));
        QVERIFY(rev.reverse);
        QVERIFY(!rev.bold);
        const TEmulVT::Cell green = t.cellAt(row, 8);
        QCOMPARE(green.text, QStringLiteral("g"));
        QVERIFY(green.fg.green() > 150 && green.fg.red() < 100);
        const TEmulVT::Cell plain = t.cellAt(row, 3);
        QVERIFY(!plain.bold && !plain.reverse);
    }

    void terminalWriteModesAndSelection()
    {
        TEmulVT t;
        t.AutoLF = true;
        t.WriteStr("one\ntwo");
        QCOMPARE(t.rowText(0), QStringLiteral("one"));
        QCOMPARE(t.rowText(1), QStringLiteral("two"));
        t.Clear();
        t.AutoLF = false;
        t.AutoCR = true;
        t.WriteStr("ab\rc");
        QCOMPARE(t.rowText(0), QStringLiteral("ab"));
        QCOMPARE(t.rowText(1), QStringLiteral("c"));
        t.Clear();
        t.AutoCR = false;
        t.Xlat = true;
        t.WriteStr("\xc9\xcd\xbb \x82");
        QCOMPARE(t.rowText(0), QStringLiteral("╔═╗ é"));
        t.Xlat = false;
        t.Clear();
        t.WriteStr("first line\r\nsecond line");
        t.selectCells(0, 6, 1, 5);
        QCOMPARE(t.selectedText(), QStringLiteral("line\nsecond"));
        t.copySelection();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line\nsecond"));
        // Title and clipboard escapes change nothing and show nothing.
        const QString before = QApplication::clipboard()->text();
        t.Clear();
        t.WriteStr("\x1b]52;c;ZXZpbA==\x07\x1b]0;title\x07\x1bP+q\x1b\\ok");
        QCOMPARE(t.rowText(0), QStringLiteral("ok"));
        QCOMPARE(QApplication::clipboard()->text(), before);
        QVERIFY(t.windowTitle().isEmpty());
        // The scroll-back is bounded.
        t.Clear();
        for (int i = 0; i < TEmulVT::MaxScrollback + 100; ++i) t.WriteStr(QByteArray::number(i) + "\r\n");
        QCOMPARE(t.scrollbackLines(), TEmulVT::MaxScrollback);
        QCOMPARE(t.rowText(-1), QString::number(TEmulVT::MaxScrollback + 100 - 25));
    }

    // The page against a server: negotiation answers, the simple window's rules,
    // keys with and without "Arrow", local echo, Stop.
    void sessionOnThePage()
    {
        PeerServer peer(QByteArray("\xff\xfd\x18\xff\xfb\x01", 6) + "hello\r\nabc\td ^Xe\r\nx\xff\xffy");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TelnetPageIndex);
        QVERIFY(page->available());
        auto* term = child<TEmulVT>(page, "EmulVT1");
        QVERIFY(term);
        child<QCheckBox>(page, "LocalEchoBox")->setChecked(false);
        page->box1()->setEditText(QStringLiteral("127.0.0.1"));
        page->box2()->setEditText(QString::number(peer.port()));
        page->start();
        QVERIFY(peer.waitFor(QByteArray("\xff\xfb\x18\xff\xfd\x01", 6)));
        QVERIFY2(QTest::qWaitFor([&] { return paneLines(page).size() >= 5; }, 5000), qPrintable(paneLines(page).join('|')));
        // The data fill the empty line that follows "Connection established".
        QCOMPARE(paneLines(page), (QStringList{"connecting to 127.0.0.1 ...", "Connection established",
                                               "hello", "abc     d e", QStringLiteral("x\ufffdy")}));
        QCOMPARE(term->rowText(0), QStringLiteral("Connection established"));
        QCOMPARE(term->rowText(1), QStringLiteral("hello"));
        peer.send(QByteArray("\xff\xfa\x18\x01\xff\xf0", 6));
        QVERIFY(peer.waitFor(QByteArray("\xff\xfa\x18\x00VT100\xff\xf0", 11)));

        // Keys in the terminal: characters, Enter as CR LF, the up arrow in both modes.
        peer.received.clear();
        term->setFocus();
        QTest::keyClicks(term, "ls");
        QTest::keyClick(term, Qt::Key_Return);
        QTest::keyClick(term, Qt::Key_Up);
        child<QCheckBox>(page, "ArrowCheck1")->setChecked(true);
        QTest::keyClick(term, Qt::Key_Up);
        child<QComboBox>(page, "TelnetFKeys")->setCurrentIndex(1);
        QTest::keyClick(term, Qt::Key_F1);
        QVERIFY(peer.waitFor("\x1bOP"));
        QCOMPARE(peer.received, QByteArray("ls\r\n\x1b[A\x1bOA\x1bOP"));
        QCOMPARE(term->rowText(2), QStringLiteral("abc     d ^Xe"));
        QCOMPARE(term->rowText(3), QStringLiteral("x\ufffdy")); // one byte 255, shown as one cell; no local echo

        // Local echo: the character also goes to the terminal and the simple window.
        child<QCheckBox>(page, "LocalEchoBox")->setChecked(true);
        peer.received.clear();
        QTest::keyClicks(term, "q");
        QVERIFY(peer.waitFor("q"));
        QCOMPARE(term->rowText(3), QStringLiteral("x\ufffdyq"));
        QCOMPARE(paneLines(page).last(), QStringLiteral("x\ufffdyq"));

        // Typing in the simple window sends too.
        peer.received.clear();
        page->pane()->setFocus();
        QTest::keyClicks(page->pane(), "z");
        QTest::keyClick(page->pane(), Qt::Key_Return);
        QVERIFY(peer.waitFor("z\r\n"));

        page->stop();
        QVERIFY(waitIdle(page));
        QVERIFY(paneLines(page).contains(QStringLiteral("Session closed by user")));
        QVERIFY(QTest::qWaitFor([&] { return term->rowText(0) == QStringLiteral("Session closed by user"); }, 2000));
    }

    void serverCloses()
    {
        PeerServer peer("bye\r\n");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TelnetPageIndex);
        auto* term = child<TEmulVT>(page, "EmulVT1");
        page->box1()->setEditText(QStringLiteral("127.0.0.1"));
        page->box2()->setEditText(QString::number(peer.port()));
        page->start();
        QVERIFY(QTest::qWaitFor([&] { return peer.socket; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return paneLines(page).contains(QStringLiteral("bye")); }, 5000));
        peer.socket->disconnectFromHost();
        QVERIFY(waitIdle(page));
        QVERIFY(paneLines(page).contains(QStringLiteral("Session closed")));
        QVERIFY(QTest::qWaitFor([&] { return term->rowText(0) == QStringLiteral("Session closed"); }, 2000));
        QVERIFY(page->startButton()->isVisibleTo(page->widget()));
    }

    void geometryFields()
    {
        auto w = initialisedWindow();
        FakeAsker fake;
        ToolPage* page = w->toolPage(TelnetPageIndex);
        auto* term = child<TEmulVT>(page, "EmulVT1");
        auto* cols = child<QLineEdit>(page, "TelnetCols");
        auto* rows = child<QLineEdit>(page, "TelnetRows");
        const struct {
            QLineEdit* field;
            const char* typed;
            const char* message;
            const char* after;
            int cols, rows;
        } cases[] = {
            {cols, "100", nullptr, "100", 100, 25},
            {cols, "200", "Number of columns cannot exceed 132", "132", 100, 25},
            {cols, "9", "Number of columns cannot be less than 10", "10", 100, 25},
            {rows, "40", nullptr, "40", 100, 40},
            {rows, "51", "Number of rows cannot exceed 50", "50", 100, 40},
            {rows, "24", "Number of rows cannot be less than 25", "25", 100, 40},
        };
        for (const auto& c : cases) {
            fake.records.clear();
            c.field->setText(QString::fromLatin1(c.typed));
            Q_EMIT c.field->editingFinished();
            QCOMPARE(fake.texts("error"), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
            QCOMPARE(c.field->text(), QString::fromLatin1(c.after));
            QCOMPARE(term->cols(), c.cols);
            QCOMPARE(term->rows(), c.rows);
        }
    }

    void layouts()
    {
        auto w = initialisedWindow();
        w->show();
        w->SelectToolPage(TelnetPageIndex);
        ToolPage* page = w->toolPage(TelnetPageIndex);
        auto* term = child<TEmulVT>(page, "EmulVT1");
        auto* button = child<QToolButton>(page, "TelnetWindowsBtn");
        QMenu* menu = button->menu();
        QCOMPARE(button->text(), QStringLiteral("Both1")); // the default, 2
        const struct {
            int item;
            const char* caption;
            bool term, memo;
            int termHeight, memoHeight; // 0: free
        } rows[] = {
            {0, "Terminal", true, false, 0, 0},
            {1, "Simple", false, true, 0, 0},
            {2, "Both1", true, true, 0, 64},
            {3, "Both2", true, true, 64, 0},
        };
        for (const auto& r : rows) {
            menu->actions()[r.item]->trigger();
            QCOMPARE(button->text(), QString::fromLatin1(r.caption));
            for (int i = 0; i < 4; ++i) QCOMPARE(menu->actions()[i]->isChecked(), i == r.item);
            QCOMPARE(term->isVisibleTo(page->widget()), r.term);
            QCOMPARE(page->pane()->isVisibleTo(page->widget()), r.memo);
            if (r.termHeight) QCOMPARE(term->maximumHeight(), r.termHeight);
            if (r.memoHeight) QCOMPARE(page->pane()->maximumHeight(), r.memoHeight);
            QCOMPARE(IniFile(SettingsFilePath()).readInteger("Telnet", "Windows", -1), r.item);
        }
        // Layout 3: a click on the terminal makes it the main window; layout 2: a click on the simple window.
        QTest::mouseClick(term, Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("Both1"));
        QTest::mouseClick(page->pane()->viewport(), Qt::LeftButton);
        QCOMPARE(button->text(), QStringLiteral("Both2"));

        // Saved fields come back through the same handlers.
        ToolFieldMap fields = w->collectToolFields();
        QCOMPARE(fields.value("Telnet/Windows"), QStringLiteral("3"));
        fields["Telnet/Windows"] = "1";
        fields["Telnet/FKeys"] = "2";
        fields["Telnet/Cols"] = "90";
        w->applyToolFields(fields);
        QCOMPARE(button->text(), QStringLiteral("Simple"));
        QCOMPARE(child<QComboBox>(page, "TelnetFKeys")->currentIndex(), 2);
        QCOMPARE(term->FKeys, 3);
        QCOMPARE(term->cols(), 90);
    }

    void openHostFromAnotherPage()
    {
        PeerServer peer("hi\r\n");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TelnetPageIndex);
        page->box2()->setEditText(QString::number(peer.port()));
        QVERIFY(OpenHostInTelnet(*w, QStringLiteral("127.0.0.1")));
        QCOMPARE(w->ActivePageIndex(), int(TelnetPageIndex));
        QCOMPARE(page->box1()->currentText(), QStringLiteral("127.0.0.1"));
        QVERIFY(page->isRunning());
        QVERIFY(QTest::qWaitFor([&] { return paneLines(page).contains(QStringLiteral("hi")); }, 5000));
        // A running page is not started again: the host box changes, the session stays.
        QVERIFY(OpenHostInTelnet(*w, QStringLiteral("127.0.0.2")));
        QCOMPARE(page->box1()->currentText(), QStringLiteral("127.0.0.2"));
        QVERIFY(paneLines(page).contains(QStringLiteral("hi")));
        page->stop();
        QVERIFY(waitIdle(page));
    }
};

NETVANE_UI_TEST_MAIN(TelnetPageTest)
#include "telnet_page_test.moc"
