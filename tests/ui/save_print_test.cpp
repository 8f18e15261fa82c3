// Save All through the "Save to file" dialog, Save as Text / HTML / CSV of a
// page, failed saves, and printing a pane and a list to PDF (read back with
// pdftotext).

#include "uitestenv.h"

#include "app/inifile.h"
#include "shell/saveprint.h"
#include "uikit/textpane.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeView>

#include <csignal>
#include <sys/resource.h>

using namespace uitest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

void fillPane(TMainForm& w, int page, const QStringList& lines)
{
    TextPane* pane = w.toolPage(page)->pane();
    pane->clear();
    for (const QString& l : lines) AppendLine(*pane, l);
    pane->flush();
}

QStandardItemModel* fillList(QTreeView* view, const QStringList& headings, const QList<QStringList>& rows)
{
    auto* model = new QStandardItemModel(0, int(headings.size()), view);
    model->setHorizontalHeaderLabels(headings);
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& cell : row) items << new QStandardItem(cell);
        model->appendRow(items);
    }
    view->setModel(model);
    return model;
}

// The "Save to file" dialog as the user fills it: folder, mode, then Save.
std::function<int(QDialog&)> saveAllAnswer(const QString& folder, int mode)
{
    return [=](QDialog& dialog) {
        auto& win = static_cast<TSaveWin&>(dialog);
        win.setFolder(folder);
        win.setSaveMode(mode);
        return int(QDialog::Accepted);
    };
}

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A tool that writes one pane line and one record per start.
class RecordingTool : public Tool {
public:
    RecordingTool(OutputPane& pane, QObject* parent) : Tool(parent), pane_(pane) {}
    void stop() override {}
    bool isRunning() const override { return false; }
    QStringList recordFields() const override { return {QStringLiteral("host"), QStringLiteral("note")}; }
    void run(const QString& host, const QString& note)
    {
        AppendLine(pane_, host);
        ResultRecord r;
        r.kind = QStringLiteral("test");
        r.add(QStringLiteral("host"), host).add(QStringLiteral("note"), note);
        Q_EMIT record(r);
        finishLater(ToolOutcome::Completed);
    }

private:
    OutputPane& pane_;
};

class RecordingBinding : public ToolBinding {
public:
    explicit RecordingBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new RecordingTool(*page->pane(), this);
        bindTool(tool_);
    }
    bool start() override
    {
        tool_->run(page()->box1()->currentText(), QStringLiteral("say \"<hi>\""));
        return true;
    }
    RecordingTool* tool_;
};

} // namespace

class SavePrintTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> window()
    {
        unbindAllPages();
        auto w = std::make_unique<TMainForm>();
        w->InitializeMainWindow();
        return w;
    }

    ToolBindingFactory portScanBinding_;   // the Port Scanner page's own, before tests unbind the pages

private Q_SLOTS:
    void initTestCase() { portScanBinding_ = toolBindingFactory(PortScanPageIndex); }
    void init() { freshSettings(); }

    void saveAllOverwritesThenAppends()
    {
        auto w = window();
        FakeAsker ask;
        QTemporaryDir dir;
        // Ticked by default: Name Scanner, Port Scanner, Trace. Tick NB Scanner too.
        saveWin(*w).setChecked(NBScanPageIndex, true);
        fillPane(*w, PortScanPageIndex, {QStringLiteral("Address : 127.0.0.1"), QStringLiteral("Port  22 ... Ok !")});
        fillPane(*w, TracePageIndex, {QStringLiteral("1  127.0.0.1  0 ms")});
        fillPane(*w, FingerPageIndex, {QStringLiteral("not ticked")});
        fillList(w->toolPage(NBScanPageIndex)->list(),
                 {"Host", "Status", "Resource", "Type", "Provider", "Comment", "Local Name", "dwUsage"},
                 {{"127.0.0.1", "Ok", "\\\\LAB\\public"}});
        const QDir d(dir.path());
        writeFile(d.filePath(QStringLiteral("Scanner.Log")), "old name scan\r\n");

        ask.onExec = saveAllAnswer(dir.path(), 0);
        SaveToFile1Click(*w);
        QVERIFY(ask.texts("error").isEmpty());
        QCOMPARE(readAll(d.filePath(QStringLiteral("ScanPort.Log"))), QByteArray("Address : 127.0.0.1\r\nPort  22 ... Ok !\r\n"));
        QCOMPARE(readAll(d.filePath(QStringLiteral("Trace.Log"))), QByteArray("1  127.0.0.1  0 ms\r\n"));
        QCOMPARE(readAll(d.filePath(QStringLiteral("Scanner.Log"))), QByteArray()); // empty pane: emptied
        QVERIFY(!QFile::exists(d.filePath(QStringLiteral("Finger.Log"))));
        const QByteArray nb = readAll(d.filePath(QStringLiteral("NBScan.Log")));
        QVERIFY(nb.startsWith("Host                      Status"));
        QVERIFY(nb.contains("127.0.0.1                 Ok              \\\\LAB\\public"));

        // The settings keep the folder and mode.
        IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readString(QStringLiteral("SaveDlg"), QStringLiteral("BaseDir")), dir.path());
        QCOMPARE(ini.readInteger(QStringLiteral("SaveDlg"), QStringLiteral("NBScanCheck"), 0), 1);

        ask.onExec = saveAllAnswer(dir.path(), 1);
        writeFile(d.filePath(QStringLiteral("Scanner.Log")), "kept\r\n");
        SaveToFile1Click(*w);
        QVERIFY(ask.texts("error").isEmpty());
        QCOMPARE(readAll(d.filePath(QStringLiteral("Trace.Log"))),
                 QByteArray("1  127.0.0.1  0 ms\r\n\r\n\r\n1  127.0.0.1  0 ms\r\n"));
        QCOMPARE(readAll(d.filePath(QStringLiteral("Scanner.Log"))), QByteArray("kept\r\n")); // empty pane: untouched
        // The list's table is appended with nothing before it.
        QCOMPARE(readAll(d.filePath(QStringLiteral("NBScan.Log"))), nb + nb);

        // Cancel drops the dialog's edits.
        ask.onExec = [](QDialog& dialog) {
            static_cast<TSaveWin&>(dialog).setFolder(QStringLiteral("elsewhere"));
            return int(QDialog::Rejected);
        };
        SaveToFile1Click(*w);
        QCOMPARE(saveWin(*w).folder(), dir.path());
    }

    // Root writes anywhere, so the failures are made otherwise: a folder that is
    // a regular file, and a file size limit that stops the write half-way.
    void failedSaveKeepsTheOldFileAndSaysWhy()
    {
        auto w = window();
        FakeAsker ask;
        QTemporaryDir dir;
        const QDir d(dir.path());
        fillPane(*w, TracePageIndex, {QStringLiteral("hop")});

        const QString notAFolder = d.filePath(QStringLiteral("plain-file"));
        writeFile(notAFolder, "x");
        ask.onExec = saveAllAnswer(notAFolder, 0);
        SaveToFile1Click(*w);
        QCOMPARE(ask.texts("error").size(), 1);
        QVERIFY(ask.texts("error").at(0).contains(QStringLiteral("plain-file")));
        QCOMPARE(readAll(notAFolder), QByteArray("x"));

        ask.records.clear();
        writeFile(d.filePath(QStringLiteral("Trace.Log")), "old trace\r\n");
        fillPane(*w, TracePageIndex, QStringList(4000, QString(80, QLatin1Char('t'))));
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        ask.onExec = saveAllAnswer(dir.path(), 0);
        SaveToFile1Click(*w);
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(ask.texts("error").size(), 1);
        QVERIFY2(ask.texts("error").at(0).contains(QStringLiteral("Trace.Log")), qPrintable(ask.texts("error").at(0)));
        QCOMPARE(readAll(d.filePath(QStringLiteral("Trace.Log"))), QByteArray("old trace\r\n"));
    }

    void saveAsTextKeepsTheNameAndSavesCsv()
    {
        auto w = window();
        FakeAsker ask;
        QTemporaryDir dir;
        w->SelectToolPage(NBScanPageIndex);
        // A list without a bound tool saves its columns.
        fillList(w->toolPage(NBScanPageIndex)->list(), {"Host", "Status", "Comment"},
                 {{"127.0.0.1", "Ok", "a, \"quoted\" comment"}});
        const QString csv = QDir(dir.path()).filePath(QStringLiteral("shares.csv"));
        ask.onExec = [&](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(csv);
            return int(QDialog::Accepted);
        };
        Saveas1Click(*w);
        QVERIFY(ask.texts("error").isEmpty());
        QCOMPARE(readAll(csv), QByteArray("Host,Status,Comment\r\n127.0.0.1,Ok,\"a, \"\"quoted\"\" comment\"\r\n"));
        QCOMPARE(saveWin(*w).fileName(NBScanPageIndex), QStringLiteral("shares.csv"));
        QCOMPARE(IniFile(SettingsFilePath()).readString(QStringLiteral("SaveDlg"), QStringLiteral("NBScanFile")),
                 QStringLiteral("shares.csv"));

        // Save as HTML then offers the name with ".HTM"; the report escapes the list's texts.
        QString offered;
        const QString htm = QDir(dir.path()).filePath(QStringLiteral("shares.htm"));
        w->toolPage(NBScanPageIndex)->list()->model()->setData(
            w->toolPage(NBScanPageIndex)->list()->model()->index(0, 0), QStringLiteral("<script>x</script>"));
        ask.onExec = [&](QDialog& dialog) {
            auto& fd = static_cast<QFileDialog&>(dialog);
            offered = QFileInfo(fd.selectedFiles().value(0)).fileName();
            fd.selectFile(htm);
            return int(QDialog::Accepted);
        };
        SaveasHTML1Click(*w);
        QCOMPARE(offered, QStringLiteral("shares.HTM"));
        const QByteArray html = readAll(htm);
        QVERIFY(html.contains("&lt;script&gt;x&lt;/script&gt;"));
        QVERIFY(!html.contains("<script>"));

        // An empty list saves no HTML.
        ask.records.clear();
        fillList(w->toolPage(NBScanPageIndex)->list(), {"Host"}, {});
        SaveasHTML1Click(*w);
        QCOMPARE(ask.texts("information"), QStringList{QStringLiteral("No available information to save")});
        QVERIFY(!ask.texts("exec").contains(QStringLiteral("SaveDialog2")));
    }

    // A pane page saves its tool's records as netvane-cli --format writes them,
    // those of every run its pane still shows.
    void paneRecordsSaveAsCsvAndJson()
    {
        unbindAllPages();
        RegisterToolBinding(FingerPageIndex, [](ToolPage* p) -> ToolBinding* { return new RecordingBinding(p); });
        auto w = std::make_unique<TMainForm>();
        w->InitializeMainWindow();
        unbindAllPages();
        FakeAsker ask;
        QTemporaryDir dir;
        w->SelectToolPage(FingerPageIndex);
        ToolPage* tp = w->toolPage(FingerPageIndex);
        for (const char* host : {"alpha", "beta,gamma"}) {
            tp->box1()->setEditText(QLatin1String(host));
            tp->start();
            QVERIFY(waitIdle(tp));
        }
        struct {
            const char* file;
            QByteArray expected;
        } cases[] = {
            {"finger.csv", "host,note\nalpha,\"say \"\"<hi>\"\"\"\n\"beta,gamma\",\"say \"\"<hi>\"\"\"\n"},
            {"finger.json", "[\n{\"host\":\"alpha\",\"note\":\"say \\\"<hi>\\\"\"},\n"
                            "{\"host\":\"beta,gamma\",\"note\":\"say \\\"<hi>\\\"\"}\n]\n"},
            {"finger.log", "alpha\r\n\r\nbeta,gamma\r\n\r\n"},
        };
        for (const auto& c : cases) {
            const QString path = QDir(dir.path()).filePath(QLatin1String(c.file));
            ask.onExec = [&](QDialog& dialog) {
                static_cast<QFileDialog&>(dialog).selectFile(path);
                return int(QDialog::Accepted);
            };
            Saveas1Click(*w);
            QCOMPARE(readAll(path), c.expected);
        }
        // Cancel writes nothing and keeps the stored name.
        ask.onExec = [&](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(QDir(dir.path()).filePath(QStringLiteral("no.log")));
            return int(QDialog::Rejected);
        };
        Saveas1Click(*w);
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("no.log"))));
        QCOMPARE(saveWin(*w).fileName(FingerPageIndex), QStringLiteral("finger.log"));
        // Clear empties the records with the pane.
        w->toolPage(FingerPageIndex)->clearResults();
        QVERIFY(tp->records().isEmpty());
    }

    // The Port Scanner's HTML, CSV and JSON are written from its records: after
    // a real scan, breaking every line of the pane changes none of them.
    void portReportsComeFromRecordsNotThePane()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket* s = server.nextPendingConnection()) s->write("220 <b>mail</b>\r\n  second line\r\n");
        });
        const QByteArray port = QByteArray::number(server.serverPort());
        Options().ScanPorts.PingBeforeScan = false;
        Options().ScanPorts.LookUpBeforeScanPorts = false;
        Options().ScanPorts.ShowHostMessages = true;
        Options().ScanPorts.MessageTimeWait = 1;
        Options().Services.UsePortsList = 1;
        Options().Services.PortsList = QString::fromLatin1(port + ", " + port);
        unbindAllPages();
        RegisterToolBinding(PortScanPageIndex, portScanBinding_);
        auto w = initialisedWindow();
        unbindAllPages();
        FakeAsker ask;
        QTemporaryDir dir;
        w->SelectToolPage(PortScanPageIndex);
        ToolPage* tp = w->toolPage(PortScanPageIndex);
        tp->box1()->setEditText(QStringLiteral("127.0.0.1"));
        tp->box2()->setEditText(QString());
        tp->start();
        QVERIFY(waitIdle(tp));
        QString path;
        ask.onExec = [&](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
        // The files, without the report's "Generated on" time.
        auto save = [&](const char* name, void (*command)(Workbench&)) {
            path = QDir(dir.path()).filePath(QLatin1String(name));
            command(*w);
            QByteArray data = readAll(path);
            const qsizetype at = data.indexOf("Generated on ");
            if (at >= 0) data.remove(at, data.indexOf("</font>", at) - at);
            return data;
        };
        const QByteArray html = save("a.htm", SaveasHTML1Click);
        const QByteArray csv = save("a.csv", Saveas1Click);
        const QByteArray json = save("a.json", Saveas1Click);
        QVERIFY2(html.contains("Address : 127.0.0.1"), html.constData());
        QVERIFY2(html.contains(">" + port + "</font>"), html.constData());
        QVERIFY2(html.contains("<pre>\r\n  220 &lt;b&gt;mail&lt;/b&gt;\r\n    second line\r\n"), html.constData());
        QVERIFY(html.contains("2 (of 2) open port(s) detected"));
        QVERIFY(html.contains("<br>Done<br>"));
        QCOMPARE(csv.count("127.0.0.1," + port + ",open,"), 2);
        QVERIFY(json.startsWith("[\n{\"host\":\"127.0.0.1\",\"port\":" + port));

        // Every pane line loses the marks a reader of the text would look for.
        TextPane* pane = tp->pane();
        const QStringList lines = pane->lines();
        QVERIFY(lines.join('|').contains(QStringLiteral("Port %1 ... Ok !").arg(server.serverPort())));
        pane->clear();
        for (QString line : lines)
            AppendLine(*pane, QStringLiteral("# ") + line.replace(QStringLiteral("Port"), QStringLiteral("P0rt"))
                                                         .replace(QStringLiteral("..."), QStringLiteral(",,,"))
                                                         .replace(QStringLiteral("Address"), QStringLiteral("Addr")));
        pane->flush();
        QCOMPARE(save("b.htm", SaveasHTML1Click), html);
        QCOMPARE(save("b.csv", Saveas1Click), csv);
        QCOMPARE(save("b.json", Saveas1Click), json);
        // Keep found writes the pane again from the records: the broken lines go.
        QVERIFY(tp->keepButton());
        tp->keepButton()->click();
        pane->flush();
        const QStringList kept = pane->lines();
        QVERIFY2(kept.contains(QStringLiteral("Address : 127.0.0.1")), qPrintable(kept.join('|')));
        QCOMPARE(kept.filter(QStringLiteral("Port %1 ... Ok !").arg(server.serverPort())).size(), 2);
        QVERIFY(!kept.join('|').contains(QStringLiteral("# ")));
        QVERIFY(!kept.contains(QStringLiteral("Done")));
        QCOMPARE(save("k.csv", Saveas1Click), csv);
        // Clear empties the records with the pane: the report has no host left.
        tp->clearResults();
        QVERIFY(!save("c.htm", SaveasHTML1Click).contains("127.0.0.1"));
    }

    // Save as HTML of the pane pages: the report even of an empty pane, HTTP's
    // received body unchanged.
    void saveAsHtmlOfPanePages()
    {
        auto w = window();
        FakeAsker ask;
        QTemporaryDir dir;
        QString offered;
        QString path;
        ask.onExec = [&](QDialog& dialog) {
            auto& fd = static_cast<QFileDialog&>(dialog);
            offered = QFileInfo(fd.selectedFiles().value(0)).fileName();
            fd.selectFile(path);
            return int(QDialog::Accepted);
        };
        struct {
            int page;
            QStringList lines;
            const char* offered;
            QByteArray expect;
        } cases[] = {
            {PortScanPageIndex, {"Address : 127.0.0.1", "Done"}, "ScanPort.HTM", "<title>Port Scanner Report</title>"},
            {UdpScanPageIndex, {}, "UDPScan.HTM", "<title>UDP Scanner Report</title>"},
            {InfoPageIndex, {"--- CPU ---", "Model: <x>"}, "Info.HTM", "&lt;x&gt;"},
        };
        for (const auto& c : cases) {
            w->SelectToolPage(c.page);
            fillPane(*w, c.page, c.lines);
            path = QDir(dir.path()).filePath(QStringLiteral("page%1.htm").arg(c.page));
            SaveasHTML1Click(*w);
            QCOMPARE(offered, QLatin1String(c.offered));
            const QByteArray html = readAll(path);
            QVERIFY2(html.contains(c.expect), html.constData());
            QVERIFY(html.endsWith("</body></html>\r\n"));
        }

        const PageSaver before = pageSaver(HttpPageIndex);
        RegisterPageSaver(HttpPageIndex, PageSaver{.htmlBytes = [](ToolPage*) { return QByteArray("<p>body</p>"); }});
        w->SelectToolPage(HttpPageIndex);
        path = QDir(dir.path()).filePath(QStringLiteral("http.htm"));
        SaveasHTML1Click(*w);
        RegisterPageSaver(HttpPageIndex, before);
        QCOMPARE(offered, QStringLiteral("HTTP.HTM"));
        QCOMPARE(readAll(path), QByteArray("<p>body</p>\r\n"));
    }

    void fileMenuFollowsThePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("saveText");
        QTest::addColumn<bool>("saveHtml");
        QTest::addColumn<bool>("print");
        QTest::newRow("Port Scanner") << int(PortScanPageIndex) << true << true << true;
        QTest::newRow("Trace") << int(TracePageIndex) << true << false << true;
        QTest::newRow("IP Monitor") << int(IPMonitorPageIndex) << false << false << false;
        QTest::newRow("Host Monitor") << int(HostMonPageIndex) << false << true << true;
        QTest::newRow("Telnet") << int(TelnetPageIndex) << true << false << false;
    }
    void fileMenuFollowsThePage()
    {
        QFETCH(int, page);
        QFETCH(bool, saveText);
        QFETCH(bool, saveHtml);
        QFETCH(bool, print);
        auto w = window();
        w->SelectToolPage(page);
        Q_EMIT w->fileMenu()->aboutToShow();
        auto action = [&](const char* name) { return w->findChild<QAction*>(QLatin1String(name)); };
        QCOMPARE(action("Saveas1")->isEnabled(), saveText);
        QCOMPARE(action("SaveasHTML1")->isEnabled(), saveHtml);
        QCOMPARE(action("Print1")->isEnabled(), print);
    }

    void printPaneAndListToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing (poppler-utils)");
        auto w = window();
        FakeAsker ask;
        QTemporaryDir dir;
        QString pdf;
        bool selectionOffered = false;
        bool selectionPreselected = false;
        ask.onExec = [&](QDialog& dialog) {
            auto& pd = static_cast<QPrintDialog&>(dialog);
            selectionOffered = pd.testOption(QAbstractPrintDialog::PrintSelection);
            selectionPreselected = pd.printRange() == QAbstractPrintDialog::Selection;
            pd.printer()->setOutputFormat(QPrinter::PdfFormat);
            pd.printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        };

        // A pane: every line comes back.
        w->SelectToolPage(TracePageIndex);
        fillPane(*w, TracePageIndex, {QStringLiteral("Tracing route to lab-host"), QStringLiteral(" 1   0 ms  127.0.0.1"),
                                      QStringLiteral("Trace complete")});
        pdf = QDir(dir.path()).filePath(QStringLiteral("pane.pdf"));
        Print1Click(*w);
        QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Tracing route to lab-host")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Trace complete")));
        QVERIFY(!selectionOffered);

        // A long list: the heading on top of every page.
        w->SelectToolPage(SnmpScanPageIndex);
        QList<QStringList> rows;
        for (int i = 0; i < 150; ++i) rows << QStringList{QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("public")};
        QTreeView* list = w->toolPage(SnmpScanPageIndex)->list();
        fillList(list, {"Address", "Community"}, rows);
        pdf = QDir(dir.path()).filePath(QStringLiteral("list.pdf"));
        Print1Click(*w);
        text = pdfText(pdf);
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(text.left(400)));
        for (const QString& page : pages) {
            if (page.trimmed().isEmpty()) continue;
            QVERIFY(page.trimmed().startsWith(QStringLiteral("Address")));
        }
        QVERIFY(text.contains(QStringLiteral("10.0.0.0")));
        QVERIFY(text.contains(QStringLiteral("10.0.0.149")));

        // Two selected rows: only they are printed, the selection preselected.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        list->selectionModel()->select(list->model()->index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        pdf = QDir(dir.path()).filePath(QStringLiteral("selection.pdf"));
        Print1Click(*w);
        QVERIFY(selectionOffered && selectionPreselected);
        text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("10.0.0.3")));
        QVERIFY(text.contains(QStringLiteral("10.0.0.7")));
        QVERIFY(!text.contains(QStringLiteral("10.0.0.4")));

        // One selected row: offered, not preselected.
        list->clearSelection();
        list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Print1Click(*w);
        QVERIFY(selectionOffered && !selectionPreselected);

        // Nothing to print.
        ask.records.clear();
        fillList(list, {"Address"}, {});
        Print1Click(*w);
        QCOMPARE(ask.texts("information"), QStringList{QStringLiteral("Nothing to print")});
    }
};

NETVANE_UI_TEST_MAIN(SavePrintTest)
#include "save_print_test.moc"
