#pragma once
// The program's socket error codes (the Windows Sockets numbering every tool
// shows) and their texts, mapped from errno and from resolver failures.

#include <QString>

namespace platform {

// Program code for an errno value of a socket call. Values without a socket
// meaning keep their errno number (below 10000).
int SocketErrorFromErrno(int err);
// Program code for a getaddrinfo/getnameinfo result (EAI_*); `savedErrno` is
// used for EAI_SYSTEM.
int ResolverErrorCode(int eaiCode, int savedErrno = 0);

// A name that only an old-style address parser takes ("1.2.3"): refused.
constexpr int kBadDottedAddress = 11010;
// A text with a port or brackets ("host:79", "[::1]"): not a name, never asked for.
constexpr int kHostWithPort = 11011;
// A name IDNA refuses (idna.h): this code when libidn2 cannot be loaded, this
// code plus the library's (negated) reason code otherwise.
constexpr int kInvalidInternationalName = 13000;
constexpr int kInvalidInternationalNameEnd = 13500;

// The message table: "Connection refused" for 10061, ... and "Not a Winsock
// error" for every code the table does not hold.
QString ErrorText(int code);
// ErrorText for program codes; the system's text for a plain errno number
// (what SocketErrorFromErrno could not map).
QString SocketErrorMessage(int code);
// The system's text for an errno value (strerror), without surrounding blanks.
QString SystemErrorText(int err);

// Facts about the socket layer, from what this system really has.
struct SocketLibraryInfo {
    QString version;      // "major.minor" of the running kernel
    QString description;  // what provides the sockets
    QString systemStatus; // "Running"
    int maxSockets = 0;   // descriptors this process may open (RLIMIT_NOFILE)
    int maxUdpDatagram = 0; // largest IPv4 UDP payload
};
SocketLibraryInfo SocketLibrary();

} // namespace platform
