#include "scanners/PortList.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <climits>

TPortList::TPortList() { SetLines(BuiltIn()); }

void TPortList::SetLines(const QStringList& lines)
{
    lines_ = lines;
    reindex();
}

void TPortList::reindex()
{
    first_.clear();
    for (int i = 0; i < lines_.size(); ++i) {
        const QString& line = lines_.at(i);
        const int slash = line.indexOf(QLatin1Char('/'));
        bool ok = false;
        const int port = slash > 0 ? line.left(slash).trimmed().toInt(&ok) : 0;
        if (ok && !first_.contains(port)) first_.insert(port, i);
    }
}

QStringList TPortList::BuiltIn()
{
    return {
        BuildLine(7, "tcp", "echo", ""),          BuildLine(7, "udp", "echo", ""),
        BuildLine(9, "tcp", "discard", "sink null"), BuildLine(9, "udp", "discard", "sink null"),
        BuildLine(11, "tcp", "systat", ""),       BuildLine(11, "tcp", "systat", "users"),
        BuildLine(13, "tcp", "daytime", ""),      BuildLine(13, "udp", "daytime", ""),
        BuildLine(15, "tcp", "netstat", ""),
        BuildLine(17, "tcp", "qotd", "quote"),    BuildLine(17, "udp", "qotd", "quote"),
        BuildLine(19, "tcp", "chargen", "ttytst source"), BuildLine(19, "udp", "chargen", "ttytst source"),
        BuildLine(20, "tcp", "ftp-data", ""),     BuildLine(21, "tcp", "ftp", ""),
        BuildLine(23, "tcp", "telnet", ""),       BuildLine(25, "tcp", "smtp", "mail"),
        BuildLine(37, "tcp", "time", "timserver"), BuildLine(37, "udp", "time", "timserver"),
    };
}

QString TPortList::BuildLine(int port, const QString& protocol, const QString& name, const QString& description)
{
    const QString head = (QString::number(port) + QLatin1Char('/')).rightJustified(6, QLatin1Char(' '));
    return head + protocol + QStringLiteral("     ") + name.left(19).leftJustified(20, QLatin1Char(' ')) + description;
}

bool TPortList::Load(const QString& path, QString* warning)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (warning) *warning = QStringLiteral("Warning: Cannot load file \"services.lst\"");
        return false;
    }
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (!line.trimmed().isEmpty()) lines.append(line);
    }
    SetLines(lines);
    return true;
}

bool TPortList::Save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString& line : lines_) file.write(line.toUtf8() + '\n');
        if (file.commit()) return true;
    }
    if (error) *error = QStringLiteral("Cannot save \"%1\": %2").arg(path, file.errorString());
    return false;
}

int TPortList::find(int port) const
{
    return first_.value(port, -1);
}

QString TPortList::PortName(int port) const
{
    const int i = find(port);
    return i < 0 ? QString() : lines_.at(i).mid(14, 19).trimmed();
}

QString TPortList::PortDescription(int port) const
{
    const int i = find(port);
    return i < 0 ? QString() : lines_.at(i).mid(34).trimmed();
}

QString TPortList::CheckedPortText() const
{
    QString text;
    for (int i = 0; i < lines_.size(); ++i) {
        if (!IsChecked(i)) continue;
        const QString& line = lines_.at(i);
        text += QStringLiteral(", ") + line.left(line.indexOf(QLatin1Char('/'))).trimmed();
    }
    return text;
}

QString TPortList::SelectedPorts() const
{
    QString text = CheckedPortText();
    return text.startsWith(QStringLiteral(", ")) ? text.mid(2) : text;
}

TPortSet::TPortSet(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype pos = 0;
    int current = 0;
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    auto readNumber = [&]() {
        qint64 value = 0;
        while (pos < t.size() && isDigit(t.at(pos))) {
            value = qMin<qint64>(value * 10 + t.at(pos).digitValue(), 1 << 30);
            ++pos;
        }
        return int(value);
    };
    for (;;) {
        while (pos < t.size() && !isDigit(t.at(pos)) && t.at(pos) != QLatin1Char('-')) ++pos;
        if (pos >= t.size()) return;
        if (isDigit(t.at(pos))) {
            current = readNumber();
            runs_.push_back({current, current});
            continue;
        }
        // "-": a range from the current port to the next number.
        while (pos < t.size() && !isDigit(t.at(pos))) ++pos;
        if (pos >= t.size()) return;
        // Ports stop at 65535; a larger range end would only walk invalid ports.
        const int end = qMin(readNumber(), 65535);
        if (end > current) runs_.push_back({current + 1, end});
        current = qMax(current, end);
    }
}

int TPortSet::count() const
{
    qint64 n = 0;
    for (const Run& r : runs_) n += qint64(r.last) - r.first + 1;
    return int(qMin<qint64>(n, INT_MAX));
}

int TPortSet::validCount() const
{
    qint64 n = 0;
    for (const Run& r : runs_) {
        const int first = qMax(r.first, 1), last = qMin(r.last, 65535);
        if (last >= first) n += qint64(last) - first + 1;
    }
    return int(qMin<qint64>(n, INT_MAX));
}

void TPortText::Reset(const TPortSet& set)
{
    set_ = set;
    run_ = 0;
    next_ = set_.runs().empty() ? 0 : set_.runs().front().first;
}

int TPortText::NextPort()
{
    while (run_ < set_.runs().size()) {
        const TPortSet::Run& r = set_.runs()[run_];
        if (next_ <= r.last) return next_++;
        if (++run_ < set_.runs().size()) next_ = set_.runs()[run_].first;
    }
    return -1;
}
