#pragma once
// Text helpers of the HTTP tool: HTML to plain text, and a reply body decoded
// by its character set.

#include <QByteArray>
#include <QString>

// HTML to plain text: comments and applet/object/script blocks removed, line
// breaks for <p>, <br>, <tr>, <li> and </td>, other tags removed, a few
// entities replaced, lines cleaned up and the whole text trimmed.
QString HtmlToText(const QString& html);

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8"
// -> "UTF-8"), unquoted; empty when there is none.
QString ContentTypeCharset(const QString& contentType);

// The charset a page names in its first bytes (<meta charset=...> or
// <meta http-equiv ... content="...; charset=...">); empty when none.
QString MetaCharset(const QByteArray& body);

// A body as text: the header's charset, else the page's meta charset, else
// UTF-8 when the bytes are valid UTF-8, else ISO-8859-1. A charset that is not
// known is reported in *unknown (when given) and the bytes are read as UTF-8.
QString DecodeHttpBody(const QByteArray& body, const QString& contentType, QString* unknown = nullptr);
