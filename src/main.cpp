// netvane: the desktop program.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvell"));
    QApplication::setApplicationName(QStringLiteral("Netvane"));
    QApplication::setApplicationVersion(QStringLiteral(NETVANE_VERSION));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Netvane"));
    window.resize(800, 500);
    window.show();
    return app.exec();
}
