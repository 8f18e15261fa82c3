#pragma once
// The Port Scanner's HTML report, written from the scan's events.

#include "app/reports.h"
#include "scanners/portscan.h"

#include <functional>

// Port report options: the name written beside a port number.
struct PortReportNames {
    bool showDescription = false;   // "ShowPortDescription"
    bool showHostMessages = false;  // "ShowHostMessages"
    int showName = 0;               // "ShowPortName"
    std::function<QString(int)> name;        // PortName
    std::function<QString(int)> description; // PortDescription
    QString nameOf(int port) const;
    // The settings' choices and the program's port list.
    static PortReportNames fromOptions();
};

QStringList PortHtmlReport(const QList<PortScanEvent>& events, const QString& title, const PortReportNames& names,
                           const ReportContext& ctx);
