#pragma once
// The binary list files of the program ("udpcheck.lst", "trfilter.lst"):
// little-endian integers and strings counted by a 32-bit length. The reader is
// bounded: no count from the file reaches past its bytes.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class LeRecordReader {
public:
    explicit LeRecordReader(const QByteArray& data) : data_(data) {}
    bool atEnd() const { return pos_ >= data_.size(); }
    bool u8(quint8* v)
    {
        quint32 x = 0;
        if (!uint(1, &x)) return false;
        *v = quint8(x);
        return true;
    }
    bool u16(quint16* v)
    {
        quint32 x = 0;
        if (!uint(2, &x)) return false;
        *v = quint16(x);
        return true;
    }
    bool u32(quint32* v) { return uint(4, v); }
    bool bytes(int n, QByteArray* out)
    {
        if (!need(n)) return false;
        *out = data_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    // A counted string (at most 65535 bytes); false with its error text.
    bool string(QByteArray* out, QString* error)
    {
        quint32 n = 0;
        if (!u32(&n)) return fail(error);
        if (n > 65535) {
            *error = QStringLiteral("String is too long. File may be corrupt.");
            return false;
        }
        if (!bytes(int(n), out)) return fail(error);
        return true;
    }
    // Sets the short-read error text; returns false.
    static bool fail(QString* error)
    {
        *error = QStringLiteral("Unexpected end of file.");
        return false;
    }

private:
    bool need(qsizetype n) const { return n >= 0 && pos_ + n <= data_.size(); }
    bool uint(int width, quint32* v)
    {
        if (!need(width)) return false;
        *v = 0;
        for (int i = 0; i < width; ++i) *v |= quint32(quint8(data_.at(pos_ + i))) << (8 * i);
        pos_ += width;
        return true;
    }
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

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
