// Socket clients against peers started by the tests on the loopback interface.
#include "net/QxSock.h"
#include "net/WSockets.h"
#include "platform/deadlines.h"

#include "eventloop_support.h"
#include "loopback_port.h"
#include "qtprint.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <memory>

namespace {


// Records the events of a TCP client as a list of texts.
struct Recorder {
    QStringList events;
    QByteArray data;
    int maxChunk = 0;

    void attach(TAsyncTCPClient& c)
    {
        c.OnConnect = [this](TCustomWSocket*, int) { events << "connect"; };
        c.OnData = [this](TCustomWSocket* s, int) {
            const QByteArray chunk = s->ReceiveText();
            maxChunk = qMax(maxChunk, int(chunk.size()));
            data += chunk;
            if (events.isEmpty() || events.last() != "data") events << "data";
        };
        c.OnClose = [this](TCustomWSocket*, int) { events << "close"; };
        c.OnError = [this](TCustomWSocket*, int code, const QString& msg) {
            events << QStringLiteral("error %1 %2").arg(code).arg(msg);
        };
    }
};

class Loopback : public ::testing::Test {
protected:
    void SetUp() override { EnsureCoreApp(); }

    // A server that runs `onClient` for each accepted connection.
    quint16 listen(std::function<void(QTcpSocket*)> onClient)
    {
        server_ = std::make_unique<QTcpServer>();
        EXPECT_TRUE(server_->listen(QHostAddress::LocalHost, 0));
        QObject::connect(server_.get(), &QTcpServer::newConnection, [this, onClient] {
            while (QTcpSocket* s = server_->nextPendingConnection()) onClient(s);
        });
        return server_->serverPort();
    }

    std::unique_ptr<QTcpServer> server_;
};

TEST_F(Loopback, ClosedPortGivesExactlyOneRefusal)
{
    LoopbackPort closed; // bound, not listening: connects are refused
    TAsyncTCPClient client;
    Recorder rec;
    rec.attach(client);
    client.Host = "127.0.0.1";
    client.Port = closed.portText();
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(RunUntil([&] { return !rec.events.isEmpty(); }));
    RunFor(200);
    EXPECT_EQ(rec.events, QStringList{"error 10061 Connection refused"});
    EXPECT_EQ(client.LastError(), 10061);
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
    EXPECT_EQ(client.Socket(), -1);

    // Closed again, the client can try once more.
    rec.events.clear();
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(RunUntil([&] { return !rec.events.isEmpty(); }));
    EXPECT_EQ(rec.events, QStringList{"error 10061 Connection refused"});
}

TEST_F(Loopback, DataArrivesInChunksThenCloseAfterTheLastOne)
{
    QByteArray payload;
    for (int i = 0; i < 5000; ++i) payload += char('a' + i % 26);
    const quint16 port = listen([&](QTcpSocket* s) {
        s->write(payload);
        s->disconnectFromHost();
    });
    TAsyncTCPClient client;
    Recorder rec;
    rec.attach(client);
    client.Host = "localhost"; // through the name lookup
    client.Port = QString::number(port);
    ASSERT_TRUE(client.Connect());
    EXPECT_EQ(client.State(), TCustomWSocket::StateConnecting);
    EXPECT_FALSE(client.Connect()) << "a second Connect does nothing while one is under way";
    ASSERT_TRUE(RunUntil([&] { return rec.events.contains("close"); }));
    EXPECT_EQ(rec.events, (QStringList{"connect", "data", "close"}));
    EXPECT_EQ(rec.data, payload);
    EXPECT_LE(rec.maxChunk, 1024);
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
    EXPECT_EQ(client.Socket(), -1);
}

TEST_F(Loopback, EchoAndLargeSendsKeepEveryByte)
{
    QByteArray received;
    const quint16 port = listen([&](QTcpSocket* s) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received] {
            const QByteArray in = s->readAll();
            received += in;
            if (in.startsWith("hello")) s->write("echo: " + in);
        });
    });
    TAsyncTCPClient client;
    Recorder rec;
    rec.attach(client);
    client.OnConnect = [&](TCustomWSocket* s, int) {
        rec.events << "connect";
        s->SendText("hello\r\n");
    };
    client.Host = "127.0.0.1";
    client.Port = QString::number(port);
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(RunUntil([&] { return rec.data == "echo: hello\r\n"; }));

    // Far more than the socket buffers hold while the peer is not reading.
    QByteArray big(8 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7 + (i >> 12));
    received.clear();
    client.SendText(big.left(5 * 1024 * 1024));
    EXPECT_GT(client.PendingSendBytes(), 0);
    client.SendText(big.mid(5 * 1024 * 1024)); // queued behind the rest
    ASSERT_TRUE(RunUntil([&] { return received.size() >= big.size(); }, 20000));
    EXPECT_TRUE(received == big);
    EXPECT_EQ(client.PendingSendBytes(), 0);
    EXPECT_FALSE(rec.events.join(",").contains("error"));
    client.Close();
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
}

TEST_F(Loopback, UnreadDataIsNotAnnouncedAgain)
{
    const quint16 port = listen([](QTcpSocket* s) { s->write(QByteArray(3000, 'x')); });
    TAsyncTCPClient client;
    int dataEvents = 0;
    client.OnData = [&](TCustomWSocket*, int) { ++dataEvents; };
    client.Host = "127.0.0.1";
    client.Port = QString::number(port);
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(RunUntil([&] { return dataEvents > 0; }));
    RunFor(100);
    EXPECT_EQ(dataEvents, 1);
    // Reading re-arms the notice: the rest arrives as further events.
    int total = int(client.ReceiveText().size());
    client.OnData = [&](TCustomWSocket* s, int) {
        ++dataEvents;
        total += int(s->ReceiveText().size());
    };
    ASSERT_TRUE(RunUntil([&] { return total == 3000; }));
    EXPECT_EQ(dataEvents, 3);
}

TEST_F(Loopback, ManyClientsReusingDescriptorsKeepTheirOwnEvents)
{
    // As a port scanner does: 128 clients at once, each reused for the next port.
    LoopbackPort closed; // bound, not listening: connects are refused
    std::vector<QStringList> seen(128);
    std::vector<int> rounds(128, 0);
    int openPeers = 0;
    const quint16 open = listen([&](QTcpSocket* s) {
        ++openPeers;
        s->setParent(server_.get());
    });
    std::vector<std::unique_ptr<TAsyncTCPClient>> clients;
    for (int i = 0; i < 128; ++i) {
        auto c = std::make_unique<TAsyncTCPClient>();
        c->Host = "127.0.0.1";
        // Even clients alternate between a closed and an open port, odd ones stay closed.
        c->Port = closed.portText();
        c->OnError = [&, i](TCustomWSocket* s, int code, const QString&) {
            seen[i] << QString::number(code);
            if (++rounds[i] < 3) {
                auto* t = static_cast<TAsyncTCPClient*>(s);
                t->Port = i % 2 == 0 ? QString::number(open) : closed.portText();
                t->Connect();
            }
        };
        c->OnConnect = [&, i](TCustomWSocket* s, int) {
            seen[i] << "connect";
            auto* t = static_cast<TAsyncTCPClient*>(s);
            t->Close();
            if (++rounds[i] < 3) {
                t->Port = closed.portText();
                t->Connect();
            }
        };
        clients.push_back(std::move(c));
    }
    for (auto& c : clients) ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(RunUntil([&] {
        for (int r : rounds)
            if (r < 3) return false;
        return true;
    }, 20000));
    RunFor(200);
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const QStringList want = i % 2 == 0 ? QStringList{"10061", "connect", "10061"}
                                            : QStringList{"10061", "10061", "10061"};
        EXPECT_EQ(seen[i], want);
        EXPECT_EQ(clients[i]->State(), TCustomWSocket::StateClosed);
    }
    EXPECT_EQ(openPeers, 64);
}

TEST_F(Loopback, BadPortTextIsTheCallersError)
{
    TAsyncTCPClient client;
    Recorder rec;
    rec.attach(client);
    client.Host = "127.0.0.1";
    client.Port = "no-such-service";
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(client.LastErrorText(), "'no-such-service' is not a valid integer value");
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
    RunFor(50);
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(Loopback, SilentPeerTimesOut)
{
    // A listener with a full accept queue drops further SYNs: the connect hangs.
    LoopbackPort silent(0);
    std::vector<std::unique_ptr<TAsyncTCPClient>> fillers;
    for (int i = 0; i < 4; ++i) {
        auto c = std::make_unique<TAsyncTCPClient>();
        c->Host = "127.0.0.1";
        c->Port = silent.portText();
        c->Connect();
        fillers.push_back(std::move(c));
    }
    RunFor(300);
    platform::DeadlineQueue deadlines;
    TAsyncTCPClient client;
    Recorder rec;
    rec.attach(client);
    client.setDeadlineQueue(&deadlines);
    client.setConnectTimeout(700);
    client.Host = "127.0.0.1";
    client.Port = silent.portText();
    ASSERT_TRUE(client.Connect());
    EXPECT_EQ(deadlines.size(), 1);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(RunUntil([&] { return !rec.events.isEmpty(); }, 5000));
    if (rec.events.first() == "connect") {
        GTEST_SKIP() << "this kernel accepted beyond the listen backlog; no silent peer on loopback";
    }
    EXPECT_EQ(rec.events, QStringList{"error 10060 Connection timed out"});
    EXPECT_GE(t.elapsed(), 600);
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
    EXPECT_EQ(deadlines.size(), 0);
}

TEST_F(Loopback, DeletingTheClientInsideItsEventsIsSafe)
{
    const quint16 port = listen([](QTcpSocket* s) {
        s->write("bye");
        s->disconnectFromHost();
    });
    for (const char* when : {"connect", "data", "close"}) {
        SCOPED_TRACE(when);
        auto* client = new TAsyncTCPClient;
        bool gone = false;
        QObject::connect(client, &QObject::destroyed, [&] { gone = true; });
        auto maybeDelete = [&, when](const char* event, TCustomWSocket* s) {
            if (qstrcmp(event, when) == 0) delete s;
        };
        client->OnConnect = [=](TCustomWSocket* s, int) { maybeDelete("connect", s); };
        client->OnData = [=](TCustomWSocket* s, int) {
            s->ReceiveText();
            maybeDelete("data", s);
        };
        client->OnClose = [=](TCustomWSocket* s, int) { maybeDelete("close", s); };
        client->Host = "127.0.0.1";
        client->Port = QString::number(port);
        ASSERT_TRUE(client->Connect());
        ASSERT_TRUE(RunUntil([&] { return gone; }));
        RunFor(50);
    }
}

TEST_F(Loopback, TimeServerReplies)
{
    struct Case { const char* what; QList<QByteArray> parts; bool ok; const char* error; };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const quint32 secs = quint32(now + 2208988800LL);
    QByteArray four(4, '\0');
    qToBigEndian(secs, four.data());
    const Case cases[] = {
        {"four bytes", {four}, true, ""},
        {"two segments", {four.left(2), four.mid(2)}, true, ""},
        {"short", {four.left(2)}, false, "Time reply too short (2 bytes, 4 expected)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const quint16 port = listen([&](QTcpSocket* s) {
            s->write(c.parts.first());
            s->flush();
            if (c.parts.size() > 1)
                QTimer::singleShot(100, s, [s, rest = c.parts.mid(1)] {
                    for (const QByteArray& p : rest) s->write(p);
                    s->disconnectFromHost();
                });
            else
                s->disconnectFromHost();
        });
        TTimeSock time;
        EXPECT_EQ(time.Port, "37");
        int closes = 0;
        QStringList errors;
        time.OnClose = [&](TCustomWSocket*, int) { ++closes; };
        time.OnError = [&](TCustomWSocket*, int, const QString& m) { errors << m; };
        time.Host = "127.0.0.1";
        time.Port = QString::number(port);
        ASSERT_TRUE(time.Query());
        ASSERT_TRUE(RunUntil([&] { return closes > 0; }));
        RunFor(200);
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        EXPECT_EQ(time.State(), TCustomWSocket::StateClosed);
        EXPECT_EQ(time.Time().isValid(), c.ok);
        EXPECT_EQ(time.ReplyError(), QString::fromLatin1(c.error));
        if (c.ok) {
            EXPECT_EQ(time.Time().toSecsSinceEpoch(), now);
            EXPECT_EQ(time.Time().timeSpec(), Qt::UTC);
        }
    }
}

TEST_F(Loopback, SntpReplyInTwoDatagrams)
{
    QUdpSocket server;
    ASSERT_TRUE(server.bind(QHostAddress::LocalHost, 0));
    QByteArray request;
    QByteArray reply(48, '\0');
    reply[0] = 0x1C; // leap 0, version 3, mode 4
    reply[1] = 2;    // stratum
    const quint32 secs = 3988988864u; // 2026-05-28 20:41:04 UTC
    qToBigEndian(secs, reply.data() + 32); // received
    qToBigEndian(secs, reply.data() + 40); // and sent
    QObject::connect(&server, &QUdpSocket::readyRead, [&] {
        while (server.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 fromPort = 0;
            request.resize(int(server.pendingDatagramSize()));
            server.readDatagram(request.data(), request.size(), &from, &fromPort);
            memcpy(reply.data() + 24, request.constData() + 40, 8); // originate = the request's transmit
            server.writeDatagram(reply.left(24), from, fromPort);
            QTimer::singleShot(50, &server, [&, from, fromPort] { server.writeDatagram(reply.mid(24), from, fromPort); });
        }
    });
    TNTPClient ntp;
    EXPECT_EQ(ntp.Port, "123");
    int closes = 0;
    ntp.OnClose = [&](TCustomWSocket*, int) { ++closes; };
    ntp.Host = "127.0.0.1";
    ntp.Port = QString::number(server.localPort());
    ASSERT_TRUE(ntp.Query());
    ASSERT_TRUE(RunUntil([&] { return closes > 0; }));
    RunFor(100);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(request.size(), 48);
    EXPECT_EQ(quint8(request[0]), 0x1B);
    EXPECT_NE(request.mid(40, 8), QByteArray(8, '\0')); // our clock, for the server to echo
    EXPECT_EQ(ntp.Time(), QDateTime::fromSecsSinceEpoch(secs - 2208988800LL, Qt::UTC));
    EXPECT_EQ(ntp.State(), TCustomWSocket::StateClosed);
}

TEST_F(Loopback, SntpToAClosedPortReportsOneReset)
{
    QUdpSocket probe; // find a free port, then free it
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    TNTPClient ntp;
    QList<int> codes;
    ntp.OnError = [&](TCustomWSocket*, int code, const QString&) { codes << code; };
    ntp.Host = "127.0.0.1";
    ntp.Port = QString::number(port);
    ASSERT_TRUE(ntp.Query());
    ASSERT_TRUE(RunUntil([&] { return !codes.isEmpty(); }));
    RunFor(100);
    EXPECT_EQ(codes, QList<int>{10054});
    ntp.Close();
}

TEST_F(Loopback, FingerSendsTheQuery)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw);
        QByteArray query;
        const quint16 port = listen([&](QTcpSocket* s) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &query] {
                query += s->readAll();
                s->write("Login: nvlab\r\nName: Lab User\r\n");
                s->disconnectFromHost();
            });
        });
        TFingerSock finger;
        EXPECT_EQ(finger.Port, "79");
        Recorder rec;
        rec.attach(finger);
        finger.OnFingerConnect = [&](TCustomWSocket*) { rec.events << "finger-connect:" + query; };
        finger.User = "nvlab";
        finger.RawQuery = raw;
        finger.Host = "127.0.0.1";
        finger.Port = QString::number(port);
        ASSERT_TRUE(finger.Query());
        ASSERT_TRUE(RunUntil([&] { return rec.events.contains("close"); }));
        EXPECT_EQ(query, raw ? QByteArray("nvlab") : QByteArray("nvlab\r\n"));
        EXPECT_EQ(rec.events, (QStringList{"finger-connect:", "data", "close"}));
        EXPECT_EQ(rec.data, "Login: nvlab\r\nName: Lab User\r\n");
    }
}

} // namespace
