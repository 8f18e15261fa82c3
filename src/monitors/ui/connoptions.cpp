// Options > Connections: the connection table's refresh, log, names, filter
// and the address filter's lines (raw section "ConnectionsFilterList").

#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Check, "ConnList", "AutoRefreh", "Auto refresh every"},
    {"", K::Spin, "ConnList", "RefrehTime", "msec", "", "ConnList_AutoRefreh"},
    {"", K::Check, "ConnList", "ConnSaveLog", "Save to log file"},
    {"", K::Text, "ConnList", "ConnLogFile", "Log file", "", "ConnList_ConnSaveLog"},
    {"", K::Check, "ConnList", "ConnShowHostName", "Display host names"},
    {"", K::Check, "ConnList", "ConnShowPorts", "Display port names"},
    {" Filter  ", K::Radio, "ConnList", "ConnIPVer", "Address family", "IPv4|IPv6|IPv4 && IPv6"},
    {" Filter  ", K::Check, "ConnList", "ConnShowTCP", "Show TCP ports"},
    {" Filter  ", K::Check, "ConnList", "ConnShowUDP", "Show UDP ports"},
    {" Filter  ", K::Check, "ConnList", "ConnShowListen", "Show listening ports"},
    {" Filter  ", K::Check, "ConnList", "ConnShowConn", "Show connected ports"},
    {" Filter  ", K::Check, "ConnList", "ConnShowOther", "Show other statuses"},
};

// Beside them: the address filter.
const OptionRow kAddressRows[] = {
    {"", K::Radio, "ConnList", "ConnFilterMode", " Address filter  ", "Not filtered|Include filter|Exclude filter"},
    {"", K::Radio, "ConnList", "ConnFilterMode2", " Apply for  ", "Local IP|Remote IP|Both", "ConnList_ConnFilterMode!=0"},
};

const OptionHelp kHelp[] = {
    {"ConnList_AutoRefreh", "Refreshes the connection table automatically at the interval given."},
    {"ConnList_RefrehTime", "The refresh interval of the connection table in milliseconds."},
    {"ConnList_ConnSaveLog", "Writes each change of the connection table into the log file."},
    {"ConnList_ConnLogFile", "The log file of the connection monitor."},
    {"ConnList_ConnShowHostName", "Shows host names instead of addresses (names are looked up, which takes time)."},
    {"ConnList_ConnShowPorts", "Shows service names of well-known ports instead of numbers."},
    {"ConnList_ConnIPVer", "Which address family's connections are shown. IPv6 is offered only when the system has IPv6 connection tables."},
    {"ConnList_ConnShowTCP", "Shows TCP connections and listeners."},
    {"ConnList_ConnShowUDP", "Shows UDP endpoints."},
    {"ConnList_ConnShowListen", "Shows ports that are listening for connections."},
    {"ConnList_ConnShowConn", "Shows established connections."},
    {"ConnList_ConnShowOther", "Shows connections in other states (closing, waiting)."},
    {"ConnList_ConnFilterMode", "Shows every connection, only those matching the address list, or all except those."},
    {"ConnList_ConnFilterMode2", "Whether the address list is matched against the local address, the remote address or either."},
    {"ConnFilterMemo", "The addresses of the filter, one address or range (from - to) per line."},
};
// clang-format on

const QString kFilterSection = QStringLiteral("ConnectionsFilterList");

class ConnectionsSheet : public OptionSheet {
    QPlainTextEdit* filter_ = nullptr;
    bool ipv6_ = true;

    void build() override
    {
        const auto [left, right] = addTwoColumns();
        addRows(kRows, left);
        addRows(kAddressRows, right);
        filter_ = new QPlainTextEdit;
        filter_->setObjectName(QStringLiteral("ConnFilterMemo"));
        filter_->setToolTip(QStringLiteral("One address or range per line"));
        filter_->setMaximumHeight(90);
        right->addWidget(filter_);
        left->addStretch();
        right->addStretch();
    }

    void load() override
    {
        loadRows();
        // IPv6 connections can be chosen only where the system lists them.
        QButtonGroup* family = control<QGroupBox>("ConnList_ConnIPVer")->findChild<QButtonGroup*>();
        ipv6_ = QFileInfo::exists(QStringLiteral("/proc/net/tcp6"));
        if (!ipv6_ && family->checkedId() == 1) family->button(0)->setChecked(true);
        // The filter lines: the raw section, else the shipped file.
        QStringList lines;
        if (!TQxIniFile(SettingsFilePath()).ReadRawSection(kFilterSection, lines)) {
            QFile file(FindDataFile(QStringLiteral("CFilter.lst")));
            if (file.open(QIODevice::ReadOnly)) lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        }
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        filter_->setPlainText(lines.join(QLatin1Char('\n')));
    }

    void updateEnabling() override
    {
        OptionSheet::updateEnabling();
        if (filter_) filter_->setEnabled(usable(QStringLiteral("ConnList_ConnFilterMode!=0")));
        if (!ipv6_) control<QGroupBox>("ConnList_ConnIPVer")->setEnabled(false);
    }

    void store(QStringList& errors) override
    {
        storeRows();
        QStringList lines = filter_->toPlainText().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
        QString error;
        if (!TQxIniFile(SettingsFilePath()).WriteRawSection(kFilterSection, lines, &error)) errors.append(error);
    }
};

} // namespace

NETVANE_OPTION_SHEET(ConnNode, {.caption = "Connections", .title = "Connection Monitor", .pageName = "ConnPage",
                                .anchor = "#Connections", .pages = {ConnectionsPageIndex}, .help = kHelp,
                                .make = [] { return new ConnectionsSheet; }});
