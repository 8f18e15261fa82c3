#pragma once
// Writing the binary list files of the program: little-endian integers and
// strings counted by a 32-bit length. Their readers are in codec/.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// The low `width` bytes of v, least significant first.
inline void PutLe(QByteArray& out, quint32 v, int width)
{
    for (int i = 0; i < width; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A counted string.
inline void PutCounted(QByteArray& out, const QByteArray& bytes)
{
    PutLe(out, quint32(bytes.size()), 4);
    out.append(bytes);
}

// Writes the whole file atomically (a temporary file renamed over it); false
// with the system's error text, the old file kept.
inline bool SaveRecordFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    *error = file.errorString();
    return false;
}
