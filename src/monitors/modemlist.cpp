#include "monitors/modemlist.h"

#include "platform/dynlib.h"
#include "platform/paths.h"

#include <QFile>

QList<QVariantMap> ListModems(QString* error)
{
    static ListModemsFn list = nullptr;
    static QString why;
    static const bool loaded = [] {
        const QByteArray path = QFile::encodeName(platform::executableFolder() + QStringLiteral("netvane-modems.so"));
        static platform::DynLib so(path.constData(), QStringLiteral("Modem module (netvane-modems.so)"));
        so.bind(list, "netvane_list_modems");
        why = so.error();
        return so.ok();
    }();
    QList<QVariantMap> modems;
    if (loaded) list(&modems);
    if (error) *error = why;
    return modems;
}
