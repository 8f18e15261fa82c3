// Options > NS Lookup: the resolver or the DNS server asked, and the query.

#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/history.h"
#include "app/settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Radio, "Lookup", "Mode", " Lookup mode  ", "Standard lookup using the system resolver|Advanced Name Server Lookup"},
    {" DNS Server  ", K::EditText, "Lookup", "Server", "Address", "", "Lookup_Mode=1"},
    {" DNS Server  ", K::Spin, "Lookup", "Port", "Port", "", "Lookup_Mode=1"},
    {" DNS Server  ", K::Radio, "Lookup", "Protocol", "Protocol", "UDP|TCP", "Lookup_Mode=1"},
    {" Connection  ", K::Spin, "Lookup", "Timeout", "Timeout (sec)", "", "Lookup_Mode=1"},
    {" Connection  ", K::Spin, "Lookup", "Retries", "Retries", "", "Lookup_Mode=1"},
    {" DNS Query  ", K::Check, "Lookup", "Recursion", "Use recursion", "", "Lookup_Mode=1"},
    {" DNS Query  ", K::Combo, "Lookup", "Query", "Record query: ", "A|ANY|CNAME|HINFO|MX|NS|PTR|SOA|TXT|SPF|AAAA|SRV|NAPTR|CAA|DS|DNSKEY|RRSIG|NSEC|TLSA|SSHFP|SVCB|HTTPS", "Lookup_Mode=1"},
    {" DNS Query  ", K::Combo, "Lookup", "ReplyMode", "Show reply:", "Compact|Medium|Full info", "Lookup_Mode=1"},
};

const OptionHelp kHelp[] = {
    {"Lookup_Mode", "Standard lookup asks the system's resolver; advanced lookup asks the DNS server given below and shows its full answer."},
    {"Lookup_Server", "The DNS server asked in advanced mode: an address or host name. Required for advanced lookup."},
    {"Lookup_Port", "The DNS server's port (53 as a rule)."},
    {"Lookup_Protocol", "Whether the query goes over UDP or TCP."},
    {"Lookup_Timeout", "How many seconds to wait for the server's answer."},
    {"Lookup_Retries", "How many times a query is sent before giving up."},
    {"Lookup_Recursion", "Asks the server to resolve the name fully on your behalf."},
    {"Lookup_Query", "The record type asked for."},
    {"Lookup_ReplyMode", "How much of the answer is shown."},
};
// clang-format on

// History group of the DNS server box.
constexpr int kServerHistoryGroup = 11;

class LookupSheet : public OptionSheet {
    void build() override { addRows(kRows); }

    bool validate() override
    {
        auto* mode = control<QGroupBox>("Lookup_Mode")->findChild<QButtonGroup*>();
        auto* server = control<QComboBox>("Lookup_Server");
        if (mode->checkedId() != 1 || !server->currentText().trimmed().isEmpty()) return true;
        asker().warning(dialog(), QStringLiteral("Settings validation...\r\n\r\nWarning: DNS server address is not specified!"));
        host().selectNode(node());
        server->setFocus();
        return false;
    }

    void store(QStringList&) override
    {
        // The server goes into its history when it changed.
        GlobalOptions& o = Options();
        const QString before = o.Lookup.Server;
        storeRows();
        o.Lookup.Server = o.Lookup.Server.trimmed();
        if (o.Lookup.Server == before) return;
        pushHistory(control<QComboBox>("Lookup_Server"), o.Lookup.Server);
        SetHistoryGroup(kServerHistoryGroup);
    }

    QList<QPair<QString, QComboBox*>> historyBoxes() const override
    {
        return {{QStringLiteral("DNSServersHistory"), control<QComboBox>("Lookup_Server")}};
    }
};

} // namespace

NETVANE_OPTION_SHEET(LookupNode, {.caption = "NS Lookup", .title = "NS Lookup", .pageName = "LookupPage",
                                  .anchor = "#Lookup", .pages = {LookUpPageIndex}, .help = kHelp,
                                  .make = [] { return new LookupSheet; }});
