// Each tool's page and netvane-cli print the same lines for the same run: the
// page is driven in an offscreen window, the CLI with the same settings file,
// both against lab hosts. Round-trip times are compared as "T".

#include "../../ui/uitestenv.h"

#include "net/icmp.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>

using namespace uitest;

namespace {

QStringList untimed(QStringList lines)
{
    static const QRegularExpression time(QStringLiteral("Time : [0-9]+ *"));
    for (QString& line : lines) line.replace(time, QStringLiteral("Time : T"));
    return lines;
}

QStringList cliLines(const QStringList& args)
{
    QProcess cli;
    const QString bin = qEnvironmentVariable("NETVANE_BIN", QCoreApplication::applicationDirPath());
    cli.start(bin + QStringLiteral("/netvane-cli"), QStringList{QStringLiteral("--ini"), SettingsFilePath()} + args);
    if (!cli.waitForFinished(120000)) return {QStringLiteral("netvane-cli did not end")};
    QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    return untimed(out.split(QLatin1Char('\n')));
}

} // namespace

class PaneCliTest : public QObject {
    Q_OBJECT

    // Runs the page with its boxes set, returns its pane's lines.
    QStringList pageLines(int index, const QString& from, const QString& to = QString(), bool portList = false)
    {
        auto w = initialisedWindow();
        if (portList) runShellHook(ShellHook::InitPortDialog, *w);
        ToolPage* page = w->toolPage(index);
        if (!page->available()) return {QStringLiteral("page not available")};
        page->box1()->setEditText(from);
        if (page->box2()) page->box2()->setEditText(to);
        page->start();
        if (!waitIdle(page, 120000)) return {QStringLiteral("page did not end")};
        return untimed(page->pane()->lines());
    }

private Q_SLOTS:
    void init()
    {
        freshSettings();
        if (qEnvironmentVariableIsEmpty("NETVANE_LAB")) QSKIP("runs in the lab (ctest -L lab)");
    }

    void nameScanner()
    {
        QCOMPARE(pageLines(NameScanPageIndex, QStringLiteral("10.201.4.18"), QStringLiteral("10.201.4.26")),
                 cliLines({QStringLiteral("namescan"), QStringLiteral("10.201.4.18"), QStringLiteral("10.201.4.26")}));
    }

    void pingScanner()
    {
        if (LoadEchoService() == PingModeNone) QSKIP("no ICMP");
        Options().PingTrace.Packets = 2;
        Options().PingTrace.Timeout = 1000;
        SaveGlobalSettings();
        QCOMPARE(pageLines(PingScanPageIndex, QStringLiteral("10.201.4.58"), QStringLiteral("10.201.4.63")),
                 cliLines({QStringLiteral("pingscan"), QStringLiteral("10.201.4.58"), QStringLiteral("10.201.4.63")}));
    }

    void portScanner()
    {
        // The port list the window loads at start-up, from the data folder.
        QFile::copy(QStringLiteral(NETVANE_SOURCE_DIR "/data/services.lst"), DataFolder() + QStringLiteral("services.lst"));
        Options().Services.UsePortsList = 1;
        Options().Services.PortsList = QStringLiteral("20-26, 80, 139");
        Options().Services.ShowPortName = 1;
        SaveGlobalSettings();
        QCOMPARE(pageLines(PortScanPageIndex, QStringLiteral("10.201.3.10"), QStringLiteral("10.201.3.11"), true),
                 cliLines({QStringLiteral("portscan"), QStringLiteral("10.201.3.10"), QStringLiteral("10.201.3.11")}));
    }

    void trace()
    {
        if (LoadEchoService() == PingModeNone) QSKIP("no ICMP");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TracePageIndex);
        page->widget()->findChild<QCheckBox*>(QStringLiteral("UseDNSChk"))->setChecked(true);
        page->box1()->setEditText(QStringLiteral("srv.nvlab.test"));
        page->start();
        QVERIFY(waitIdle(page, 60000));
        QCOMPARE(untimed(page->pane()->lines()),
                 cliLines({QStringLiteral("trace"), QStringLiteral("--dns"), QStringLiteral("srv.nvlab.test")}));
    }

    void finger()
    {
        QCOMPARE(pageLines(FingerPageIndex, QStringLiteral("nosuchuser@10.201.3.10")),
                 cliLines({QStringLiteral("finger"), QStringLiteral("nosuchuser@10.201.3.10")}));
    }

    void whois()
    {
        // Detected through the lab's DNS directory, with the registrar's referral.
        Options().WhoIs.DirectoryZone = QStringLiteral("whois-servers.nvlab.test");
        SaveGlobalSettings();
        const QStringList page = pageLines(WhoIsPageIndex, QStringLiteral("widgets.test"));
        QVERIFY2(page.contains(QStringLiteral("Registrant Name: Walt Widget")), qPrintable(page.join('\n')));
        QCOMPARE(page, cliLines({QStringLiteral("whois"), QStringLiteral("widgets.test")}));
    }
};

NETVANE_UI_TEST_MAIN(PaneCliTest)
#include "pane_cli_test.moc"
