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

// The local host's name and IPv4 address as the resolver gives them for the
// system's host name ("127.0.0.1" for both when it gives none).
struct LocalHost {
    QString name = QStringLiteral("127.0.0.1");
    QString address = QStringLiteral("127.0.0.1");
};
// Blocking (the resolver): for a worker thread.
LocalHost LookUpLocalHost();
// Whether the topic shows the local host (its lookup runs first, off the UI thread).
bool NeedsLocalHost(const QString& topic);

// Writes the topic into the pane (the caller clears it). An exception of a
// writer adds "Error: " + its message and ends the topic. `host` is the looked
// up local host for the topics that need it (looked up here when null).
void WriteTopic(OutputPane& pane, const QString& topic, const LocalHost* host = nullptr);
// Whether the refresh button serves the topic (not "All information" or "More about CPU").
bool Refreshable(const QString& topic);

// The running system's display name: PRETTY_NAME of os-release and the kernel release.
QString OsName();

// The single writers.
void WriteCpuInfo(OutputPane& pane);
void WriteMemoryStatus(OutputPane& pane);
void WriteMoreAboutCpu(OutputPane& pane);
void WriteSockets(OutputPane& pane, const LocalHost& host);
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
    // A topic that shows the local host is written once its lookup is done; a
    // start meanwhile drops the waiting run (it ends Stopped, having written nothing).
    bool start(const LocalInfoRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return {}; }

private:
    OutputPane& pane_;
    bool running_ = false;
    quint64 run_ = 0;
};
