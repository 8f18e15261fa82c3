#pragma once
// The text of one server answer (Finger, WhoIs) as it arrives over a TCP
// connection: decoded as UTF-8 across reads, written into a pane with
// AppendReceivedText, and bounded in size. Also the record both tools emit for
// each answer.

#include "app/tool.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class OutputPane;

// Bounds of one answer.
struct AnswerLimits {
    static constexpr qint64 DefaultMaxBytes = 1024 * 1024;
    static constexpr int DefaultIdleMs = 30000;
    qint64 maxBytes = DefaultMaxBytes; // bytes kept; the connection is closed when more arrive
    int idleMs = DefaultIdleMs;        // connection closed after this long without data
};

// Writes received bytes into a pane as text. The answer starts on a line of its
// own after the pane's last line. A UTF-8 character split between two reads is
// decoded whole (its first bytes wait for the next read); a line break at the
// end of a read waits too, so that a CR LF split between reads makes one line
// break, and the break that ends the answer leaves no empty line behind (the
// closing empty line of the run follows the answer's last line).
class AnswerText {
public:
    AnswerText(OutputPane& pane, qint64 maxBytes);

    // Takes the bytes of one read. False once the cap is reached: the bytes
    // beyond it are dropped and the text kept so far is written out.
    bool feed(const QByteArray& bytes);
    // Writes what was held back (an incomplete character). Idempotent.
    void finish();

    qint64 bytes() const { return bytes_; }    // bytes taken (at most the cap)
    bool cut() const { return cut_; }          // more than the cap arrived
    // The decoded answer with line ends as LF.
    QString text() const;

private:
    void write(QString text);

    OutputPane& pane_;
    qint64 maxBytes_;
    qint64 bytes_ = 0;
    bool cut_ = false;
    bool finished_ = false;
    bool started_ = false; // the answer's first line exists
    QByteArray tail_;      // start of a character whose other bytes have not come yet
    QString heldBreak_;    // "\r\n", "\n" or "\r" that ended the last read
    QString text_;
};

// A server's text made safe to show: C0 controls other than TAB, LF and CR
// become their U+2400 symbols (ESC is "␛"), DEL "␡", C1 controls
// "M-^" + the letter, as cat -v writes them. Nothing a terminal or the pane
// would act on is left; the records keep the exact text.
QString VisibleControls(const QString& text);

// Length of the complete UTF-8 prefix of `bytes`: everything but an
// incomplete multi-byte sequence at the very end (invalid bytes count as complete).
qsizetype CompleteUtf8Length(const QByteArray& bytes);

// True when the text holds a CR or an LF (a second protocol line).
bool HasLineBreak(const QString& text);

// The record of one answer of the Finger and WhoIs tools.
struct AnswerRecord {
    QString server;   // host name as asked (or as typed)
    QString address;  // the address connected to
    int port = 0;
    QString query;    // the query text sent (without protocol prefixes and line end)
    int referral = 0; // WhoIs: 0 for the first server, n for the n-th referral followed
    qint64 bytes = 0; // bytes received (at most the cap)
    bool cut = false; // the answer was cut: byte cap or idle time-out
    QString error;    // why the answer ended early (socket error, Stop), else empty
    QString text;     // the answer, line ends as LF
    // Finger's table, or WhoIs's (with "referral" after "query").
    static const RecordSchema<AnswerRecord>& Schema(bool withReferral);
};

// The lines written when an answer is cut.
QString AnswerCapLine(qint64 maxBytes);
QString AnswerIdleLine(int idleMs);
