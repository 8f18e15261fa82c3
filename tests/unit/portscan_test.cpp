#include "scanners/portscan.h"

#include "qtprint.h"

#include <gtest/gtest.h>

namespace {

TEST(PortScan, DecodeSendString)
{
    const struct { const char* text; QByteArray bytes; } cases[] = {
        {"help^M^J", "help^M^J"},                    // the default goes out as typed
        {"GET / HTTP/1.0%0D%0A%0D%0A", "GET / HTTP/1.0\r\n\r\n"},
        {"%41%4a%zz", QByteArray("A\x4a") + char((35 * 16 + 35) % 256)},   // letters count 10-35
        {"100%", "100%"},
        {"%4", "%4"},
        {"%-1", "%-1"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeSendString(c.text), c.bytes) << c.text;
}

TEST(PortScan, TidyIndentsBannerLines)
{
    EXPECT_EQ(TidyProbeLines({"Port  25 ... Ok !\r\n", "220 one\r\n220 two\r\n", "  \r\n", "x\ry"}),
              (QStringList{"Port  25 ... Ok !", "  220 one\r\n  220 two", "  x\r  y"}));
}

TEST(PortScan, Hints)
{
    TPortList ports;   // the built-in entries
    EXPECT_EQ(PortHint(25, ports), "Port 25 (smtp) : mail");
    EXPECT_EQ(PortHint(21, ports), "Port 21 (ftp)");
    EXPECT_EQ(PortHint(8080, ports), "Port 8080 : description unknown");
}

PortScanEvent portEvent(int port, PortState state, const QString& line, const QStringList& banner = {})
{
    PortScanEvent e{PortScanEvent::Port, QString(), {}};
    e.port.port = port;
    e.port.state = state;
    e.port.line = line;
    e.port.bannerLines = banner;
    return e;
}

// Keep found drops what was not found from the events, and the pane is
// written again from what is left.
TEST(PortScan, KeepOnlyFound)
{
    using E = PortScanEvent;
    const QList<E> events{
        {E::Host, "10.0.0.1", {}},
        {E::Note, "Name    : a.lab", {}},
        {E::Note, "Ping .... Ok, Time : 1", {}},
        portEvent(22, PortState::Open, "Port  22 ... Ok !", {"  SSH-2.0-test"}),
        portEvent(23, PortState::Closed, "Port  23 ... Connection refused"),
        {E::Summary, "1 (of 2) open port(s) detected", {}},
        {E::Host, "10.0.0.2", {}},
        {E::Note, "Name    : not resolved", {}},
        {E::Note, "Ping .... no reply", {}},
        {E::Closing, "Done", {}},
        {E::Message, "List of ports not specified.", {}},
    };
    const QList<E> kept = KeepFoundPortEvents(events);
    ASSERT_EQ(kept.size(), 6);
    EXPECT_EQ(kept.at(3).port.port, 22);
    EXPECT_EQ(kept.at(5).kind, E::Message);
    EXPECT_EQ(PortScanLines(kept),
              (QStringList{"", "Address : 10.0.0.1", "Name    : a.lab", "Ping .... Ok, Time : 1", "Port  22 ... Ok !",
                           "  SSH-2.0-test", "1 (of 2) open port(s) detected", "", "List of ports not specified.", ""}));
}

} // namespace
