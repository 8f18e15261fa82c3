// Options > HTTP: the request, authorisation, proxy and agent.

#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/history.h"
#include "app/settings.h"

#include <QComboBox>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Combo, "HTTP", "Request", "Request", "HEADER|GET|POST"},
    {"", K::EditText, "HTTP", "PostData", "Post data", "", "HTTP_Request=2"},
    {"", K::Check, "HTTP", "Redirect", "Follow redirect"},
    {" Authorization ", K::Text, "HTTP", "Username", "User name", "", "", 40},
    {" Authorization ", K::Password, "HTTP", "Password", "Password", "", "", 40},
    {" Proxy ", K::EditText, "HTTP", "ProxyHost", "Proxy address"},
    {" Proxy ", K::Spin, "HTTP", "ProxyPort", "Proxy port"},
    {" Proxy authorization ", K::Text, "HTTP", "ProxyUser", "User name", "", "", 40},
    {" Proxy authorization ", K::Password, "HTTP", "ProxyPswd", "Password", "", "", 40},
    {"", K::EditText, "HTTP", "Agent", "Agent",
     "Netvane/2.0|Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"
     "|Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"
     "|Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:115.0) Gecko/20100101 Firefox/115.0"
     "|Mozilla/5.0 (Macintosh; Intel Mac OS X 13_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Safari/605.1.15"
     "|Mozilla/4.0 (compatible; MSIE 6.0)|Opera/9.80 (X11; Linux x86_64) Presto/2.12.388 Version/12.16"
     "|Lynx/2.9.0 libwww-FM/2.14|Wget/1.21.3|curl/7.88.1|aria2/1.36.0"},
    {"", K::Spin, "HTTP", "Timeout", "Timeout (sec)"},
    {"", K::Spin, "HTTP", "BodyLimit", "Body limit (MiB)"},
    {"", K::Check, "HTTP", "ShowTags", "Display HTTP header and HTML tags"},
    {"", K::Check, "HTTP", "CookiesOn", "Allow per-session cookies"},
    {"", K::EditText, "HTTP", "Headers", "Extra headers (Name: value | Name: value)"},
    {"", K::Text, "HTTP", "CAFile", "CA certificate file (PEM)"},
};

const OptionHelp kHelp[] = {
    {"HTTP_Request", "The request sent: HEADER (headers only), GET, or POST with the data below."},
    {"HTTP_PostData", "The data sent with a POST request."},
    {"HTTP_Redirect", "Follows the address of a redirection answer."},
    {"HTTP_Username", "The user name sent to sites that ask for authorisation."},
    {"HTTP_Password", "The password sent to sites that ask for authorisation. It is stored in the settings file, readable by you only."},
    {"HTTP_ProxyHost", "The proxy server's address; empty for a direct connection."},
    {"HTTP_ProxyPort", "The proxy server's port."},
    {"HTTP_ProxyUser", "The user name for the proxy server."},
    {"HTTP_ProxyPswd", "The password for the proxy server. It is stored in the settings file, readable by you only."},
    {"HTTP_Agent", "The browser name sent to the server (User-Agent)."},
    {"HTTP_Timeout", "How many seconds a whole request may take; 0 allows 300 seconds."},
    {"HTTP_BodyLimit", "How many MiB of a reply body are received; the rest is not, and a line says so."},
    {"HTTP_ShowTags", "Shows the answer's headers and HTML tags instead of the text alone."},
    {"HTTP_CookiesOn", "Keeps cookies the server sets for the rest of the session."},
    {"HTTP_Headers", "Request headers added to every request, as Name: value, separated by |. One of the same "
                     "name replaces the program's own; Name: alone drops it."},
    {"HTTP_CAFile", "A PEM file with a server's self-signed certificate or its CA, trusted besides the system's."},
};
// clang-format on

// The boxes with a history: settings section and history group.
struct HistoryBox {
    const char* box;
    const char* section;
    int group;
    QString& (*value)(GlobalOptions&);
};
const HistoryBox kHistories[] = {
    {"HTTP_ProxyHost", "HttpProxyHistory", 14, [](GlobalOptions& o) -> QString& { return o.HTTP.ProxyHost; }},
    {"HTTP_PostData", "HttpDataHistory", 15, [](GlobalOptions& o) -> QString& { return o.HTTP.PostData; }},
    {"HTTP_Agent", "HttpAgentHistory", 16, [](GlobalOptions& o) -> QString& { return o.HTTP.Agent; }},
};

class HttpSheet : public OptionSheet {
    void build() override { addRows(kRows); }

    void store(QStringList&) override
    {
        // A box's text goes into its history when it changed; the agents keep every entry.
        GlobalOptions& o = Options();
        QString before[std::size(kHistories)];
        for (size_t i = 0; i < std::size(kHistories); ++i) before[i] = kHistories[i].value(o);
        storeRows();
        for (size_t i = 0; i < std::size(kHistories); ++i) {
            const HistoryBox& h = kHistories[i];
            if (h.value(o) == before[i]) continue;
            pushHistory(control<QComboBox>(h.box), h.value(o), QLatin1String(h.box) != QLatin1String("HTTP_Agent"));
            SetHistoryGroup(h.group);
        }
    }

    QList<QPair<QString, QComboBox*>> historyBoxes() const override
    {
        QList<QPair<QString, QComboBox*>> boxes;
        for (const HistoryBox& h : kHistories) boxes.append({QLatin1String(h.section), control<QComboBox>(h.box)});
        return boxes;
    }
};

} // namespace

NETVANE_OPTION_SHEET(HttpNode, {.caption = "HTTP", .title = "HTTP", .pageName = "HttpPage", .anchor = "#HTTP",
                                .pages = {HttpPageIndex}, .help = kHelp, .make = [] { return new HttpSheet; }});
