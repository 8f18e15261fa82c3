#pragma once
// The HTML help: help folder, topic anchors of the tool pages, and opening
// files and web pages in the user's browser or a configured help viewer.

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;
class QWidget;

// ProgramFolder() + "DOC/" + help language + "/".
QString HelpFolder();
// HelpFolder() + "mframe.htm".
QString HelpStartFile();
// Topic anchor of a page ("#info.htm#page7"); empty for Local Info.
QString HelpTopicAnchor(int pageIndex);
// A double quote, "file:///", the path with backslashes turned into slashes,
// a double quote.
QString FileUrl(const QString& path);
// FileUrl without the quotes, as a URL.
QUrl FileUrlValue(const QString& pathWithAnchor);

// Opens the help at the page's topic: in Environ/HelpViewer when set, else in
// the default browser. Failures are reported through asker().
void ShowHelp(QWidget* parent, int pageIndex);
// The same at any anchor of the start file ("#zaz_opt.htm#Ports").
void ShowHelpAt(QWidget* parent, const QString& anchor);
// Opens a web page or mail link in the user's programs; false when none started.
bool OpenUrl(const QUrl& url);

// Replaceable ways out of the program (tests).
using UrlOpener = std::function<bool(const QUrl&)>;
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args, QString* error)>;
void setUrlOpener(UrlOpener opener);       // nullptr: the desktop's
void setProgramStarter(ProgramStarter starter); // nullptr: a detached process
