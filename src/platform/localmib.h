#pragma once
// The machine's own MIB-II, answered without any network traffic from the
// kernel of the network namespace the process runs in: the interfaces group
// (netlink links), the ip group with its address and route tables (netlink
// addresses and routes of the main table), and the icmp, tcp and udp groups
// (/proc/net/snmp, /proc/net/tcp, /proc/net/udp; IPv4, as MIB-II defines them).
//
// The interface is procedural, one variable binding per request: GET reads the
// named instance, GETNEXT the first instance after it in lexicographic order
// across groups, columns and indexes, and fails past the last object. Kernel
// counters wider than 32 bits are delivered as Counter32 modulo 2^32.
//
// Errors are exceptions: ENetstatError for a failed query or an unexpected
// type, EConnListError when the provider cannot read the kernel's tables, and
// EConvertError for identifier text that is no identifier.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace localmib {

// Object identifier: its components in order (length = size()).
using Oid = std::vector<std::uint32_t>;

constexpr int MaxOidComponents = 32;      // the numeric form of the queries
constexpr int MaxFilterOidComponents = 128; // the form the trap filters use

enum class ValueType : std::uint8_t {
    Integer = 2,
    OctetString = 4,
    Null = 5,
    ObjectId = 6,
    IpAddress = 0x40,
    Counter32 = 0x41,
    Gauge32 = 0x42,
    TimeTicks = 0x43,
    Opaque = 0x44,
    Counter64 = 0x46,
    UInteger32 = 0x47,
};

enum class RequestType : std::uint8_t { Get = 0xA0, GetNext = 0xA1 };

struct Value {
    ValueType type = ValueType::Null;
    std::int64_t number = 0; // INTEGER (signed 32), the unsigned 32-bit types, Counter64 (low 63 bits)
    QByteArray bytes;        // OCTET STRING, Opaque, IpAddress (4 bytes, network order)
    Oid oid;                 // OBJECT IDENTIFIER

    static Value integer(std::int32_t v) { return {ValueType::Integer, v, {}, {}}; }
    static Value unsigned32(ValueType t, std::uint64_t v) { return {t, std::int64_t(v & 0xFFFFFFFFu), {}, {}}; }
    static Value octets(const QByteArray& b) { return {ValueType::OctetString, 0, b, {}}; }
    static Value ipAddress(const QByteArray& b) { return {ValueType::IpAddress, 0, b, {}}; }
    static Value objectId(const Oid& o) { return {ValueType::ObjectId, 0, {}, o}; }
};

struct VarBind {
    Oid oid;
    Value value;
};

// SNMP error status of a request.
enum ErrorStatus : int { NoError = 0, NoSuchName = 2, GenErr = 5 };

class ENetstatError : public std::runtime_error {
public:
    explicit ENetstatError(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
class EConnListError : public std::runtime_error {
public:
    explicit EConnListError(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& m) : std::runtime_error(m.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Texts of the provider's failures.
QString NotAvailableText();   // the kernel's tables cannot be read
QString InitErrorText();      // they can be read but make no sense
QString QueryFailedText();    // "SNMP query failed."
QString UnexpectedTypeText(); // "Unexpected result type"

// Raising form: checks once per process that the tables can be read (again
// after a failed quiet attempt); throws EConnListError otherwise.
void LoadAgent();
// Quiet form, safe on any thread: the first call tries; later calls answer
// what that attempt (or a successful LoadAgent) found. Never throws.
bool AgentAvailable();

// One request on one binding, answered in place. Returns false when the call
// itself failed (the tables could not be read); *errorStatus is NoSuchName for
// a GET of a missing instance and for a GETNEXT past the last object.
bool Query(RequestType type, VarBind& binding, int* errorStatus);

// The first instance at or after the identifier (trailing zeros dropped) as a
// 32-bit integer: GET, then GETNEXT on the same binding. Throws ENetstatError
// "SNMP query failed." or "Unexpected result type" (types other than INTEGER,
// Counter32, Gauge32, UInteger32).
std::int32_t ReadInteger(Oid oid);
// Parses the text into the binding (length = number of pieces) and runs one
// GET; true when it succeeded with error status 0. Throws EConvertError.
bool Get(const QString& text, VarBind& binding);
// GETNEXT on the binding; false when the call failed or the walk is past the end.
bool GetNext(VarBind& binding);

// "1.3.6.1" -> {1,3,6,1}; empty text -> {}. A piece that is no number in
// 0..2^32-1, or more pieces than maxComponents, throws EConvertError
// "incorrect OID value `TEXT`".
Oid ParseOid(const QString& text, int maxComponents = MaxOidComponents);
// "1.3.6.1" (no leading dot).
QString OidText(const Oid& oid);

// The value as snmpwalk -On prints it after " = " ("INTEGER: 1", "STRING: \"lo\"",
// "Counter32: 5", "Hex-STRING: 02 4E ...", "IpAddress: 10.0.0.1", "OID: .0.0").
QString SnmpValueText(const Value& value);

// ---- The parts below are exposed for tests. ----

// "Name: A B\nName: 1 2\n" pairs of /proc/net/snmp -> {"Name.A": 1, "Name.B": 2}.
struct NamedCounter {
    QString name;
    std::uint64_t value;
};
std::vector<NamedCounter> ParseProcSnmp(const QByteArray& text);
// The scalars of the ip (4.1..4.19), icmp (5.1..5.26), tcp (6.1..6.12, 6.14,
// 6.15) and udp (7.1..7.4) groups from /proc/net/snmp counters, as sorted bindings.
std::vector<VarBind> ScalarBindings(const std::vector<NamedCounter>& counters);
// tcpConnTable (6.13) from /proc/net/tcp text, udpTable (7.5) from /proc/net/udp text.
std::vector<VarBind> TcpConnBindings(const QByteArray& procNetTcp);
std::vector<VarBind> UdpBindings(const QByteArray& procNetUdp);

// A route of the main IPv4 table, as netlink gives it.
struct Route {
    std::uint32_t dest = 0;     // host order
    int prefixLength = 0;
    std::uint32_t gateway = 0;  // host order, 0 when none
    int ifIndex = 0;
    int metric = 0;             // RTA_PRIORITY
    int protocol = 0;           // RTPROT_*
    int type = 0;               // RTN_*
};
// The main IPv4 routes of the current namespace, in the kernel's order.
bool ReadRoutes(std::vector<Route>* routes, QString* error);

} // namespace localmib
