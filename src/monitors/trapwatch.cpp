#include "monitors/trapwatch.h"

#include "app/datafolder.h"
#include "app/dateformat.h"
#include "app/optionlimits.h"
#include "app/settings.h"
#include "codec/ber.h"
#include "monitors/hmonitor.h"
#include "monitors/htmllog.h"
#include "platform/detachedpool.h"
#include "platform/orderedwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <algorithm>

namespace {

const char* const Columns[] = {"Date", "Source host", "Trap type", "Enterprise", "OID", "Value"};

QByteArray line(const QString& text)
{
    return LogLine(text);
}

QString esc(const QString& value)
{
    return value.toHtmlEscaped();
}

struct Macro {
    QLatin1String name;
    QString (*value)(const TTrapCopy&);
};

const Macro Macros[] = {
    {QLatin1String("%TRAPHOST%"), [](const TTrapCopy& c) { return c.AgentAddress; }},
    {QLatin1String("%TRAPTYPE%"),
     [](const TTrapCopy& c) { return QString::fromStdString(codec::trap::trapTypeText(c.Generic, c.Specific)); }},
    {QLatin1String("%TIMETICKS%"), [](const TTrapCopy& c) { return QString::number(c.TimeStamp); }},
    {QLatin1String("%ENTERPRISE%"), [](const TTrapCopy& c) { return c.Enterprise; }},
    {QLatin1String("%MIBOID%"), [](const TTrapCopy& c) { return c.Oid; }},
    {QLatin1String("%MIBTYPE%"),
     [](const TTrapCopy& c) { return c.Oid.isEmpty() ? QString() : QString::number(c.Type); }},
    {QLatin1String("%MIBVALUE%"), [](const TTrapCopy& c) { return c.Value; }},
    {QLatin1String("%MIBRELATIVE%"), [](const TTrapCopy& c) { return c.Relative; }},
};

QString fileNameSafe(const QString& value)
{
    QString out = value;
    for (QChar& ch : out)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = QLatin1Char('_');
    while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("_"));
    return out;
}

QString hex(const std::string& value)
{
    QString out;
    out.reserve(int(value.size()) * 3);
    for (char c : value) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace

QString TrapValueText(const std::string& value)
{
    if (!codec::ber::isPrintableOctets(value)) return hex(value);
    QString out;
    out.reserve(int(value.size()));
    for (char c : value) {
        switch (c) {
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\v': out += QLatin1String("\\v"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default: out += QLatin1Char(c);
        }
    }
    return out;
}

QString TrapValueRecord(const std::string& value)
{
    return codec::ber::isPrintableOctets(value) ? QString::fromLatin1(value.data(), qsizetype(value.size())) : hex(value);
}

TrapWatchSettings TrapWatchSettings::fromOptions()
{
    const auto& o = Options().TrapWatcher;
    TrapWatchSettings s;
    s.display = o.Display;
    s.logMode = o.LogMode;
    s.logFile = o.LogFile;
    s.extMode = o.ExtMode;
    s.extCmd = o.ExtCmd;
    s.folder = DataFolder();
    s.commandFolder = ProgramFolder();
    s.colors = Options().HtmlColors.Color;
    // A command limit outside its range keeps the default.
    auto limited = [](const char* key, int value, int def) {
        const OptionLimit* l = FindOptionLimit(QStringLiteral("TrapWatcher"), QLatin1String(key));
        return l && (value < l->min || value > l->max) ? def : value;
    };
    s.commandsPerSecond = limited("CommandsPerSecond", o.CommandsPerSecond, s.commandsPerSecond);
    s.commandsRunning = limited("CommandsRunning", o.CommandsRunning, s.commandsRunning);
    s.commandsQueued = limited("CommandsWaiting", o.CommandsWaiting, s.commandsQueued);
    s.communities = TrapCommunityList(o.Communities);
    return s;
}

QString TrapTimeText(const QDateTime& t)
{
    // The text changes once a second: remember the last one.
    static thread_local qint64 second = -1;
    static thread_local QString text;
    const qint64 s = t.toSecsSinceEpoch();
    if (s != second) {
        second = s;
        text = HMDateTimeText(t);
    }
    return text;
}

namespace {

// The value without the blanks and line breaks around it.
std::string trimmed(const std::string& value)
{
    const auto blank = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    std::size_t b = 0, e = value.size();
    while (b < e && blank(value[b])) ++b;
    while (e > b && blank(value[e - 1])) --e;
    return value.substr(b, e - b);
}

} // namespace

QStringList TrapCommunityList(const QString& text)
{
    QStringList out;
    for (const QString& c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString t = c.trimmed(); !t.isEmpty() && !out.contains(t)) out.append(t);
    return out;
}

QStringList TrapRowTexts(const TrapEvent& e)
{
    const auto& b = e.pdu.bindings;
    return {TrapTimeText(e.time),
            e.source,
            (e.pdu.pduType == codec::ber::tag::InformRequest ? QStringLiteral("INFORM ") : QString())
                + QString::fromStdString(codec::trap::trapTypeText(e.pdu.generic, e.pdu.specific)),
            QString::fromStdString(e.pdu.enterprise),
            b.empty() ? QString() : QString::fromStdString(b.front().oid),
            b.empty() ? QString() : TrapValueText(trimmed(b.front().value))};
}

QString TrapTextLine(const QStringList& six, bool lead)
{
    static const int widths[] = {25, 21, 15, 30, 30};
    QString out = lead ? QStringLiteral(" ") : QString();
    for (int i = 0; i < 6; ++i) {
        const QString v = i < six.size() ? six[i] : QString();
        if (i < 5) out += v.leftJustified(widths[i]) + QLatin1Char(' ');
        else out += v;
    }
    return out;
}

QStringList TrapListTextLines(const QList<QStringList>& rows)
{
    QStringList heads;
    for (const char* h : Columns) heads.append(QLatin1String(h));
    QStringList out{TrapTextLine(heads, false), QString(133, QLatin1Char('-'))};
    for (const QStringList& r : rows) out.append(TrapTextLine(r, false));
    return out;
}

bool TrapListTextExport(const QString& path, const QList<QStringList>& rows, bool append, QString* error)
{
    QFile f(path);
    const bool appending = append && f.exists();
    if (!f.open(appending ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
        return false;
    }
    QByteArray out;
    if (appending) out += line(QString());
    for (const QString& l : TrapListTextLines(rows)) out += line(l);
    if (f.write(out) != out.size() || !f.flush()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

QString ExpandTrapMacros(const QString& text, const TTrapCopy& copy, const std::function<QString(const QString&)>& value)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == QLatin1Char('%'))
            for (const Macro& m : Macros)
                if (QStringView(text).mid(i, m.name.size()).compare(m.name, Qt::CaseInsensitive) == 0) {
                    const QString v = m.value(copy);
                    out += value ? value(v) : v;
                    i += int(m.name.size());
                    replaced = true;
                    break;
                }
        if (!replaced) out += text[i++];
    }
    return out;
}

QString TrapLogPath(const QString& pattern, const TTrapCopy& copy, const QString& folder)
{
    if (pattern.trimmed().isEmpty()) return QString();
    const QString name = ExpandTrapMacros(pattern, copy, fileNameSafe);
    if (QFileInfo(name).isRelative() && !folder.isEmpty()) return QDir(folder).filePath(name);
    return name;
}

QStringList TrapCommandArguments(const QString& commandLine, const TTrapCopy& copy, qint64 tickMs)
{
    QStringList args = QProcess::splitCommand(commandLine.trimmed());
    for (QString& a : args) a = ExpandTrapMacros(a, copy);
    // The mail sample waits for this switch before it sends.
    const QString upper = commandLine.toUpper();
    if (upper.contains(QLatin1String("SENDMAIL")) && upper.contains(QLatin1String(" STARTAFTERLOAD")))
        args.append(QStringLiteral("/Tick=") + QString::number(tickMs));
    return args;
}

// ---- TrapLog ----

QString TrapLog::c(int i) const
{
    return HtmlColorText(colors[std::size_t(i)]);
}

bool TrapLog::open(const QString& path)
{
    if (file_.isOpen() && file_.fileName() == path) return true;
    close();
    const QString suffix = QFileInfo(path).suffix().toLower();
    html_ = suffix == QLatin1String("htm") || suffix == QLatin1String("html");
    file_.setFileName(path);
    const bool fresh = !file_.exists() || file_.size() == 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        lastError = file_.errorString();
        return false;
    }
    if (fresh) file_.write(header());
    return true;
}

void TrapLog::flush()
{
    if (file_.isOpen()) file_.flush();
}

void TrapLog::close()
{
    if (file_.isOpen()) file_.close();
}

QByteArray TrapLog::header() const
{
    QStringList columns;
    for (const char* h : Columns) columns.append(QLatin1String(h));
    if (!html_) {
        QByteArray out;
        out += line(QStringLiteral(" Trap Watcher log file.   Created by Netvane.   ") + QLatin1String(MakerUrl));
        out += line(QString(133, QLatin1Char('-')));
        out += line(TrapTextLine(columns));
        out += line(QString(133, QLatin1Char('-')));
        return out;
    }
    return HtmlLogHeadBytes(
        {QStringLiteral("Netvane"), QStringLiteral("TrapWatcher Log"), QStringLiteral("TrapWatcher Log"),
         QStringLiteral("Logging started at ")
             + QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("hh:mm:ss, ") + ShortDateFormat()),
         columns, QStringLiteral("left")},
        [this](int i) { return c(i); });
}

bool TrapLog::writeInfo(const QString& path, const QString& time, const QString& text)
{
    if (!open(path)) return false;
    QByteArray out;
    if (!html_) {
        out = line(QStringLiteral(" ") + time.leftJustified(25) + QLatin1Char(' ') + text);
    } else {
        const QString cell = QStringLiteral("bgcolor=\"") + c(14) + QLatin1Char('"');
        const QString font = QStringLiteral("<font color=") + c(13) + QLatin1Char('>');
        out += line(QStringLiteral(" <tr>"));
        out += line(QStringLiteral("  <td ") + cell + QStringLiteral(" valign=\"top\" align=\"left\">&nbsp;") + font
                    + esc(time) + QStringLiteral("</font>&nbsp;</td>"));
        out += line(QStringLiteral("  <td ") + cell + QStringLiteral(" valign=\"top\" align=\"left\" colspan=5>&nbsp;")
                    + font + esc(text) + QStringLiteral("</font>&nbsp;</td>"));
        out += line(QStringLiteral(" </tr>"));
    }
    if (file_.write(out) != out.size()) {
        lastError = file_.errorString();
        close();
        return false;
    }
    return true;
}

bool TrapLog::writeTrap(const QString& path, const QStringList& six)
{
    if (!open(path)) return false;
    QByteArray out;
    if (!html_) {
        out = line(TrapTextLine(six));
    } else {
        const QString head = QStringLiteral("  <td bgcolor=\"") + c(7)
                             + QStringLiteral("\" nowrap valign=\"top\" align=\"left\">&nbsp;<font color=") + c(8)
                             + QLatin1Char('>');
        out += line(QStringLiteral(" <tr>"));
        for (const QString& v : six) out += line(head + esc(v) + QStringLiteral("</font>&nbsp;</td>"));
        out += line(QStringLiteral(" </tr>"));
    }
    if (file_.write(out) != out.size()) {
        lastError = file_.errorString();
        close();
        return false;
    }
    return true;
}

// ---- TTrapWatcher ----

TTrapWatcher::TTrapWatcher(TTrapRec& filter, QObject* parent)
    : QObject(parent), filter_(filter), listener_(new TTrapListener(filter, this)),
      writer_(new platform::OrderedWriter(this))
{
    connect(writer_, &platform::OrderedWriter::failed, this, &TTrapWatcher::hint);
    clock_.start();
    connect(listener_, &TTrapListener::info, this, &TTrapWatcher::onInfo);
    connect(listener_, &TTrapListener::traps, this, &TTrapWatcher::onTraps);
}

TTrapWatcher::~TTrapWatcher()
{
    delete writer_; // every entry given is in the file before this returns
    log_.close();
}

void TTrapWatcher::drainLog()
{
    writer_->drain();
}

void TTrapWatcher::logInfo(const QString& path, const QString& time, const QString& text, bool flush)
{
    writer_->submit([log = &log_, colors = settings.colors, path, time, text, flush]() -> QString {
        log->colors = colors;
        if (!log->writeInfo(path, time, text)) return QStringLiteral("Logging error: ") + log->lastError;
        if (flush) log->flush();
        return QString();
    });
}

void TTrapWatcher::onInfo(const QString& text, bool isError)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = TrapLogPath(settings.logFile, filter_.Last, settings.folder);
    if (!path.isEmpty()) logInfo(path, TrapTimeText(now), text, true);
    emit info(now, text, isError);
}

void TTrapWatcher::onTraps(const QList<TrapEvent>& batch)
{
    QList<std::pair<QString, QStringList>> entries; // path, row texts
    for (const TrapEvent& e : batch) {
        const bool logIt = settings.logMode == 0 || (settings.logMode == 1 && e.passed);
        if (logIt && !settings.logFile.isEmpty()) {
            const QString path = TrapLogPath(settings.logFile, e.copy, settings.folder);
            if (!path.isEmpty()) entries.append({path, TrapRowTexts(e)});
        }
        if (!settings.extCmd.trimmed().isEmpty() && (settings.extMode == 0 || (settings.extMode == 1 && e.passed)))
            runCommand(e);
    }
    if (!entries.isEmpty()) writer_->submit([log = &log_, colors = settings.colors, entries = std::move(entries)]() -> QString {
        log->colors = colors;
        QString error;
        for (const auto& [path, six] : entries) {
            if (!log->writeTrap(path, six)) {
                error = QStringLiteral("Logging error: ") + log->lastError; // one hint per batch
                break;
            }
        }
        log->flush();
        return error;
    });
    emit traps(batch);
}

void TTrapWatcher::runCommand(const TrapEvent& e)
{
    const int running = qMax(1, settings.commandsRunning), waiting = qMax(0, settings.commandsQueued);
    if (!pool_ || ((poolRunning_ != running || poolQueued_ != waiting) && !pool_->running() && !pool_->queued())) {
        // New limits take effect once the pool is idle.
        delete pool_;
        pool_ = new platform::DetachedPool(running, waiting, this);
        poolRunning_ = running;
        poolQueued_ = waiting;
        connect(pool_, &platform::DetachedPool::failed, this, [this](const QString&, const QStringList& args) {
            emit hint(QStringLiteral("Cannot start external program \"") + args.join(QLatin1Char(' '))
                      + QLatin1Char('"'));
        });
    }
    // Token bucket: commandsPerSecond a second, at most that many at once.
    const qint64 now = clock_.elapsed();
    const double rate = qMax(1, settings.commandsPerSecond);
    tokens_ = tokens_ < 0 ? rate : qMin(rate, tokens_ + (now - tokensAt_) * rate / 1000.0);
    tokensAt_ = now;
    const QStringList args = TrapCommandArguments(settings.extCmd, e.copy, now);
    if (args.isEmpty()) return;
    QString why;
    if (tokens_ < 1) why = QStringLiteral("more than %1 a second").arg(int(rate));
    else if (!pool_->launch(args, settings.commandFolder))
        why = QStringLiteral("%1 running and %2 waiting").arg(running).arg(waiting);
    if (why.isEmpty()) {
        tokens_ -= 1;
        ++started_;
        emit commandQueued(args);
        return;
    }
    ++dropped_;
    // Every dropped command goes to the log with its trap; a status row says so
    // at most every 5 seconds.
    const QStringList six = TrapRowTexts(e);
    const QString text = QStringLiteral("External command not started (%1): %2 [trap %3 from %4, %5]")
                             .arg(why, QStringList(args).join(QLatin1Char(' ')), six[2], six[1], six[5]);
    const QString path = TrapLogPath(settings.logFile, e.copy, settings.folder);
    if (!path.isEmpty()) logInfo(path, TrapTimeText(QDateTime::currentDateTime()), text, false);
    emit commandDropped(args);
    if (dropReportAt_ < 0 || now - dropReportAt_ >= 5000) {
        dropReportAt_ = now;
        const QDateTime time = QDateTime::currentDateTime();
        emit info(time, text + QStringLiteral(" (%1 dropped so far)").arg(dropped_), true);
    }
}
