#pragma once
// Local Info: the topics that describe this machine in plain text (system,
// processor, memory, sockets, IP/ICMP/UDP/TCP statistics, route table, network
// interfaces, modems) and the writer of each, appending lines to a pane.

#include "app/tool.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class OutputPane;

namespace localinfo {

// Topic tree: node texts, which are also the dispatch keys.
extern const char* const TopicOsCpuMemory;  // "OS, CPU, Memory"
extern const char* const TopicMoreCpu;      // "More about CPU" (child of the above)
extern const char* const TopicSockets;      // "Sockets" (the POSIX sockets)
extern const char* const TopicStatistic;    // "Statistic" (children IP, TCP, UDP, ICMP)
extern const char* const TopicIP;
extern const char* const TopicTCP;
extern const char* const TopicUDP;
extern const char* const TopicICMP;
extern const char* const TopicRoutes;       // "Route Table"
extern const char* const TopicInterfaces;   // "Network Interfaces"
extern const char* const TopicModems;       // "Modems"
extern const char* const TopicAll;          // "All information"

struct TopicNode {
    const char* text;
    int image;             // image of the page's list (-1: none)
    QList<TopicNode> children;
};
QList<TopicNode> TopicTree();

// The topic for a command-line word ("routes", "ip", "all", ...) or a node text; empty when unknown.
QString TopicForWord(const QString& word);
// Words the command line accepts, for its usage text.
QStringList TopicWords();

// Writes the topic into the pane (the caller clears it). An exception of a
// writer adds "Error: " + its message and ends the topic.
void WriteTopic(OutputPane& pane, const QString& topic);
// Whether the refresh button serves the topic (not "All information" or "More about CPU").
bool Refreshable(const QString& topic);

// The running system's display name: PRETTY_NAME of os-release and the kernel release.
QString OsName();

// The single writers.
void WriteCpuInfo(OutputPane& pane);
void WriteMemoryStatus(OutputPane& pane);
void WriteMoreAboutCpu(OutputPane& pane);
void WriteSockets(OutputPane& pane);
void WriteIpStatistics(OutputPane& pane);
void WriteIcmpStatistics(OutputPane& pane);
void WriteUdpStatistics(OutputPane& pane);
void WriteTcpStatistics(OutputPane& pane);
void WriteStatisticsSummary(OutputPane& pane);
// The NetBIOS local interfaces block: each interface's own node status.
void WriteNetBiosInterfaces(OutputPane& pane);
void WriteInterfaces(OutputPane& pane);
void WriteRouteTable(OutputPane& pane);
void WriteModems(OutputPane& pane);

// Value texts of walked objects.
QString RouteAgeText(std::uint32_t seconds); // "01:02:05"
QString TimeTicksText(std::uint32_t ticks);  // "h:m:s" without padding

} // namespace localinfo

// The tool the Local Info page and netvane-cli drive: a run writes one topic
// (localinfo::WriteTopic) and completes.
struct LocalInfoRequest {
    QString topic;   // a node text (localinfo::TopicForWord gives it for a word)
};

class LocalInfoTool : public TypedTool<LocalInfoRequest> {
    Q_OBJECT
public:
    explicit LocalInfoTool(OutputPane& pane, QObject* parent = nullptr);
    bool start(const LocalInfoRequest& request) override;
    void stop() override {}
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return {}; }

private:
    OutputPane& pane_;
    bool running_ = false;
};
