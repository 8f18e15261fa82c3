// The setup program: installs, updates and, named otherwise, uninstalls Netvane.

#include "setup/setupcore.h"
#include "setup/ui/uninstal.h"
#include "setup/ui/win01.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    // The executable's own file (a copy under another name takes the uninstall role).
    const QFileInfo self(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    const setup::Role role = setup::ChooseRole(args, self.fileName());
    if (role == setup::Role::Wait) {
        QThread::msleep(10);
        return 0;
    }
    QApplication app(argc, argv);
    const setup::Environment env = setup::CurrentEnvironment();
    const QString folder = setup::WithSlash(self.absolutePath());
    if (role == setup::Role::Setup) {
        TForm1 form(folder, self.absoluteFilePath(), env, setup::KeepWindowOpen(args));
        form.show();
        return app.exec();
    }
    TUninstDlg dlg(folder, env);
    dlg.show();
    return app.exec();
}
