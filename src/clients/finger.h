#pragma once
// The Finger tool (RFC 1288): asks a host's Finger service about one user
// ("user@host") or about all users ("host", "@host") and writes the answer
// into its pane. One query at a time on a TFingerSock.

#include "clients/answerclient.h"

#include <QString>

struct FingerRequest {
    QString text;                        // "[user@]host" as typed
    QString port = QStringLiteral("79"); // service port (tests use others)
    AnswerLimits limits;
};

// The parts of a query text: the host is what follows the first "@" (the whole
// text without one), cut to 100 characters; the user what precedes it. The host
// may carry a port ("host:7979", "[::1]:7979") and may be an IPv6 address
// ("alice@::1"); a host text that is none of these gives `error`.
struct FingerTarget {
    QString user;
    QString host;
    QString port;  // from the text; empty when none was given
    QString error;
};
FingerTarget SplitFingerQuery(const QString& text);

class FingerTool : public AnswerClientTool<FingerRequest> {
    Q_OBJECT
public:
    static constexpr int MaxHostLength = 100;

    explicit FingerTool(OutputPane& pane, QObject* parent = nullptr);

    // Starts the query. False (with an error line) when the text holds a line
    // break, or when a query is running. The closing empty line is the caller's.
    bool start(const FingerRequest& request) override;

private:
    void resolved(quint64 generation, const QString& ip);
    QString connectedLine() const override;
    void onClose() override;
    void describe(AnswerRecord& r) const override;

    FingerTarget target_;
    QString typed_;
};
