// The modems ModemManager knows, read over the system bus. Built as a module of
// its own that Local Info loads when it first lists modems, so that the D-Bus
// library is no part of the programs' start-up.

#include "monitors/modemlist.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

extern "C" Q_DECL_EXPORT void netvane_list_modems(QList<QVariantMap>* modems)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString service = QStringLiteral("org.freedesktop.ModemManager1");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(service).value()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ModemManager1"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // a{oa{sa{sv}}}: object path -> interface -> properties
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginMap();
    while (!arg.atEnd()) {
        arg.beginMapEntry();
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        arg >> path >> interfaces;
        arg.endMapEntry();
        const auto it = interfaces.constFind(QStringLiteral("org.freedesktop.ModemManager1.Modem"));
        if (it != interfaces.constEnd()) modems->append(it.value());
    }
    arg.endMap();
}
