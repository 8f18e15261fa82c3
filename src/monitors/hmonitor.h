#pragma once
// The Host Monitor's host list: one THMTestRec per host, the list with its ids,
// the result bookkeeping and the host list file "hmonitor.lst".

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// Status codes; each is also the row's image index.
enum HMStatus : quint8 {
    HMAlive = 0,      // an echo was answered
    HMNoAnswer = 1,   // every attempt timed out or failed
    HMUnknown = 2,    // never tested
    HMUnknownHost = 3,// resolving the host failed
    HMChecking = 4,   // a test is running
    HMSearchDns = 5,  // reserved in-progress status
};

QString HMStatusText(int status);
int HMStatusSortWeight(int status);
inline bool HMInProgress(int status) { return status == HMChecking || status == HMSearchDns; }
inline bool HMIsDown(int status) { return status == HMNoAnswer || status == HMUnknownHost; }

struct THMTestRec {
    qint32 Id = 0;              // unique within the list
    QString Host;               // name or address, optionally + "::ipv4" / "::ipv6"
    QString Comment;
    qint32 Interval = 300;      // seconds between tests
    qint32 Timeout = 5;         // seconds per echo
    qint32 Retries = 3;         // echo attempts per test
    bool RefreshRequested = false;
    quint8 Status = HMUnknown;
    quint8 PrevStatus = HMUnknown;
    qint32 Reply = -1;          // ms of the latest successful echo, -1 none
    double AvgReply = -1;       // running mean, -1 none
    qint32 AliveCount = 0;
    qint32 DeadCount = 0;
    QDateTime LastTest;         // wall-clock time of the latest result; null when never tested
    bool RunDead = false;
    bool RunAlive = false;
    QString RunDeadCmd;
    QString RunAliveCmd;

    // Scheduling uses a monotonic clock (ms, QElapsedTimer epoch) so that a clock
    // set on the machine neither starves nor floods the schedule; 0 = never.
    qint64 LastTestTick = 0;
    // Monotonic time the running test was created; 0 when none runs.
    qint64 StartedTick = 0;

    bool tested() const { return LastTestTick != 0 || LastTest.isValid(); }
};

// "%4.2f (%d/%d)" of the alive share, or empty before the first counted result.
QString HMAliveRatioText(const THMTestRec& r);
// AliveCount / (AliveCount + DeadCount); -1 while untested.
double HMAliveRatio(const THMTestRec& r);
// AvgReply rounded (halves to even) + " ms", or empty.
QString HMAverageText(const THMTestRec& r);
// Reply + " ms", or empty when below 0.
QString HMReplyText(const THMTestRec& r);

// The host without its "::ipv4"/"::ipv6" suffix, and the suffix's family
// (0 none, 4, 6).
QString HMHostWithoutSuffix(const QString& host, int* family = nullptr);

// Why the record cannot be written to the host list file without changing its
// meaning (a host with blanks, the file's ">RUN<" marker in the comment or the
// dead command, a line break anywhere), or empty when it can. Such records are
// refused, never escaped: the file stays readable by the plain rules.
QString HMRecordProblem(const THMTestRec& r);

// Sort order of two records for a column (0..8) of the list, ascending.
// Negative, zero or positive.
int HMCompare(const THMTestRec& a, const THMTestRec& b, int column);

class THMTestList {
public:
    int Count() const { return int(items_.size()); }
    THMTestRec* Item(int i) const { return items_.at(i).get(); }
    THMTestRec* operator[](int i) const { return Item(i); }
    int IndexOfId(qint32 id) const;
    THMTestRec* ById(qint32 id) const;
    qint32 NextId() const { return nextId_; }

    // Adds a copy; returns its position, or -1 (keep id and the id is taken).
    int Add(const THMTestRec& rec, bool keepId = false);
    void Delete(int i);
    void Clear();

    // Applies one result: status, reply, counters, running mean, LastTest = now
    // (and the monotonic tick `tick`).
    static void UpdateResult(THMTestRec& rec, int status, int reply, const QDateTime& now, qint64 tick);

    // Reads the host list file; a missing or unreadable file gives an empty list
    // (false). Every non-blank line makes one record, numbered in file order.
    bool LoadFromFile(const QString& path, QString* error = nullptr);
    // Writes through a temporary file and rename; false with the reason.
    bool SaveToFile(const QString& path, QString* error) const;

    // One line of the file (without the line end) and its reading.
    static QString FormatLine(const THMTestRec& r);
    static THMTestRec ParseLine(const QString& line);

private:
    QList<std::shared_ptr<THMTestRec>> items_;
    qint32 nextId_ = 0;
};

// The default date-time text ("c" format: short date and long time).
QString HMDateTimeText(const QDateTime& t);
