#pragma once
// The modems of the system bus's ModemManager: the properties of each one's
// Modem interface. The bus is spoken by the module "netvane-modems.so" next to
// the program, loaded on the first call; without it, or without ModemManager,
// the list is empty and *error (when given) says why for a missing module.

#include <QList>
#include <QString>
#include <QVariantMap>

QList<QVariantMap> ListModems(QString* error = nullptr);

// The module's entry point.
extern "C" {
using ListModemsFn = void (*)(QList<QVariantMap>* modems);
}
