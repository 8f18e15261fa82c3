#pragma once
// Start-up of the socket layer. The kernel's sockets need no library to load
// or version to negotiate; what can fail is creating a socket at all (no IPv4
// support, no descriptors left, a sandbox that forbids it) and reading the
// services database that turns service names ("finger", "whois") into ports.

#include <QString>

struct SocketLayerStart {
    int error = 0;                  // program code of the failed socket() (0: sockets can be created)
    bool ipv6 = false;              // an IPv6 socket could be created too
    bool servicesReadable = false;  // the services database gave at least one entry
    bool started() const { return error == 0; }
};

// Creates (and closes) an IPv4 TCP and UDP socket and an IPv6 UDP socket, and
// reads the first entry of the services database. Remembers the result.
SocketLayerStart StartSocketLayer();
// The result of the last StartSocketLayer() (default: not run, error 0).
const SocketLayerStart& SocketLayerStatus();

// The start-up messages.
QString SocketLayerFailureMessage();   // when no socket can be created
QString ServicesUnreadableMessage();   // when the services database gives nothing
