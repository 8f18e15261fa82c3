#include "app/profiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kCurrentProfile = QStringLiteral("CurrentProfile");
const QString kLastRunPath = QStringLiteral("LastRunPath");
const QString kProfiles = QStringLiteral("Profiles");
const QString kProfile = QStringLiteral("Profile");

// File names on Linux are case-sensitive, so are folder and duplicate checks.
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

QString folderOf(const QString& path)
{
    const QFileInfo info(path);
    return withSlash(QDir::cleanPath(info.absolutePath()));
}

// The position a value name asks for: n for "Profile"+n, else after all of them.
qint64 valueOrder(const QString& name)
{
    if (name.startsWith(kProfile)) {
        bool ok = false;
        const int n = name.mid(kProfile.size()).toInt(&ok);
        if (ok && n >= 0) return n;
    }
    return qint64(1) << 40;
}

// The values of the "Profiles" group in their order.
QList<QPair<QString, QString>> profileValues(QSettings& registry)
{
    registry.beginGroup(kProfiles);
    QStringList names = registry.childKeys();
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const qint64 oa = valueOrder(a), ob = valueOrder(b);
        return oa != ob ? oa < ob : a < b;
    });
    QList<QPair<QString, QString>> out;
    for (const QString& n : names) out.append({n, registry.value(n).toString()});
    registry.endGroup();
    return out;
}

} // namespace

std::unique_ptr<QSettings> NetvaneRegistry()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvell"),
                                       QStringLiteral("Netvane"));
}

QString ReadCurrentProfile(QSettings& registry)
{
    return registry.value(kCurrentProfile).toString();
}

void WriteCurrentProfile(QSettings& registry, const QString& settingsPath, const QString& dataFolder)
{
    const bool inData = folderOf(settingsPath).compare(withSlash(QDir::cleanPath(dataFolder)), kPathCase) == 0;
    registry.setValue(kCurrentProfile, inData ? QFileInfo(settingsPath).fileName() : settingsPath);
    registry.sync();
}

void WriteLastRunPath(QSettings& registry, const QString& executablePath)
{
    registry.setValue(kLastRunPath, executablePath);
    registry.sync();
}

QStringList RegisteredProfiles(QSettings& registry)
{
    QStringList out;
    for (const auto& v : profileValues(registry)) out.append(v.second);
    return out;
}

void RegisterProfilePath(QSettings& registry, const QString& path)
{
    const QList<QPair<QString, QString>> values = profileValues(registry);
    bool present = false;
    for (const auto& v : values)
        if (v.second.compare(path, kPathCase) == 0) present = true;
    // Renumber every value as "Profile" + its position, so the names stay a
    // gap-free sequence and the new one cannot collide.
    registry.beginGroup(kProfiles);
    for (const auto& v : values) registry.remove(v.first);
    for (int i = 0; i < values.size(); ++i) registry.setValue(kProfile + QString::number(i), values.at(i).second);
    if (!present) registry.setValue(kProfile + QString::number(values.size()), path);
    registry.endGroup();
    registry.sync();
}

bool IsProfileFile(const QString& path)
{
    return QFileInfo(path).fileName().compare(QStringLiteral("setup.ini"), Qt::CaseInsensitive) != 0;
}

TProfilesList::TProfilesList(const QString& baseFolder) : base_(withSlash(QDir::cleanPath(baseFolder))) {}

QString TProfilesList::entryFor(const QString& path) const
{
    if (!path.contains(QLatin1Char('/'))) return path;
    if (folderOf(path).compare(base_, kPathCase) == 0) return QFileInfo(path).fileName();
    return path;
}

QString TProfilesList::pathOf(const QString& entry) const
{
    return entry.contains(QLatin1Char('/')) ? entry : base_ + entry;
}

bool TProfilesList::add(const QString& path)
{
    const QString entry = entryFor(path);
    if (entry.isEmpty()) return false;
    for (const QString& e : items_)
        if (e.compare(entry, kPathCase) == 0) return false;
    items_.append(entry);
    return true;
}

void TProfilesList::AddFilesByMask(const QString& mask)
{
    const QDir dir(base_);
    for (const QString& name : dir.entryList({mask}, QDir::Files | QDir::Hidden, QDir::Name))
        if (IsProfileFile(name)) add(base_ + name);
}

void TProfilesList::AddRegistered(QSettings& registry)
{
    for (const QString& path : RegisteredProfiles(registry))
        if (!path.isEmpty() && IsProfileFile(path) && QFileInfo(path).isFile()) add(QFileInfo(path).absoluteFilePath());
}

void TProfilesList::sort()
{
    std::stable_sort(items_.begin(), items_.end(), [](const QString& a, const QString& b) {
        const bool pa = a.contains(QLatin1Char('/')), pb = b.contains(QLatin1Char('/'));
        if (pa != pb) return !pa; // bare names first
        return a.toLower() < b.toLower();
    });
}

int TProfilesList::selectCurrent(const QString& settingsPath)
{
    const QString entry = entryFor(settingsPath);
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).compare(entry, kPathCase) == 0) return i;
    // Not listed (for example not saved yet): show it anyway so the box names it.
    items_.append(entry);
    sort();
    return int(items_.indexOf(entry));
}

int FillProfilesList(TProfilesList& list, QSettings& registry, const QString& settingsPath)
{
    list.clear();
    list.AddFilesByMask(QStringLiteral("*.ini"));
    list.AddRegistered(registry);
    list.sort();
    return list.selectCurrent(settingsPath);
}
