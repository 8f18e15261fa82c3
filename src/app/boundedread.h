#pragma once
// Reading a list or filter file whole, with a bound: a file that is larger (or
// a device that never ends, such as /dev/zero) is refused with a clear text
// instead of filling the memory.

#include <QByteArray>
#include <QString>

// The bound for the lists and filters the tools read (host lists, address and
// port lists, filter files): far above any real list.
constexpr qint64 ListFileLimit = qint64(16) << 20;

// The file's bytes, or false with the error text: the system's text when it
// cannot be opened or read, "the file is too large (more than N MB)" when more
// than `limit` bytes can be read from it.
bool ReadBoundedFile(const QString& path, QByteArray* data, QString* error, qint64 limit = ListFileLimit);
