#pragma once
// Texts of the NS Lookup tool: the query types it asks for, record type names,
// durations, and the listing of a reply in its three levels of detail.

#include "app/outputpane.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The query types offered, in the order of the Lookup/Query setting.
struct DnsQueryType {
    const char* name;
    std::uint16_t number;
};
constexpr DnsQueryType kDnsQueryTypes[] = {
    {"A", 1},     {"ANY", 255},  {"CNAME", 5}, {"HINFO", 13}, {"MX", 15},     {"NS", 2},     {"PTR", 12},
    {"SOA", 6},   {"TXT", 16},   {"SPF", 99},  {"AAAA", 28},  {"SRV", 33},    {"NAPTR", 35}, {"CAA", 257},
    {"DS", 43},   {"DNSKEY", 48}, {"RRSIG", 46}, {"NSEC", 47}, {"TLSA", 52},  {"SSHFP", 44}, {"SVCB", 64},
    {"HTTPS", 65}};
constexpr int kDnsQueryTypeCount = int(sizeof kDnsQueryTypes / sizeof kDnsQueryTypes[0]);
// The type number of a query-type name of the list, of any other record type's
// mnemonic ("DNAME") or of "TYPE<n>" (any case); 0 for anything else.
std::uint16_t DnsQueryTypeNumber(const QString& name);
// The name shown for a query type: the list's name, else the record type name.
QString DnsQueryTypeName(std::uint16_t number);

// Record type names for display: "A", "NS", ... and "TYPE<n>" for a type without a mnemonic.
QString DnsTypeName(std::uint16_t type);

// Non-zero parts of a span of seconds: "1 day 1 hour 1 min 1 sec", "2 hours"; empty for 0.
QString DurationText(qint64 seconds);

enum class DnsReplyMode { Compact = 0, Medium = 1, Full = 2 };

// The pane lines of a reply. A reply shorter than its counts and lengths claim
// is listed as far as it could be read, then "  Error: " + what was wrong.
QStringList DnsReplyLines(const QByteArray& reply, DnsReplyMode mode);
// Appends DnsReplyLines to the pane.
void FormatDnsReply(OutputPane& pane, const QByteArray& reply, DnsReplyMode mode);

// Why a reply is no answer (shorter than its header or its counts claim, no
// question, not readable); empty for a readable reply of any return code,
// a header alone with a refusal's code included.
QString DnsReplyFault(const QByteArray& reply);
// The data of each answer record as dig +short prints it (A, AAAA, names,
// "pref exchange", quoted character-strings, SOA fields); for the records of a
// run and for comparisons.
QStringList DnsAnswerValues(const QByteArray& reply);
