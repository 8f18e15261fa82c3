#include "net/lookupcalls.h"

#include "platform/resolver.h"
#include "platform/sockerr.h"

// ---------------------------------------------------------------- plain functions

quint32 NameToAddr(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return INADDR_NONE;
    if (auto a = ParseDottedAddr(t)) return *a;
    const LookupResult r = RunLookup(LookupQuery::forward(t));
    return r.ok() ? r.entry.addresses.first().ipv4() : INADDR_NONE;
}

QString AddrToName(quint32 netOrderAddr)
{
    const LookupResult r = RunLookup(LookupQuery::reverseOf(TVarSin::fromIPv4(netOrderAddr)));
    if (r.ok() && !r.entry.name.isEmpty()) return r.entry.name;
    return AddrToText(netOrderAddr);
}

QString LocalHostName()
{
    const QString host = platform::SystemHostName();
    if (host.isEmpty()) return QStringLiteral("127.0.0.1");
    const LookupResult r = RunLookup(LookupQuery::forward(host));
    if (!r.ok() || r.entry.name.isEmpty()) return QStringLiteral("127.0.0.1");
    return r.entry.name;
}

quint32 LocalAddress()
{
    const QString host = platform::SystemHostName();
    if (!host.isEmpty()) {
        const LookupResult r = RunLookup(LookupQuery::forward(host));
        if (r.ok()) return r.entry.addresses.first().ipv4();
    }
    return htonl(INADDR_LOOPBACK);
}

bool NameToSinBlocking(const QString& name, TVarSin& sin, int* error)
{
    LookupResult r;
    if (name.trimmed().isEmpty()) r.error = 11001; // a lookup would refuse it as an argument (10022)
    else r = RunLookup(LookupQuery::forward(name, LookupFamily::Choose));
    if (error) *error = r.error;
    if (!r.ok()) return false;
    sin = r.entry.addresses.first();
    return true;
}

QString SinToNameBlocking(const TVarSin& sin)
{
    return RunLookup(LookupQuery::reverseOf(sin)).entry.name;
}

// ---------------------------------------------------------------- TDNSLookUp

TDNSLookUp::TDNSLookUp(QObject* parent) : QObject(parent) {}

TDNSLookUp::~TDNSLookUp() { handle_.cancel(); }

void TDNSLookUp::LookupName(const QString& name) { start(name, false); }
void TDNSLookUp::LookupAddress(const QString& dottedText) { start(dottedText, true); }

void TDNSLookUp::Cancel()
{
    if (!handle_.pending()) return;
    handle_.cancel(); // the worker's answer will find no one
    handle_ = LookupHandle();
    finish(10004, nullptr);
}

void TDNSLookUp::raiseError(const QString& text)
{
    errorText_ = text;
    if (OnError) OnError(this, text);
}

void TDNSLookUp::start(const QString& text, bool reverse)
{
    Cancel();
    errorText_.clear();
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        raiseError(QStringLiteral("DNS lookup: invalid host name."));
        finish(10022, nullptr);
        return;
    }
    LookupQuery query = LookupQuery::forward(t);
    if (reverse) {
        const auto addr = ParseDottedAddr(t);
        if (!addr) {
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2").arg(t).arg(10022));
            finish(10022, nullptr);
            return;
        }
        query = LookupQuery::reverseOf(TVarSin::fromIPv4(*addr));
    }
    handle_ = StartLookup(query, nullptr, this, [this](const LookupResult& r) {
        handle_ = LookupHandle();
        finish(r.error, r.ok() ? &r.entry : nullptr);
    });
    if (!handle_.started()) {
        handle_.cancel();
        handle_ = LookupHandle();
        const int code = 10055;
        if (reverse)
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2").arg(t).arg(code));
        else
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2 (%3)")
                           .arg(t).arg(code).arg(platform::ErrorText(code)));
        finish(code, nullptr);
    }
}

void TDNSLookUp::finish(int error, const THostEntry* entry)
{
    error_ = error;
    entry_ = entry ? *entry : THostEntry{};
    if (OnDone) OnDone(this, entry ? &entry_ : nullptr, error);
}

// ---------------------------------------------------------------- TLookupThread

TLookupThread::TLookupThread(const QString& addressText, QObject* parent)
    : QObject(parent), text_(addressText)
{
    const auto a = ParseDottedAddr(addressText.trimmed());
    if (!a) {
        done_ = true;
        return;
    }
    addr_ = *a;
    handle_ = StartLookup(LookupQuery::reverseOf(TVarSin::fromIPv4(addr_)), nullptr, this,
                          [this](const LookupResult& r) {
                              name_ = r.entry.name;
                              error_ = r.error;
                              done_ = true;
                              emit finished(this);
                          });
    if (!handle_.started()) {
        handle_.cancel();
        error_ = 10055;
        done_ = true;
    }
}

TLookupThread::~TLookupThread() { handle_.cancel(); }
