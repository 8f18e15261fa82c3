#include "app/boundedread.h"

#include <QFile>

bool ReadBoundedFile(const QString& path, QByteArray* data, QString* error, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Read to the end rather than trust the size: /proc files report 0, devices
    // and pipes report nothing useful.
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const qint64 room = limit + 1 - bytes.size();
        const qint64 n = file.read(buffer, qMin<qint64>(sizeof buffer, room));
        if (n < 0) {
            if (error) *error = file.errorString();
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > limit) {
            if (error)
                *error = limit >= (qint64(1) << 20)
                             ? QStringLiteral("the file is too large (more than %1 MB)").arg(limit >> 20)
                             : QStringLiteral("the file is too large (more than %1 bytes)").arg(limit);
            return false;
        }
    }
    *data = std::move(bytes);
    return true;
}
