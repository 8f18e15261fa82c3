#pragma once
// The agent options of the SNMP commands: -c COMMUNITY, -v 1|2c, -p PORT, -t MS, -r SENDS.

#include <QByteArray>
#include <QStringList>

struct SnmpArgs {
    QByteArray community = "public";
    int version = 1; // 0 v1, 1 v2c
    int port = 161;
    int timeoutMs = 1000;
    int sends = 6;
    QStringList positional; // everything else, in order ("-1" and "-.1.3" too: OIDs)
};

// Reads the options into `out`, whose fields hold the defaults; false with *why on a bad value.
bool ParseSnmpArgs(const QStringList& args, SnmpArgs* out, QString* why);
