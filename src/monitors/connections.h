#pragma once
// The connection table (TQxConnectionList) and the rules the Connections page,
// its log and the command line share: state names, the row filter with its
// address list, the port display rule and the row line.

#include "platform/socktable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TPortList;

struct TQxCONNINFO {
    QString RemoteAddr;     // dotted IPv4 or IPv6 text; "0.0.0.0" / "::0" for UDP without a peer
    int RemotePort = 0;     // 0 when there is no remote side
    int State = 0;          // tcpConnState (1 closed .. 12 deleteTCB); UDP 2, a connected UDP socket 5
    QString LocalAddr;
    int LocalPort = 0;
    QString Protocol;       // "TCP", "UDP", "TCPv6", "UDPv6"
};

// One entry of a snapshot: the row as shown, its owner and the kernel's record.
struct ConnEntry {
    TQxCONNINFO info;
    int pid = 0;               // 0 when the owner is not known
    QString process;           // "???" when the owner is not known
    SockRow raw;
};

struct ConnSnapshot {
    std::vector<ConnEntry> entries;   // TCPv4, TCPv6, UDPv4, UDPv6, each sorted by its 4-tuple
    QString error;                    // the text Refresh raises; empty on success
    int hiddenIPv6 = 0;               // IPv4 mode: the IPv6 sockets left out
};

// Reads the tables of the address-family mode (0 IPv4, 1 IPv6, 2 both) and maps
// their owners. Blocking: run it on a worker thread.
ConnSnapshot TakeConnSnapshot(int familyMode);

QString ConnStateName(int state);

class TQxConnectionList {
public:
    void SetFamily(int mode);
    int Family() const { return family_; }
    // Takes a new snapshot at once (on the calling thread); the error text, or empty.
    QString Refresh();
    // Puts a snapshot taken elsewhere (a worker) in place.
    void Apply(ConnSnapshot snapshot);
    int GetCount() const { return static_cast<int>(entries_.size()); }
    // False when i is out of range ("IPConnList: Index out of range").
    bool GetEntry(int i, TQxCONNINFO& out) const;
    int GetPid(int i) const;
    QString GetProcessName(int i) const;
    const ConnEntry& Entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    bool CanDrop() const { return true; }
    bool Drop(int i, QString* error) const;

private:
    int family_ = 0;
    bool taken_ = false;
    std::vector<ConnEntry> entries_;
};

// Drops the established TCP connection with the entry's own 4-tuple (never by
// position): false with the reason.
bool DropConnection(const ConnEntry& entry, QString* error);

// The address list of the filter, parsed once into numeric ranges.
class ConnAddressFilter {
public:
    explicit ConnAddressFilter(const QStringList& lines = {});
    bool Matches(const SockRow& row, bool remote) const;
    bool Empty() const { return v4_.empty() && v6_.empty(); }
    // The first line that is neither an address nor a range of addresses (a
    // host name, a typo); empty when every line is one.
    static QString FirstInvalidLine(const QStringList& lines);

private:
    using V6 = std::array<std::uint8_t, 16>;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> v4_;   // host order, inclusive
    std::vector<std::pair<V6, V6>> v6_;
};

struct ConnFilter {
    bool showTCP = true, showUDP = true, showListen = true, showConn = true, showOther = true;
    int mode = 0;     // 0 not filtered, 1 include, 2 exclude
    int appliesTo = 0; // 0 local, 1 remote, 2 both
    std::shared_ptr<const ConnAddressFilter> addresses = std::make_shared<ConnAddressFilter>();

    // From the ConnList settings and the filter list (settings section, else "CFilter.lst").
    static ConnFilter FromOptions();
    bool Passes(const ConnEntry& entry) const;
};

// The filter list lines: section ConnectionsFilterList, else the data file "CFilter.lst".
QStringList ConnFilterLines();

// Which port the port display rule names: 0 none, 1 local, 2 remote.
int NamedPortSide(int localPort, int remotePort);
// The row line (numeric ports, or with a service name when ports is given).
QString ConnRowLine(const ConnEntry& entry, const TPortList* ports = nullptr);
