#include "scanners/PortList.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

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

void TPortText::Reset(const QString& text)
{
    text_ = text.trimmed();
    pos_ = 0;
    current_ = 0;
    rangeEnd_ = -1;
}

int TPortText::NextPort()
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    auto readNumber = [&]() {
        qint64 value = 0;
        while (pos_ < text_.size() && isDigit(text_.at(pos_))) {
            value = qMin<qint64>(value * 10 + text_.at(pos_).digitValue(), 1 << 30);
            ++pos_;
        }
        return int(value);
    };
    for (;;) {
        if (rangeEnd_ >= 0) {
            if (current_ < rangeEnd_) return ++current_;
            rangeEnd_ = -1;
        }
        while (pos_ < text_.size() && !isDigit(text_.at(pos_)) && text_.at(pos_) != QLatin1Char('-')) ++pos_;
        if (pos_ >= text_.size()) return -1;
        if (isDigit(text_.at(pos_))) {
            current_ = readNumber();
            return current_;
        }
        // "-": a range from the current port to the next number.
        while (pos_ < text_.size() && !isDigit(text_.at(pos_))) ++pos_;
        if (pos_ >= text_.size()) return -1;
        // Ports stop at 65535; a larger range end would only walk invalid ports.
        rangeEnd_ = qMin(readNumber(), 65535);
    }
}

int TPortText::CountPorts() const
{
    TPortText copy = *this;
    copy.pos_ = 0;
    copy.current_ = 0;
    copy.rangeEnd_ = -1;
    int n = 0;
    while (copy.NextPort() >= 0) ++n;
    return n;
}
