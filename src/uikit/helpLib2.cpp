#include "uikit/helpLib2.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "uikit/asker.h"
#include "uikit/pagedefs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

UrlOpener urlOpener;
ProgramStarter programStarter;

bool startProgram(const QString& program, const QStringList& args, QString* error)
{
    if (programStarter) return programStarter(program, args, error);
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (process.startDetached()) return true;
    if (error) *error = process.errorString();
    return false;
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    urlOpener = std::move(opener);
}

void setProgramStarter(ProgramStarter starter)
{
    programStarter = std::move(starter);
}

QString HelpFolder()
{
    QString language = Options().Language.Help.trimmed();
    if (language.isEmpty()) language = QStringLiteral("English");
    return ProgramFolder() + QStringLiteral("DOC/") + language + QLatin1Char('/');
}

QString HelpStartFile()
{
    return HelpFolder() + QStringLiteral("mframe.htm");
}

QString HelpTopicAnchor(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount) return QString();
    return QString::fromLatin1(pageDef(pageIndex).helpAnchor);
}

QString FileUrl(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1); // "file:///" already holds the root
    return QLatin1Char('"') + QStringLiteral("file:///") + p + QLatin1Char('"');
}

QUrl FileUrlValue(const QString& pathWithAnchor)
{
    QString text = FileUrl(pathWithAnchor);
    text = text.mid(1, text.size() - 2);
    // The anchor may itself hold a '#' ("#info.htm#page2"); keep everything
    // after the first one as the fragment.
    const int hash = text.indexOf(QLatin1Char('#'));
    QUrl url(hash < 0 ? text : text.left(hash), QUrl::TolerantMode);
    if (hash >= 0) url.setFragment(text.mid(hash + 1), QUrl::DecodedMode);
    return url;
}

bool OpenUrl(const QUrl& url)
{
    if (urlOpener) return urlOpener(url);
    return QDesktopServices::openUrl(url);
}

void ShowHelp(QWidget* parent, int pageIndex)
{
    ShowHelpAt(parent, HelpTopicAnchor(pageIndex));
}

void ShowHelpAt(QWidget* parent, const QString& anchor)
{
    const QString start = HelpStartFile();
    if (!QFileInfo::exists(start)) {
        asker().error(parent, QStringLiteral("Help file \"") + start + QStringLiteral("\" not found"));
        return;
    }
    const QUrl url = FileUrlValue(start + anchor);
    const QString viewer = Options().Environ.HelpViewer.trimmed();
    if (!viewer.isEmpty()) {
        QString error;
        if (!startProgram(viewer, {url.toString(QUrl::FullyEncoded)}, &error)) asker().error(parent, error);
        return;
    }
    if (OpenUrl(url)) return;
    // No browser for the anchored page: try the start file itself.
    if (!OpenUrl(QUrl::fromLocalFile(start))) asker().error(parent, QStringLiteral("Cannot start default browser"));
}
