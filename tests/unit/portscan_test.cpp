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
    EXPECT_EQ(PortHint("Port  25 ... Ok !", ports), "Port 25 (smtp) : mail");
    EXPECT_EQ(PortHint("Port  21 ... Ok !", ports), "Port 21 (ftp)");
    EXPECT_EQ(PortHint("Port 8080 ... Connection refused", ports), "Port 8080 : description unknown");
    EXPECT_EQ(PortHint("Address : 10.0.0.1", ports), QString());
    EXPECT_EQ(PortHint("Port x", ports), QString());
}

TEST(PortScan, KeepOnlyFound)
{
    const QStringList pane{"",
                           "Address : 10.0.0.1",
                           "Name    : a.lab",
                           "Ping .... Ok, Time : 1",
                           "Port  22 ... Ok !",
                           "  SSH-2.0-test",
                           "Port  23 ... Connection refused",
                           "1 (of 2) open port(s) detected",
                           "",
                           "",
                           "Address : 10.0.0.2",
                           "Name    : not resolved",
                           "Ping .... no reply",
                           "",
                           "Done",
                           ""};
    EXPECT_EQ(CompactPortScan(pane), (QStringList{"", "Address : 10.0.0.1", "Name    : a.lab", "Ping .... Ok, Time : 1",
                                                  "Port  22 ... Ok !", "  SSH-2.0-test", "1 (of 2) open port(s) detected",
                                                  ""}));
}

} // namespace
