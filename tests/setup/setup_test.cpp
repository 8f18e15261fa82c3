// The setup program in a throwaway HOME: role by name, the folder box, "setup.ini",
// install, update and uninstall through its windows, and an uninstaller copy
// outside an installation.

#include "setup/setupcore.h"
#include "setup/ui/uninstal.h"
#include "setup/ui/win01.h"
#include "setup/ui/win03.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace {

QTemporaryDir& home()
{
    static QTemporaryDir dir;
    return dir;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& data, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(data);
    f.close();
    if (perms) f.setPermissions(perms);
}

// Every path under a folder (links not followed), relative, sorted.
QStringList tree(const QString& root)
{
    QStringList out;
    std::function<void(const QString&)> walk = [&](const QString& rel) {
        const QDir dir(root + QLatin1Char('/') + rel);
        for (const QFileInfo& fi :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString r = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
            out.append(r);
            if (fi.isDir() && !fi.isSymLink()) walk(r);
        }
    };
    walk(QString());
    out.sort();
    return out;
}

// Runs `act` once the widget shows (a modal dialog started by a click).
void whenShown(QWidget* w, std::function<void()> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, w, act] {
        if (!w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

setup::Environment userEnvironment(const QString& shared)
{
    const QString h = setup::WithSlash(home().path());
    setup::Environment env;
    env.admin = false;
    env.home = h;
    env.programFilesFolder = h + QStringLiteral(".local/opt/");
    env.userDesktopFolder = h + QStringLiteral("Desktop/");
    env.userProgramsFolder = h + QStringLiteral(".local/share/applications/");
    env.sharedProgramsFolder = setup::WithSlash(shared) + QStringLiteral("applications/");
    env.desktopFolder = env.userDesktopFolder;
    env.programsFolder = env.userProgramsFolder;
    env.dataFolder = h + QStringLiteral(".local/share/Netvane/");
    env.systemPrefixes = {setup::WithSlash(shared) + QStringLiteral("prefix/")};
    return env;
}

// A distribution folder: "setup.ini", the files it names, and the setup program.
struct Distribution {
    QString folder;
    QString self;
    explicit Distribution(const QString& root) : folder(setup::WithSlash(root)), self(folder + QStringLiteral("setup"))
    {
        put(folder + QStringLiteral("setup.ini"), "5 file lines\n"
                                                  "D DOC/English\n"
                                                  "1 netvane\n"
                                                  "  0 netvane.ini  \n"
                                                  "\n"
                                                  "1 DOC/English/mframe.htm\n"
                                                  "1 netvane.svg\n"
                                                  "X ignored.txt\n"
                                                  "0 HostName.lst\n");
        put(folder + QStringLiteral("netvane"), "#!/bin/sh\nexit 0\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        put(folder + QStringLiteral("netvane.ini"), "[Environ]\nPalette=2\n");
        put(folder + QStringLiteral("HostName.lst"), "10.0.0.1 router\n");
        put(folder + QStringLiteral("DOC/English/mframe.htm"), "<html>help 1</html>\n");
        put(folder + QStringLiteral("netvane.svg"), "<svg/>\n");
        put(folder + QStringLiteral("ignored.txt"), "not listed as a file\n");
        put(folder + QStringLiteral("setup"), "the setup program\n",
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

} // namespace

class SetupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roleByNameAndArguments_data();
    void roleByNameAndArguments();
    void destinationBox_data();
    void destinationBox();
    void setupIniProblems();
    void replacingNeverWritesThroughLinks();
    void installUpdateUninstall();
    void completeUninstallLeavesNothing();
    void renamedCopyDeletesNothing();
    void otherAccountsAskedAndCleaned();
    void completionDialogAsRoot();
    void capabilities();
    void shippedSetupIni();
};

void SetupTest::roleByNameAndArguments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("keepOpen");
    const int wait = int(setup::Role::Wait), inst = int(setup::Role::Setup), un = int(setup::Role::Uninstall);
    QTest::newRow("setup") << "setup" << QStringList{} << inst << false;
    QTest::newRow("SETUP2 any case") << "Setup2" << QStringList{} << inst << false;
    QTest::newRow("/t keeps open") << "setup" << QStringList{"/t"} << inst << true;
    QTest::newRow("/T is not /t") << "setup" << QStringList{"/T"} << inst << false;
    QTest::newRow("/t with more") << "setup" << QStringList{"/t", "x"} << inst << false;
    QTest::newRow("Wait") << "setup" << QStringList{"Wait"} << wait << false;
    QTest::newRow("wait is not Wait") << "setup" << QStringList{"wait"} << inst << false;
    QTest::newRow("Wait under any name") << "UnInstal" << QStringList{"Wait"} << wait << false;
    QTest::newRow("UnInstal") << "UnInstal" << QStringList{} << un << false;
    QTest::newRow("renamed") << "setup.old" << QStringList{} << un << false;
    QTest::newRow("setup3") << "setup3" << QStringList{} << un << false;
}

void SetupTest::roleByNameAndArguments()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(int, role);
    QFETCH(bool, keepOpen);
    QCOMPARE(int(setup::ChooseRole(args, name)), role);
    QCOMPARE(setup::KeepWindowOpen(args), keepOpen);
}

void SetupTest::destinationBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString h = setup::WithSlash(home().path());
    QTest::newRow("/opt gets the product folder") << "  /opt"
                                                  << "/opt/Netvane/";
    QTest::newRow("/usr/local/") << "/usr/local/"
                                 << "/usr/local/Netvane/";
    QTest::newRow("program-files folder") << h + ".local/opt" << h + ".local/opt/Netvane/";
    QTest::newRow("home shorthand") << "~/.local/opt/" << h + ".local/opt/Netvane/";
    QTest::newRow("other folder only gets a slash") << "/srv/tools"
                                                    << "/srv/tools/";
    QTest::newRow("letter case stays") << "/OPT"
                                       << "/OPT/";
    QTest::newRow("too short") << "/a" << h + ".local/opt/Netvane/";
    QTest::newRow("relative") << "sub/dir"
                              << "/work-current/sub/dir/";
    QTest::newRow("dots cleaned") << "/srv/a/../b/."
                                  << "/srv/b/";
}

void SetupTest::destinationBox()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const setup::Environment env = userEnvironment(home().path() + QStringLiteral("/shared"));
    QCOMPARE(setup::NormalizeDestination(text, env, QStringLiteral("/work-current")), expected);
    QCOMPARE(setup::ProposedFolder(QStringLiteral("/srv/nv/netvane"), env), QStringLiteral("/srv/nv/"));
    QCOMPARE(setup::ProposedFolder(QString(), env), env.programFilesFolder + QStringLiteral("Netvane/"));
}

void SetupTest::setupIniProblems()
{
    QTemporaryDir tmp;
    const QString dist = tmp.path() + QStringLiteral("/dist/");
    const QString dest = tmp.path() + QStringLiteral("/inst/Netvane/");
    put(dist + QStringLiteral("setup"), "self");
    put(dist + QStringLiteral("good"), "good");
    put(tmp.path() + QStringLiteral("/escaped"), "outside");
    // Names that would reach outside the installation are refused, each on its own line.
    put(dist + QStringLiteral("setup.ini"), "4\n"
                                            "1 good\n"
                                            "1 ../../escaped\n"
                                            "1 DOC/../../../escaped\n"
                                            "1 /etc/hostname\n"
                                            "D ../dir\n");
    setup::InstallRun run(setup::Mode::Install, dist, dest, dist + QStringLiteral("setup"));
    QVERIFY(run.begin());
    while (run.step()) {}
    QVERIFY(!run.finish());
    QCOMPARE(readAll(dest + QStringLiteral("good")), QByteArray("good"));
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/inst/escaped")));
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/inst/dir")));
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("etc")));
    const QStringList reduced = setup::ReducedLog(run.log());
    QCOMPARE(reduced, (QStringList{"copying file ../../escaped .. Error: refused name",
                                   "copying file DOC/../../../escaped .. Error: refused name",
                                   "copying file /etc/hostname .. Error: refused name",
                                   "Create sub-dir \"" + dest + "../dir\" .. Error: refused name"}));
    // Only what was copied is recorded for the uninstaller.
    setup::Manifest m;
    QVERIFY(setup::ReadManifest(dest, &m));
    QCOMPARE(m.files, (QStringList{"good", "UnInstal"}));
    QVERIFY(m.folders.isEmpty());
    // A failed run writes no LastRunPath.
    QCOMPARE(setup::ReadLastRunPath(), QString());

    // Missing file, and a first line without a number: nothing is copied.
    setup::InstallRun missing(setup::Mode::Install, tmp.path() + QStringLiteral("/none/"), dest, QString());
    QVERIFY(!missing.begin());
    QVERIFY(missing.errorText().contains(QStringLiteral("setup.ini")));
    put(dist + QStringLiteral("setup.ini"), "many\n1 good\n");
    setup::InstallRun bad(setup::Mode::Install, dist, tmp.path() + QStringLiteral("/other/"), QString());
    QVERIFY(!bad.begin());
    QVERIFY(bad.errorText().contains(QStringLiteral("not a number")));
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/other")));
}

void SetupTest::replacingNeverWritesThroughLinks()
{
    QTemporaryDir tmp;
    const QString t = tmp.path() + QLatin1Char('/');
    put(t + QStringLiteral("src"), "new program", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    put(t + QStringLiteral("precious"), "precious");
    QVERIFY(QFile::link(t + QStringLiteral("precious"), t + QStringLiteral("dst")));
    QString error;
    QVERIFY2(setup::CopyReplacing(t + QStringLiteral("src"), t + QStringLiteral("dst"), &error), qPrintable(error));
    QVERIFY(!QFileInfo(t + QStringLiteral("dst")).isSymLink());
    QCOMPARE(readAll(t + QStringLiteral("dst")), QByteArray("new program"));
    QVERIFY(QFileInfo(t + QStringLiteral("dst")).isExecutable());
    QCOMPARE(readAll(t + QStringLiteral("precious")), QByteArray("precious"));
    // No temporary file is left behind.
    QCOMPARE(QDir(t).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void SetupTest::installUpdateUninstall()
{
    QTemporaryDir tmp;
    Distribution dist(tmp.path() + QStringLiteral("/dist"));
    const setup::Environment env = userEnvironment(tmp.path() + QStringLiteral("/shared"));
    // A space in the folder exercises the Exec quoting of the desktop entries.
    const QString dest = tmp.path() + QStringLiteral("/inst dir/Netvane/");
    const QStringList payload = {"netvane", "netvane.ini", "DOC/English/mframe.htm", "netvane.svg", "HostName.lst"};

    TForm1 form(dist.folder, dist.self, env, true);
    form.show();
    form.DirectoryEdit1->setText(dest);
    QSignalSpy ended(&form, &TForm1::finished);
    bool boxesAtInstall[3] = {};
    whenShown(form.Form3, [&] {
        boxesAtInstall[0] = form.Form3->CheckBox1->isChecked();
        boxesAtInstall[1] = form.Form3->CheckBox2->isChecked();
        boxesAtInstall[2] = form.Form3->CheckBox3->isChecked();
        QVERIFY(!form.Form3->CapsBox->isVisible());
        form.Form3->CheckBox3->setChecked(false); // do not start the program here
        form.Form3->accept();
    });
    QTest::mouseClick(form.InstallBtn, Qt::LeftButton);
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.takeFirst().at(0).toBool(), true);
    QVERIFY(boxesAtInstall[0] && boxesAtInstall[1] && boxesAtInstall[2]);

    for (const QString& f : payload) QCOMPARE(readAll(dest + f), readAll(dist.folder + f));
    QVERIFY(QFileInfo(dest + QStringLiteral("netvane")).isExecutable());
    QCOMPARE(readAll(dest + QStringLiteral("UnInstal")), readAll(dist.self));
    QVERIFY(!QFileInfo::exists(dest + QStringLiteral("ignored.txt")));
    QCOMPARE(form.ProgressBar1->value(), 5);
    QCOMPARE(form.ProgressBar1->maximum(), 5);

    QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvell"),
                       QStringLiteral("Netvane"));
    QVERIFY(registry.fileName().startsWith(home().path()));
    registry.sync();
    QCOMPARE(registry.value(QStringLiteral("LastRunPath")).toString(), dest + QStringLiteral("netvane"));

    const QString desktop = env.userDesktopFolder + QStringLiteral("Netvane.desktop");
    const QString group = env.userProgramsFolder + QStringLiteral("Netvane/");
    const QStringList entries = {desktop, group + "Netvane.desktop", group + "Help.desktop",
                                 group + "UnInstall.desktop"};
    for (const QString& e : entries) QVERIFY2(QFileInfo::exists(e), qPrintable(e));
    const QString mainEntry = QString::fromUtf8(readAll(desktop));
    QVERIFY2(mainEntry.contains(QStringLiteral("\nExec=\"%1netvane\"\n").arg(dest)), qPrintable(mainEntry));
    QVERIFY(mainEntry.contains(QStringLiteral("\nPath=%1\n").arg(dest)));
    QVERIFY(mainEntry.contains(QStringLiteral("\nIcon=%1netvane.svg\n").arg(dest)));
    QVERIFY(QString::fromUtf8(readAll(group + "Help.desktop"))
                .contains(QStringLiteral("\nExec=xdg-open \"%1DOC/English/mframe.htm\"\n").arg(dest)));
    QVERIFY(QString::fromUtf8(readAll(group + "UnInstall.desktop"))
                .contains(QStringLiteral("\nExec=\"%1UnInstal\"\n").arg(dest)));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess p;
        p.start(validator, entries);
        QVERIFY(p.waitForFinished(30000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    }

    setup::Manifest m;
    QVERIFY(setup::ReadManifest(dest, &m));
    QStringList files = m.files, wanted = payload;
    files.sort();
    wanted.append(QStringLiteral("UnInstal"));
    wanted.sort();
    QCOMPARE(files, wanted);
    QCOMPARE(m.folders, (QStringList{"DOC", "DOC/English"}));
    QStringList recorded = m.entries, expectedEntries = entries;
    recorded.sort();
    expectedEntries.sort();
    QCOMPARE(recorded, expectedEntries);

    // Update keeps the user's settings and replaces the program's files.
    put(dest + QStringLiteral("netvane.ini"), "[Environ]\nPalette=0\n");
    put(dist.folder + QStringLiteral("DOC/English/mframe.htm"), "<html>help 2</html>\n");
    bool boxesAtUpdate[2] = {true, true};
    whenShown(form.Form3, [&] {
        boxesAtUpdate[0] = form.Form3->CheckBox1->isChecked();
        boxesAtUpdate[1] = form.Form3->CheckBox2->isChecked();
        form.Form3->CheckBox3->setChecked(false);
        form.Form3->accept();
    });
    QTest::mouseClick(form.UpGradeBtn, Qt::LeftButton);
    QVERIFY(ended.wait(10000));
    QVERIFY(!boxesAtUpdate[0] && !boxesAtUpdate[1]);
    QCOMPARE(readAll(dest + QStringLiteral("netvane.ini")), QByteArray("[Environ]\nPalette=0\n"));
    QCOMPARE(readAll(dest + QStringLiteral("DOC/English/mframe.htm")), QByteArray("<html>help 2</html>\n"));
    const QString log = form.Memo1->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("copying file netvane.ini .. Skip")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("copying file DOC/English/mframe.htm .. Ok")));
    QCOMPARE(form.ProgressBar1->value(), 5);
    setup::Manifest afterUpdate;
    QVERIFY(setup::ReadManifest(dest, &afterUpdate));
    QCOMPARE(afterUpdate.entries.size(), 4); // the entries made by the install stay recorded

    // Tamper with the installation: a user's file, a recorded file that became a
    // link, and a recorded folder that became a link. Removal follows no link.
    const QString outside = tmp.path() + QStringLiteral("/outside/");
    put(outside + QStringLiteral("precious.svg"), "precious");
    put(outside + QStringLiteral("English/mframe.htm"), "someone else's page");
    put(dest + QStringLiteral("DOC/mine.txt"), "user's notes");
    QVERIFY(QFile::remove(dest + QStringLiteral("netvane.svg")));
    QVERIFY(QFile::link(outside + QStringLiteral("precious.svg"), dest + QStringLiteral("netvane.svg")));
    QVERIFY(QDir(dest + QStringLiteral("DOC/English")).removeRecursively());
    QVERIFY(QFile::link(outside + QStringLiteral("English"), dest + QStringLiteral("DOC/English")));
    const QStringList outsideBefore = tree(outside);

    TUninstDlg un(dest, env);
    un.show();
    QTest::mouseClick(un.StartBtn, Qt::LeftButton);
    QCOMPARE(un.ItemResult[0]->text(), QStringLiteral("Ok"));
    QCOMPARE(un.ItemResult[1]->text(), QStringLiteral("Ok"));
    QCOMPARE(un.ItemResult[2]->text(), QStringLiteral("Ok"));
    QCOMPARE(un.ItemResult[3]->text(), QStringLiteral("Warning : Cannot delete some files"));
    QVERIFY(un.CloseBtn->isVisibleTo(&un));
    QVERIFY(!un.StartBtn->isVisibleTo(&un));
    QVERIFY(!un.everythingRemoved());
    for (const QString& e : entries) QVERIFY2(!QFileInfo::exists(e), qPrintable(e));
    QVERIFY(!QFileInfo::exists(group));
    // The links themselves are gone, their targets stay; what remains is the user's
    // file, its folder and the record (kept for another try).
    QCOMPARE(tree(dest), (QStringList{"DOC", "DOC/mine.txt", "UnInstal.manifest"}));
    QCOMPARE(tree(outside), outsideBefore);
    QCOMPARE(readAll(outside + QStringLiteral("precious.svg")), QByteArray("precious"));
    QCOMPARE(readAll(outside + QStringLiteral("English/mframe.htm")), QByteArray("someone else's page"));
    // The main program's LastRunPath stays, as does anything of the distribution.
    QCOMPARE(setup::ReadLastRunPath(), dest + QStringLiteral("netvane"));
    QVERIFY(QFileInfo::exists(dist.folder + QStringLiteral("netvane")));
}

void SetupTest::completeUninstallLeavesNothing()
{
    QTemporaryDir tmp;
    Distribution dist(tmp.path() + QStringLiteral("/dist"));
    setup::Environment env = userEnvironment(tmp.path() + QStringLiteral("/shared"));
    // Installed under a system prefix: the per-user data folder belongs to it.
    const QString dest = env.systemPrefixes.first() + QStringLiteral("Netvane/");
    setup::InstallRun run(setup::Mode::Install, dist.folder, dest, dist.self);
    QVERIFY(run.begin());
    while (run.step()) {}
    QVERIFY(run.finish());
    QVERIFY(setup::RecordEntries(dest, setup::CreateEntries(dest, env, {true, true})));
    put(env.dataFolder + QStringLiteral("NETVANE.INI"), "settings");
    put(env.dataFolder + QStringLiteral("profile2.ini"), "profile");
    put(env.dataFolder + QStringLiteral("HostName.lst"), "hosts");
    put(env.dataFolder + QStringLiteral("notes.txt"), "kept: not a program file");

    setup::UninstallRun un(dest, env);
    QVERIFY(un.hasManifest());
    QCOMPARE(un.programGroup(), QStringLiteral("Ok"));
    QCOMPARE(un.desktopIcon(), QStringLiteral("Ok"));
    QCOMPARE(un.uninstallRecord(), QStringLiteral("Ok"));
    QCOMPARE(un.files(), QStringLiteral("Ok"));
    QVERIFY(un.everythingRemoved());
    // The installation folder is gone, uninstaller and record included.
    QVERIFY(!QFileInfo::exists(dest));
    QCOMPARE(tree(env.dataFolder), QStringList{"notes.txt"});
    // A second run finds nothing to do and removes nothing.
    setup::UninstallRun again(dest, env);
    QVERIFY(!again.hasManifest());
    QCOMPARE(again.programGroup(), QStringLiteral("not found"));
    QCOMPARE(again.desktopIcon(), QStringLiteral("not found"));
}

void SetupTest::renamedCopyDeletesNothing()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/papers/");
    for (const char* f : {"DOC/English/index.htm", "DOC/English/Examples/a.htm", "DOC/Images/a.gif", "DOC/x.jpg",
                          "DOC/styles/s.css", "netvane.ini", "NETVANE", "hmonitor.lst", "Samples/sendmail.ini"})
        put(folder + QString::fromLatin1(f), "user's file");
    put(folder + QStringLiteral("setup.old"), "a copy of the setup program");
    setup::Environment env = userEnvironment(tmp.path() + QStringLiteral("/shared"));
    env.systemPrefixes = {tmp.path() + QLatin1Char('/')}; // even where the data folder would be cleaned
    put(env.dataFolder + QStringLiteral("netvane.ini"), "settings");
    put(env.userDesktopFolder + QStringLiteral("Netvane.desktop"), "[Desktop Entry]\n");
    put(env.userProgramsFolder + QStringLiteral("Netvane/Netvane.desktop"), "[Desktop Entry]\n");
    const QStringList before = tree(folder), dataBefore = tree(env.dataFolder), homeBefore = tree(home().path());

    QCOMPARE(setup::ChooseRole({}, QStringLiteral("setup.old")), setup::Role::Uninstall);
    TUninstDlg un(folder, env);
    un.show();
    QTest::mouseClick(un.StartBtn, Qt::LeftButton);
    QCOMPARE(tree(folder), before);
    QCOMPARE(tree(env.dataFolder), dataBefore);
    QCOMPARE(tree(home().path()), homeBefore);
    QCOMPARE(un.ItemResult[0]->text(), QStringLiteral("not found"));
    QCOMPARE(un.ItemResult[1]->text(), QStringLiteral("not found"));
    QVERIFY(un.ItemResult[2]->text().startsWith(QStringLiteral("Error")));
    QVERIFY(un.ItemResult[3]->text().startsWith(QStringLiteral("Warning")));
    QVERIFY(!un.everythingRemoved());
}

void SetupTest::completionDialogAsRoot()
{
    QTemporaryDir tmp;
    setup::Environment env = userEnvironment(tmp.path());
    env.admin = true;
    env.invokingUser = QStringLiteral("alice");
    env.programsFolder = env.sharedProgramsFolder;
    const QString dest = tmp.path() + QStringLiteral("/opt/Netvane/");
    QVERIFY(setup::ForceFolder(dest));
    QVERIFY(setup::WriteManifest(dest, {}));
    TForm3 dlg;
    bool runChecked = true, capsVisible = false, capsChecked = true;
    QString note;
    whenShown(&dlg, [&] {
        runChecked = dlg.CheckBox3->isChecked();
        capsVisible = dlg.CapsBox->isVisible();
        capsChecked = dlg.CapsBox->isChecked();
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->isVisible()) note += l->text() + QLatin1Char('\n');
        dlg.accept();
    });
    dlg.Execute(setup::Mode::Install, dest, env);
    QVERIFY(!runChecked);
    QVERIFY(capsVisible);
    QVERIFY(!capsChecked);
    QVERIFY2(note.contains(QStringLiteral("as alice")), qPrintable(note));
    QVERIFY(note.contains(QStringLiteral("cap_net_raw")) && note.contains(QStringLiteral("cap_net_bind_service")));
    // The group goes to the shared menu folder and is recorded for the uninstaller.
    QVERIFY(QFileInfo::exists(env.sharedProgramsFolder + QStringLiteral("Netvane/Netvane.desktop")));
    QVERIFY(!QFileInfo::exists(env.userProgramsFolder + QStringLiteral("Netvane/UnInstall.desktop")));
    setup::Manifest m;
    QVERIFY(setup::ReadManifest(dest, &m));
    QVERIFY(m.entries.contains(env.sharedProgramsFolder + QStringLiteral("Netvane/UnInstall.desktop")));
}

void SetupTest::capabilities()
{
    if (::geteuid() != 0) QSKIP("granting file capabilities needs root");
    const QString getcap = QStandardPaths::findExecutable(QStringLiteral("getcap"), {"/usr/sbin", "/sbin"});
    if (getcap.isEmpty()) QSKIP("getcap not found (libcap2-bin)");
    QTemporaryDir tmp;
    const QString bin = tmp.path() + QStringLiteral("/netvane");
    put(bin, "#!/bin/sh\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString error = setup::GrantCapabilities(bin);
    if (error.contains(QStringLiteral("not supported"))) QSKIP("this file system keeps no capabilities");
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QProcess p;
    p.start(getcap, {bin});
    QVERIFY(p.waitForFinished(10000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("cap_net_bind_service,cap_net_raw=ep")), qPrintable(out));
    QVERIFY(!setup::GrantCapabilities(tmp.path() + QStringLiteral("/missing")).isEmpty());
}

void SetupTest::shippedSetupIni()
{
    // The shipped list names exactly the shipped data files and the programs, with the right count.
    const QString data = QStringLiteral(NETVANE_SOURCE_DIR "/data/");
    const setup::SetupIni ini = setup::ReadSetupIni(data + QStringLiteral("setup.ini"));
    QVERIFY2(ini.error.isEmpty(), qPrintable(ini.error));
    QStringList listed;
    int fileLines = 0;
    for (const setup::IniLine& l : ini.lines) {
        QVERIFY2(setup::SafeRelativeName(l.name), qPrintable(l.name));
        if (l.kind == QLatin1Char('0') || l.kind == QLatin1Char('1')) {
            ++fileLines;
            listed.append(l.name);
        }
    }
    QCOMPARE(ini.fileLines, fileLines);
    QStringList shipped = tree(data);
    shipped.removeIf([&](const QString& f) {
        return QFileInfo(data + f).isDir() || f == QStringLiteral("CMakeLists.txt") || f == QStringLiteral("setup.ini");
    });
    shipped << QStringLiteral("netvane") << QStringLiteral("netvane-cli");
    shipped.sort();
    listed.sort();
    QCOMPARE(listed, shipped);
}

// Root uninstalling a system install: other accounts' data folders are listed, cleaned only
// on Yes, and an account whose path leads through a link is neither listed nor touched.
void SetupTest::otherAccountsAskedAndCleaned()
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/home/");
    const QString suffix = QStringLiteral("/.local/share/Netvane/");
    put(root + QStringLiteral("alice") + suffix + QStringLiteral("NETVANE.INI"), "settings");
    put(root + QStringLiteral("alice") + suffix + QStringLiteral("hmonitor.lst"), "hosts");
    put(root + QStringLiteral("alice") + suffix + QStringLiteral("notes.txt"), "hers");
    put(root + QStringLiteral("alice") + suffix + QStringLiteral("profile2.ini"), "her profile");
    put(root + QStringLiteral("carol/.local/share/other.txt"), "no program data");
    // mallory's .local points at a folder of someone else's that holds the program's files.
    const QString victim = tmp.path() + QStringLiteral("/victim/");
    put(victim + QStringLiteral("share/Netvane/netvane.ini"), "not mallory's");
    put(victim + QStringLiteral("share/Netvane/whois.lst"), "not mallory's");
    QDir().mkpath(root + QStringLiteral("mallory"));
    QVERIFY(QFile::link(victim, root + QStringLiteral("mallory/.local")));
    QVERIFY(QFile::link(root + QStringLiteral("alice"), root + QStringLiteral("alias")));
    const QStringList victimBefore = tree(victim);

    QCOMPARE(setup::OtherAccountsWithData(root), QStringList{QStringLiteral("alice")});
    QCOMPARE(setup::OtherAccountsQuestion({QStringLiteral("alice"), QStringLiteral("bob")}),
             QStringLiteral("The following user accounts store some Netvane config files:\n  alice\n  bob\n"
                            "Would you like to remove all config files?"));
    QVERIFY(setup::OtherAccountsWithData(QString()).isEmpty());

    for (const bool yes : {false, true}) {
        QTemporaryDir t2;
        Distribution dist(t2.path() + QStringLiteral("/dist"));
        setup::Environment env = userEnvironment(t2.path() + QStringLiteral("/shared"));
        env.admin = true;
        env.profilesRoot = root;
        const QString dest = env.systemPrefixes.first() + QStringLiteral("Netvane/");
        setup::InstallRun run(setup::Mode::Install, dist.folder, dest, dist.self);
        QVERIFY(run.begin());
        while (run.step()) {}
        QVERIFY(run.finish());
        QStringList asked;
        setup::UninstallRun un(dest, env);
        un.askOtherAccounts = [&](const QString& q) {
            asked.append(q);
            return yes;
        };
        QCOMPARE(un.files(), QStringLiteral("Ok"));
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(QStringLiteral("\n  alice\n")));
        const QStringList alice = tree(root + QStringLiteral("alice") + suffix);
        if (yes)
            QCOMPARE(alice, (QStringList{"notes.txt", "profile2.ini"}));
        else
            QCOMPARE(alice, (QStringList{"NETVANE.INI", "hmonitor.lst", "notes.txt", "profile2.ini"}));
        QCOMPARE(tree(victim), victimBefore);
    }
    // With nothing but the program's files left, the account's folder goes too.
    put(root + QStringLiteral("dave") + suffix + QStringLiteral("netvane.ini"), "settings");
    QVERIFY(setup::CleanAccountData(root, QStringLiteral("dave")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("dave") + suffix));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("dave/.local/share")));
    QVERIFY(setup::CleanAccountData(root, QStringLiteral("mallory")));
    QVERIFY(setup::CleanAccountData(root, QStringLiteral("..")));
    QCOMPARE(tree(victim), victimBefore);
}

int main(int argc, char** argv)
{
    // A private HOME and XDG folders before Qt reads any of them.
    const QString h = home().path();
    qputenv("HOME", h.toUtf8());
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR"}) qunsetenv(var);
    qputenv("XDG_RUNTIME_DIR", (h + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(h + QStringLiteral("/run"));
    QFile::setPermissions(h + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QApplication app(argc, argv);
    SetupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "setup_test.moc"

