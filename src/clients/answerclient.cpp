#include "clients/answerclient.h"

AnswerLookup DefaultAnswerLookup()
{
    return [](const QString& host, StopFlag* stop, QObject* context, std::function<void(const QString&)> done) {
        LookupIP(host, stop, context, std::move(done));
    };
}

QString AnswerConnectErrorLine(const TFingerSock& sock)
{
    return QStringLiteral("Error: ")
           + (sock.LastErrorText().isEmpty() ? QStringLiteral("Cannot connect") : sock.LastErrorText());
}

void DrainAnswer(TFingerSock& sock, AnswerText* answer)
{
    // The socket delivered its data before the close: whatever still waits is read now.
    for (QByteArray more = sock.ReceiveText(); !more.isEmpty() && answer; more = sock.ReceiveText())
        if (!answer->feed(more)) break;
}
