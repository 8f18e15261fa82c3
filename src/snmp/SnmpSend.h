#pragma once
// The SNMP manager layer: the message record (TSNMPRec) over the codec, one
// blocking request/response exchange over UDP (UdpExchange), the request object
// with retries (TSNMPSend), and the query functions that turn replies into
// display text with the "SNMP error: ..." texts.
//
// Every request gets a fresh random request ID; the exchange uses a connected
// socket, and a datagram counts as the reply only when its ID is the request's
// (anything else is dropped while the deadline runs).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

// One variable binding. Value is the value's text: decimal for numbers, dotted
// text for OIDs and addresses, the raw bytes of strings and Opaque values.
struct TSNMPMib {
    QString OID;
    QByteArray Value;
    int ValueType = 5; // BER tag
};

namespace snmptag {
constexpr int Integer = 2, OctetString = 4, Null = 5, Oid = 6, IpAddress = 0x40, Counter32 = 0x41, Gauge32 = 0x42,
              TimeTicks = 0x43, Opaque = 0x44, Counter64 = 0x46, NoSuchObject = 0x80, NoSuchInstance = 0x81,
              EndOfMibView = 0x82, Float = 120, GetRequest = 0xA0, GetNextRequest = 0xA1, Response = 0xA2,
              SetRequest = 0xA3, TrapV1 = 0xA4, GetBulkRequest = 0xA5;
}

class TSNMPRec {
public:
    TSNMPRec();

    int Version = 0;        // 0 SNMPv1, 1 SNMPv2c
    int PDUType = 0;
    qint32 RequestID = 0;   // random at creation; TSNMPSend gives each request a new one
    int ErrorStatus = 0;    // GetBulk: non-repeaters
    int ErrorIndex = 0;     // GetBulk: max-repetitions
    QByteArray Community = "public";
    // SNMPv1 trap data.
    QString Enterprise;
    QString AgentAddress;
    int GenericTrap = 0;
    int SpecificTrap = 0;
    quint32 TimeStamp = 0;

    void AddVarBind(const QString& oid, const QByteArray& value, int type);
    void DeleteVarBind(int index);
    int VarBindCount() const { return int(binds_.size()); }
    const TSNMPMib* VarBindAt(int index) const;
    // Index of the first binding whose OID text equals oid (a leading "." ignored), or -1.
    int FindVarBind(const QString& oid) const;
    // Version 0, community "public", PDU type, status, index and trap data zero,
    // no bindings; the request ID stays.
    void Clear();

    // The message bytes; empty with *error for an OID or address that cannot be written.
    QByteArray Encode(QString* error = nullptr) const;
    // Fills the record from a message; false (record unchanged) with *error otherwise.
    bool Decode(const QByteArray& data, QString* error = nullptr);

private:
    QList<TSNMPMib> binds_;
};

// A new random request ID (1..2^31-1).
qint32 NewRequestId();

struct UdpExchangeResult {
    int count = 0;      // bytes received; 0 time-out; <0 failure (-2 resolve, -3 socket, -4 send, -5 receive, -8 bind)
    QString error;      // empty on success
    QByteArray reply;
};

// One request/response over UDP with a connected socket. The host is a literal
// or a name; a "::ipv4"/"::ipv6" suffix picks the family. Datagrams that
// `accept` refuses are dropped and the wait goes on until the deadline.
UdpExchangeResult UdpExchange(const QString& host, int port, int timeoutMs, int localPort, const QByteArray& request,
                              int bufferSize, const std::function<bool(const QByteArray&)>& accept = {});
// A flag that ends the calling thread's exchanges early (count 0, "Canceled"),
// looked at every 100 ms while they wait; null: none.
void SetExchangeCancel(const std::atomic_bool* flag);

class TSNMPSend {
public:
    QString Host = QStringLiteral("127.0.0.1");
    int Port = 161;
    int Timeout = 5000;      // ms
    int Retries = 1;         // number of sends
    TSNMPRec Query;
    TSNMPRec Reply;
    QString ErrorText;
    QByteArray Buffer;       // the last encoded request
    // Per-try wait in ms; the default is Timeout / 1000 whole seconds, at least 1.
    int tryWaitMs() const;
    bool exactTimeout = false;  // wait Timeout ms per try (the command line)

    // Sends the request up to Retries times; the first reply whose ID matches is
    // decoded into reply. A reply that does not decode: "Invalid response from
    // SNMP agent"; no answer: the exchange's last error text.
    bool SendRequest(TSNMPRec& request, TSNMPRec& reply);
    bool Execute() { return SendRequest(Query, Reply); }
};

// Query settings of System Info and the command line.
struct TSnmpToolRec {
    QString Host;
    int Port = 161;
    int Timeout = 5000;
    int Retries = 1;
    int Version = 0;
    QByteArray Community = "public";
    bool Float = false;
};

// Host text with an optional ":port" (when the text holds at most one ":") and
// an optional "::ipv4"/"::ipv6" suffix kept on the host.
TSnmpToolRec SetTarget(const QString& host, int defaultPort, int timeoutMs, int retries, int version,
                       const QByteArray& community, bool floatFlag);
std::unique_ptr<TSNMPSend> NewRequest(const TSnmpToolRec& target);

// A value read from a reply.
struct SnmpValue {
    bool ok = false;
    QString oid;
    QByteArray value;   // display text (ReadVarBind rules)
    int type = snmptag::Null;
    QString error;
};

// "SNMP error: Too big" ... for an error status.
QString SnmpErrorText(int status);
// Reads one binding (empty oid: the first) with the display rules: error status,
// missing binding, OCTET STRING text or %XX hex, Opaque floats, exceptions.
SnmpValue ReadVarBind(const TSNMPRec& reply, const QString& oid, bool floatFlag);
// One Get (0xA0) or GetNext (0xA1) of oid; the first binding of the reply is read.
SnmpValue GetValue(TSNMPSend& request, const QString& oid, int pduType = snmptag::GetRequest);

// The walk: GetBulk (v2c; max-repetitions capped at kMaxRepetitions) or GetNext
// (v1) from base, then from the last OID received; `each` returning false stops it. It ends at the first OID
// outside base, at an exception value, at an OID not greater than the one
// before, at a reply without bindings, and at maxCount bindings. Each binding
// reaches `each` as received (raw Value).
constexpr int kMaxRepetitions = 50;
struct WalkResult {
    int count = 0;
    QString error;      // a failed request or an error status (nothing collected yet)
    // The agent broke the walk: a binding's OID not after the one asked for
    // ("OID not increasing: ..."), or a reply without bindings. The walk ends there.
    QString broken;
};
WalkResult WalkBindings(TSNMPSend& request, const QString& base, int maxCount, bool bulk,
                        const std::function<bool(const TSNMPMib&)>& each);
// The walk of the query functions: display texts appended to list.
WalkResult Walk(TSNMPSend& request, const QString& base, int maxCount, bool floatFlag, QStringList* list);
