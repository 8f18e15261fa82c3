#include "app/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

constexpr qint64 kMaxFileSize = qint64(64) << 20;

QMutex overridesMutex;
QList<QPair<QString, QString>>& overrideList()
{
    static QList<QPair<QString, QString>> list;
    return list;
}

// Section name of a line in the private-profile sense: a trimmed line that
// begins with "[" names the section up to its first "]".
bool profileSectionName(const QString& line, QString* name)
{
    // Called for every line on each lookup: no copy for the lines that are no header.
    qsizetype first = 0;
    while (first < line.size() && line.at(first).isSpace()) ++first;
    if (first == line.size() || line.at(first) != QLatin1Char('[')) return false;
    if (!name) return true;
    const QString t = line.trimmed();
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0) close = t.size();
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Key and value of a key=value line; comments and lines without "=" are none.
bool keyValue(const QString& line, QString* key, QString* value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(QLatin1Char(';'))) return false;
    if (key) *key = k;
    if (value) {
        QString v = line.mid(eq + 1).trimmed();
        if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
            && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool parseInt(const QString& text, int* out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && out) *out = v;
    return ok;
}

// The form a value is written in: one line; quoted when reading it back would
// otherwise trim spaces or strip quotes.
QString storedValue(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                        && value.back() == value.front();
    if (padded || quoted) value = QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

} // namespace

IniFile::IniFile(const QString& path) : path_(path)
{
    QFile file(path_);
    if (!file.exists()) return;
    existed_ = true;
    const QFileInfo info(path_);
    // Devices and pipes could block or never end; a settings file is a plain file.
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (!info.isFile())
        reason = QStringLiteral("it is not a regular file");
    else if (info.size() > kMaxFileSize)
        reason = QStringLiteral("the file is too large");
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    if (!reason.isEmpty()) {
        loadError_ = QStringLiteral("Cannot read \"%1\": %2").arg(path_, reason);
        return;
    }
    QByteArray data = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        loadError_ = QStringLiteral("Cannot read \"%1\": %2").arg(path_, file.errorString());
        return;
    }
    if (data.startsWith("\xEF\xBB\xBF")) {
        bom_ = true;
        data.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError()) {
        // Not UTF-8: an 8-bit file from elsewhere; keep its bytes as they are.
        text = QString::fromLatin1(data);
        latin1_ = true;
    }
    const int firstLf = text.indexOf(QLatin1Char('\n'));
    if (firstLf > 0 && text.at(firstLf - 1) == QLatin1Char('\r')) eol_ = QStringLiteral("\r\n");
    lines_ = text.split(QLatin1Char('\n'));
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    for (QString& line : lines_)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
}

bool IniFile::isSectionHeaderLine(const QString& line)
{
    return !line.isEmpty() && line.startsWith(QLatin1Char('[')) && line.indexOf(QLatin1Char(']')) == line.size() - 1;
}

void IniFile::setOverrides(const QList<QPair<QString, QString>>& overrides)
{
    QMutexLocker lock(&overridesMutex);
    overrideList() = overrides;
}

QList<QPair<QString, QString>> IniFile::overrides()
{
    QMutexLocker lock(&overridesMutex);
    return overrideList();
}

bool IniFile::overrideFor(const QString& section, const QString& key, QString* value)
{
    QMutexLocker lock(&overridesMutex);
    const QList<QPair<QString, QString>>& list = overrideList();
    if (list.isEmpty()) return false;
    const QString name = section + QLatin1Char('/') + key;
    for (auto it = list.crbegin(); it != list.crend(); ++it) // the last --set of a key wins
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            if (value) *value = it->second;
            return true;
        }
    return false;
}

int IniFile::findSection(const QString& section, int from) const
{
    QString name;
    for (int i = from; i < lines_.size(); ++i)
        if (profileSectionName(lines_.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < lines_.size() && !profileSectionName(lines_.at(i), nullptr)) ++i;
    return i;
}

int IniFile::findKeyLine(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0) return -1;
    const int end = sectionEnd(header);
    QString k;
    for (int i = header + 1; i < end; ++i)
        if (keyValue(lines_.at(i), &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString IniFile::rawValue(const QString& section, const QString& key, bool* found) const
{
    QString value;
    if (overrideFor(section, key, &value)) {
        *found = true;
        return value.trimmed();
    }
    const int line = findKeyLine(section, key);
    *found = line >= 0;
    if (line >= 0) keyValue(lines_.at(line), nullptr, &value);
    return value;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    bool found = false;
    const QString v = rawValue(section, key, &found);
    return found ? v : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    bool found = false;
    const QString v = rawValue(section, key, &found);
    int n = def;
    return found && parseInt(v, &n) ? n : def;
}

bool IniFile::readFlag(const QString& section, const QString& key, bool def) const
{
    bool found = false;
    const QString v = rawValue(section, key, &found);
    return found ? v == QLatin1String("1") : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    bool found = false;
    const QString v = rawValue(section, key, &found);
    int n = 0;
    return found && parseInt(v, &n) ? n != 0 : def;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    bool found = false;
    rawValue(section, key, &found);
    return found;
}

bool IniFile::sectionExists(const QString& section) const
{
    if (findSection(section) >= 0) return true;
    const QString prefix = section + QLatin1Char('/');
    for (const auto& o : overrides())
        if (o.first.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

QList<QPair<QString, QString>> IniFile::sectionEntries(const QString& section, bool withOverrides) const
{
    QList<QPair<QString, QString>> out;
    const int header = findSection(section);
    if (header >= 0) {
        const int end = sectionEnd(header);
        QString k, v;
        for (int i = header + 1; i < end; ++i)
            if (keyValue(lines_.at(i), &k, &v)) out.append({k, v});
    }
    if (!withOverrides) return out;
    const QString prefix = section + QLatin1Char('/');
    for (const auto& o : overrides()) {
        if (!o.first.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const QString key = o.first.mid(prefix.size());
        bool matched = false;
        for (auto& e : out)
            if (e.first.compare(key, Qt::CaseInsensitive) == 0) {
                e.second = o.second.trimmed();
                matched = true;
            }
        if (!matched) out.append({key, o.second.trimmed()});
    }
    return out;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    QStringList keys;
    for (const auto& e : sectionEntries(section)) keys.append(e.first);
    return keys;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (overrideFor(section, key)) return; // a --set value is for this run only
    const QString line = key + QLatin1Char('=') + storedValue(value);
    const int at = findKeyLine(section, key);
    if (at >= 0) {
        QString k;
        keyValue(lines_.at(at), &k, nullptr);
        const QString replaced = k + QLatin1Char('=') + storedValue(value); // keeps the key's spelling
        if (lines_.at(at) != replaced) {
            lines_[at] = replaced;
            modified_ = true;
        }
        return;
    }
    const int header = findSection(section);
    if (header < 0) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(line);
    } else {
        int insertAt = sectionEnd(header);
        while (insertAt > header + 1 && lines_.at(insertAt - 1).trimmed().isEmpty()) --insertAt;
        lines_.insert(insertAt, line);
    }
    modified_ = true;
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int at = findKeyLine(section, key);
    if (at < 0) return;
    lines_.removeAt(at);
    modified_ = true;
}

void IniFile::eraseSection(const QString& section)
{
    for (int header = findSection(section); header >= 0; header = findSection(section, header)) {
        const int end = sectionEnd(header);
        lines_.erase(lines_.begin() + header, lines_.begin() + end);
        modified_ = true;
    }
}

bool IniFile::readRawSection(const QString& section, QStringList& lines) const
{
    const QString head = QLatin1Char('[') + section + QLatin1Char(']');
    int i = 0;
    while (i < lines_.size() && !lines_.at(i).startsWith(head, Qt::CaseInsensitive)) ++i;
    if (i == lines_.size()) return false;
    for (++i; i < lines_.size() && !isSectionHeaderLine(lines_.at(i)); ++i) lines.append(lines_.at(i));
    return true;
}

void IniFile::writeRawSection(const QString& section, const QStringList& lines)
{
    const QString head = QLatin1Char('[') + section + QLatin1Char(']');
    int at = 0;
    while (at < lines_.size() && !lines_.at(at).startsWith(head, Qt::CaseInsensitive)) ++at;
    if (at < lines_.size()) {
        int end = at + 1;
        while (end < lines_.size() && !isSectionHeaderLine(lines_.at(end))) ++end;
        lines_.erase(lines_.begin() + at, lines_.begin() + end);
    }
    QStringList block{head};
    for (const QString& l : lines) {
        // A line never spreads over several lines of the file.
        QString one = l;
        one.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        block.append(one.split(QLatin1Char('\n')));
    }
    for (int k = 0; k < block.size(); ++k) lines_.insert(at + k, block.at(k));
    modified_ = true;
}

bool IniFile::save(QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error) *error = QStringLiteral("Cannot write \"%1\": %2").arg(path_, reason);
        return false;
    };
    // Never replace a file we could not read: its content would be lost.
    if (!loadError_.isEmpty()) return fail(loadError_);
    if (QFileInfo(path_).isDir()) return fail(QStringLiteral("it is a folder"));
    if (QFileInfo(path_).exists() && !QFileInfo(path_).isFile()) return fail(QStringLiteral("it is not a regular file"));

    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += eol_;
    }
    QByteArray data;
    if (bom_) data = "\xEF\xBB\xBF";
    bool asLatin1 = latin1_;
    if (asLatin1)
        for (const QChar c : text)
            if (c.unicode() > 0xFF) {
                asLatin1 = false;
                break;
            }
    data += asLatin1 ? text.toLatin1() : text.toUtf8();

    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (ownerOnly_) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit()) return fail(file.errorString());
    existed_ = true;
    modified_ = false;
    return true;
}

bool TQxIniFile::ReadRawSection(const QString& section, QStringList& lines) const
{
    return IniFile(path_).readRawSection(section, lines);
}

bool TQxIniFile::WriteRawSection(const QString& section, const QStringList& lines, QString* error)
{
    IniFile ini(path_);
    ini.writeRawSection(section, lines);
    return ini.save(error);
}
