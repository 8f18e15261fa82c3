#include "monitors/hmonitor.h"

#include "app/boundedread.h"

#include "app/dateformat.h"
#include "app/lerecords.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace {

const QString RunMarker = QStringLiteral(">RUN<");

bool parseDottedIPv4(const QString& text, quint32* out)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    quint32 v = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || p.isEmpty() || n > 255) return false;
        v = (v << 8) | n;
    }
    *out = v;
    return true;
}

template <class T>
int cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

QString HMStatusText(int status)
{
    switch (status) {
    case HMAlive: return QStringLiteral("Host is alive");
    case HMNoAnswer: return QStringLiteral("No answer");
    case HMUnknown: return QStringLiteral("unknown");
    case HMUnknownHost: return QStringLiteral("Unknown host");
    case HMChecking: return QStringLiteral("Checking..");
    case HMSearchDns: return QStringLiteral("Search in DNS..");
    default: return QString();
    }
}

int HMStatusSortWeight(int status)
{
    static const int weights[] = {9, 1, 8, 2, 5, 6};
    return status >= 0 && status < 6 ? weights[status] : 0;
}

double HMAliveRatio(const THMTestRec& r)
{
    const int total = r.AliveCount + r.DeadCount;
    return total > 0 ? double(r.AliveCount) / total : -1.0;
}

QString HMAliveRatioText(const THMTestRec& r)
{
    const int total = r.AliveCount + r.DeadCount;
    if (total == 0) return QString();
    return QString::asprintf("%4.2f (%d/%d)", double(r.AliveCount) * 100.0 / total, r.AliveCount, r.DeadCount);
}

QString HMAverageText(const THMTestRec& r)
{
    if (r.AvgReply < 0) return QString();
    // Banker's rounding, as the list has always shown it.
    return QString::number(qint64(std::nearbyint(r.AvgReply))) + QStringLiteral(" ms");
}

QString HMReplyText(const THMTestRec& r)
{
    return r.Reply < 0 ? QString() : QString::number(r.Reply) + QStringLiteral(" ms");
}

QString HMHostWithoutSuffix(const QString& host, int* family)
{
    if (family) *family = 0;
    for (const auto& [suffix, f] : {std::pair{QStringLiteral("::ipv4"), 4}, std::pair{QStringLiteral("::ipv6"), 6}}) {
        const int at = host.indexOf(suffix, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            if (family) *family = f;
            return host.left(at) + host.mid(at + suffix.size());
        }
    }
    return host;
}

QString HMRecordProblem(const THMTestRec& r)
{
    auto hasBreak = [](const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); };
    if (r.Host.trimmed().isEmpty()) return QStringLiteral("The host name is empty");
    for (QChar c : r.Host)
        if (c.isSpace()) return QStringLiteral("A host name cannot contain blanks");
    if (r.Comment.contains(RunMarker) || r.RunDeadCmd.contains(RunMarker))
        return QStringLiteral("The text \">RUN<\" cannot be used in a comment or in the dead command");
    if (hasBreak(r.Comment) || hasBreak(r.RunDeadCmd) || hasBreak(r.RunAliveCmd))
        return QStringLiteral("Line breaks cannot be used in a comment or a command");
    return QString();
}

int HMCompare(const THMTestRec& a, const THMTestRec& b, int column)
{
    switch (column) {
    case 0: {
        quint32 x, y;
        if (a.Host != b.Host && parseDottedIPv4(a.Host, &x) && parseDottedIPv4(b.Host, &y)) return cmp(x, y);
        return a.Host.compare(b.Host, Qt::CaseInsensitive);
    }
    case 1: return cmp(HMStatusSortWeight(a.Status), HMStatusSortWeight(b.Status));
    case 2: return cmp(a.Reply, b.Reply);
    case 3: {
        const qint64 x = a.LastTest.isValid() ? a.LastTest.toMSecsSinceEpoch() : 0;
        const qint64 y = b.LastTest.isValid() ? b.LastTest.toMSecsSinceEpoch() : 0;
        return cmp(x, y);
    }
    case 4: return cmp(HMAliveRatio(a), HMAliveRatio(b));
    case 5: return cmp(a.AvgReply, b.AvgReply);
    case 6: return a.Comment.compare(b.Comment, Qt::CaseInsensitive);
    case 7: return cmp(a.Interval, b.Interval);
    case 8: return cmp(a.Timeout, b.Timeout);
    default: return 0;
    }
}

QString HMDateTimeText(const QDateTime& t)
{
    return QLocale::c().toString(t, ShortDateFormat() + QStringLiteral(" hh:mm:ss"));
}

// ---- THMTestList ----

int THMTestList::IndexOfId(qint32 id) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->Id == id) return i;
    return -1;
}

THMTestRec* THMTestList::ById(qint32 id) const
{
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : items_[i].get();
}

int THMTestList::Add(const THMTestRec& rec, bool keepId)
{
    auto copy = std::make_shared<THMTestRec>(rec);
    if (keepId) {
        if (IndexOfId(rec.Id) >= 0) return -1;
        if (rec.Id > nextId_) nextId_ = rec.Id;
    } else {
        copy->Id = ++nextId_;
    }
    items_.append(std::move(copy));
    return int(items_.size()) - 1;
}

void THMTestList::Delete(int i)
{
    if (i >= 0 && i < items_.size()) items_.removeAt(i);
}

void THMTestList::Clear()
{
    items_.clear();
}

void THMTestList::UpdateResult(THMTestRec& r, int status, int reply, const QDateTime& now, qint64 tick)
{
    r.PrevStatus = r.Status;
    r.Status = quint8(status);
    r.Reply = reply;
    if (status == HMAlive) ++r.AliveCount;
    if (status == HMNoAnswer) ++r.DeadCount;
    if (reply >= 0) r.AvgReply = r.AliveCount <= 1 ? reply : r.AvgReply + (reply - r.AvgReply) / r.AliveCount;
    r.LastTest = now;
    r.LastTestTick = tick;
}

QString THMTestList::FormatLine(const THMTestRec& r)
{
    auto num = [](qint32 v) { return QString::number(v).rightJustified(8, QLatin1Char(' ')); };
    return r.Host.rightJustified(18, QLatin1Char(' ')) + QLatin1Char(' ') + num(r.Interval) + QLatin1Char(' ')
           + num(r.Timeout) + QLatin1Char(' ') + num(r.Retries) + QLatin1Char(' ') + r.Comment + QLatin1Char(' ')
           + RunMarker + (r.RunDead ? QLatin1Char('1') : QLatin1Char('0')) + r.RunDeadCmd + QLatin1Char(' ')
           + RunMarker + (r.RunAlive ? QLatin1Char('1') : QLatin1Char('0')) + r.RunAliveCmd;
}

THMTestRec THMTestList::ParseLine(const QString& line)
{
    THMTestRec r;
    // Words are runs of non-blanks; remember where the fifth begins.
    QStringList words;
    int tailStart = -1;
    int i = 0;
    const int n = int(line.size());
    while (i < n && words.size() < 5) {
        while (i < n && line[i] == QLatin1Char(' ')) ++i;
        if (i >= n) break;
        const int begin = i;
        while (i < n && line[i] != QLatin1Char(' ')) ++i;
        if (words.size() == 4) tailStart = begin;
        words.append(line.mid(begin, i - begin));
    }
    if (!words.isEmpty()) r.Host = words[0];
    auto number = [&](int index, qint32* out) {
        if (index >= words.size()) return;
        bool ok = false;
        const int v = words[index].toInt(&ok);
        if (ok) *out = v;
    };
    number(1, &r.Interval);
    number(2, &r.Timeout);
    number(3, &r.Retries);
    if (tailStart < 0) return r;
    const QString tail = line.mid(tailStart);
    const int first = tail.indexOf(RunMarker);
    if (first < 0) {
        r.Comment = tail;
        return r;
    }
    r.Comment = tail.left(first).trimmed();
    const int flagAt = first + RunMarker.size();
    r.RunDead = flagAt < tail.size() && tail[flagAt] == QLatin1Char('1');
    const int rest = qMin<int>(flagAt + 1, tail.size());
    const int second = tail.indexOf(RunMarker, rest);
    if (second < 0) {
        r.RunDeadCmd = tail.mid(rest).trimmed();
        return r;
    }
    r.RunDeadCmd = tail.mid(rest, second - rest).trimmed();
    const int flag2 = second + RunMarker.size();
    r.RunAlive = flag2 < tail.size() && tail[flag2] == QLatin1Char('1');
    r.RunAliveCmd = tail.mid(qMin<int>(flag2 + 1, tail.size())).trimmed();
    return r;
}

bool THMTestList::LoadFromFile(const QString& path, QString* error)
{
    items_.clear();
    nextId_ = 0;
    QByteArray bytes;
    if (!ReadBoundedFile(path, &bytes, error)) return false;
    const QString text = QString::fromUtf8(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        Add(ParseLine(line));
    }
    return true;
}

bool THMTestList::SaveToFile(const QString& path, QString* error) const
{
    QByteArray bytes;
    for (const auto& r : items_) {
        if (const QString why = HMRecordProblem(*r); !why.isEmpty()) {
            if (error) *error = r->Host + QStringLiteral(": ") + why;
            return false;
        }
        bytes += FormatLine(*r).toUtf8();
        bytes += "\r\n";
    }
    QString err;
    if (SaveRecordFile(path, bytes, &err)) return true;
    if (error) *error = err;
    return false;
}
