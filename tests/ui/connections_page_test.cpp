// The Connections page: its list fills from the socket table when the page is
// shown, and the timer's refresh updates rows in place (no reset, selection kept).

#include "uitestenv.h"

#include "shell/mainwin.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTreeView>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace uitest;

class ConnectionsPageTest : public QObject {
    Q_OBJECT

private:
    static int findRow(QAbstractItemModel* m, const QString& port, const QString& owner)
    {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == QLatin1String("TCP") && m->index(r, 3).data().toString() == port
                && m->index(r, 8).data().toString() == QLatin1String("LISTENING") && m->index(r, 9).data().toString() == owner)
                return r;
        return -1;
    }

private Q_SLOTS:
    void init() { freshSettings(); }

    void listRefreshesInPlace()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        QCOMPARE(::listen(fd, 1), 0);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        const QString port = QString::number(ntohs(a.sin_port));
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        const QString owner = QString::fromLocal8Bit(comm.readAll()).trimmed() + QLatin1Char(':') + QString::number(::getpid());

        Options().ConnList.RefrehTime = 200;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(ConnectionsPageIndex);
        QVERIFY(page->available());
        QTreeView* view = page->list();
        QAbstractItemModel* model = view->model();
        QVERIFY(model);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Local Address"));
        QCOMPARE(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Process:ID"));
        w->SelectToolPage(ConnectionsPageIndex);
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, port, owner) >= 0, 10000);
        QCOMPARE(model->index(findRow(model, port, owner), 2).data().toString(), QStringLiteral("127.0.0.1"));

        // Select the row; later refreshes keep it selected and never reset the list.
        const int row = findRow(model, port, owner);
        view->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
        // A new listener appears at the next refresh.
        const int fd2 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in b = a;
        b.sin_port = 0;
        QCOMPARE(::bind(fd2, reinterpret_cast<sockaddr*>(&b), sizeof b), 0);
        QCOMPARE(::listen(fd2, 1), 0);
        len = sizeof b;
        ::getsockname(fd2, reinterpret_cast<sockaddr*>(&b), &len);
        const QString port2 = QString::number(ntohs(b.sin_port));
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, port2, owner) >= 0, 10000);
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() + inserts.count() > 0);
        const int now = findRow(model, port, owner);
        QVERIFY(now >= 0);
        // The selection stays on the same row position (rows are reused in place).
        QVERIFY(view->selectionModel()->isRowSelected(row, {}));
        ::close(fd2);
        ::close(fd);
    }

    // OK on the options dialog with another address family takes a new snapshot of that family.
    void optionsOkAppliesTheFamily()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        QCOMPARE(::listen(fd, 1), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        const QString port = QString::number(ntohs(a.sin_port));
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        const QString owner = QString::fromLocal8Bit(comm.readAll()).trimmed() + QLatin1Char(':') + QString::number(::getpid());

        Options().ConnList.RefrehTime = 600000; // no timer refresh during the test
        Options().ConnList.ConnIPVer = 0;
        auto w = initialisedWindow();
        QAbstractItemModel* model = w->toolPage(ConnectionsPageIndex)->list()->model();
        w->SelectToolPage(ConnectionsPageIndex);
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, port, owner) >= 0, 10000);
        Options().ConnList.ConnIPVer = 1;
        w->optionsAccepted();
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, port, owner) < 0, 10000);
        Options().ConnList.ConnIPVer = 2;
        w->optionsAccepted();
        QTRY_VERIFY_WITH_TIMEOUT(findRow(model, port, owner) >= 0, 10000);
        ::close(fd);
    }
};

NETVANE_UI_TEST_MAIN(ConnectionsPageTest)
#include "connections_page_test.moc"
