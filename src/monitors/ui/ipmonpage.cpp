// The IP Monitor page: three charts (TCP on top, UDP and ICMP below) fed with
// the per-interval packet counts of the local MIB-II, as the IP Monitor tool
// (the one netvane-cli drives) samples them. Sampling starts when the page is
// shown, goes on while other pages are in front, and stops some 20 s after the
// page was left.

#include "app/outputpane.h"
#include "app/settings.h"
#include "monitors/ipmonitor.h"
#include "monitors/ui/monitor.h"
#include "uikit/asker.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int SplitterMinimum = 15;
constexpr qint64 AutoStopSeconds = 20;

struct ChartParts {
    TQxMonitor* chart = nullptr;
    QLabel* labels[3] = {nullptr, nullptr, nullptr}; // in, out, error
};

class IpMonitorBinding : public ToolBinding {
public:
    explicit IpMonitorBinding(ToolPage* page) : ToolBinding(page)
    {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("MonitorBody"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        splitter1_ = new QSplitter(Qt::Vertical);
        splitter1_->setObjectName(QStringLiteral("Splitter1"));
        splitter2_ = new QSplitter(Qt::Horizontal);
        splitter2_->setObjectName(QStringLiteral("Splitter2"));
        for (QSplitter* s : {splitter1_, splitter2_}) s->setChildrenCollapsible(false);
        tcp_ = makeChart("QxMonitor1", "TCP packets In/Out/Error", 32,
                         {{"TcpInLabel", "Count of TCP input packets"}, {"TcpOutLabel", "Count of TCP output packets"}});
        udp_ = makeChart("QxMonitor2", "UDP packets In/Out/Error", 10,
                         {{"UdpInLabel", "Count of UDP input packets"}, {"UdpOutLabel", "Count of UDP output packets"},
                          {"UdpErrLabel", "Count of UDP error packets"}});
        icmp_ = makeChart("QxMonitor3", "ICMP In/Out/Error", 10,
                          {{"IcmpInLabel", "Count of ICMP input packets"}, {"IcmpOutLabel", "Count of ICMP output packets"},
                           {"IcmpErrLabel", "Count of ICMP error packets"}});
        splitter1_->addWidget(tcp_.chart);
        splitter1_->addWidget(splitter2_);
        splitter2_->addWidget(udp_.chart);
        splitter2_->addWidget(icmp_.chart);
        column->addWidget(splitter1_);
        page->setBody(body);
        body->installEventFilter(this);
        connect(splitter1_, &QSplitter::splitterMoved, this, [this] { rememberShares(); });
        connect(splitter2_, &QSplitter::splitterMoved, this, [this] { rememberShares(); });

        tool_ = new IpMonitorTool(pane_, this);
        bindTool(tool_);
        connect(tool_, &Tool::record, this, [this](const ResultRecord& r) {
            if (const auto* s = r.as<IpMonSample>()) sampled(*s);
        });
        connect(tool_, &IpMonitorTool::sampleFailed, this, [this](const QString& error) {
            pane_.clear();
            if (!tickErrorShown_) { // said once; the next ticks try again quietly
                tickErrorShown_ = true;
                asker().error(this->page()->widget(), error);
            }
        });
        connect(tool_, &Tool::finished, this, [this] { this->page()->setStatusIconVisible(false); });
        applySettings();
    }

    bool start() override { return false; } // the page has no Start button: showing it starts
    void pageActivated() override
    {
        applySettings();
        placePanels();
        startSampling();
    }
    void windowActivated() override { applySettings(); }

    void collectFields(ToolFieldMap& fields) override
    {
        fields.insert(QStringLiteral("IP_Monitor/HProp"), QString::number(std::lround(shareH_ * 100000)));
        fields.insert(QStringLiteral("IP_Monitor/VProp"), QString::number(std::lround(shareV_ * 100000)));
    }
    void applyFields(const ToolFieldMap& fields) override
    {
        shareH_ = fields.value(QStringLiteral("IP_Monitor/HProp"), QStringLiteral("50000")).toDouble() / 100000;
        shareV_ = fields.value(QStringLiteral("IP_Monitor/VProp"), QStringLiteral("50000")).toDouble() / 100000;
        if (!(shareH_ > 0 && shareH_ < 1)) shareH_ = 0.5;
        if (!(shareV_ > 0 && shareV_ < 1)) shareV_ = 0.5;
        placePanels();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) placePanels();
        return ToolBinding::eventFilter(watched, event);
    }

private:
    ChartParts makeChart(const char* name, const char* hint, int listSize,
                         std::initializer_list<std::pair<const char*, const char*>> labels)
    {
        ChartParts parts;
        auto* chart = new TQxMonitor;
        chart->setObjectName(QLatin1String(name));
        chart->setToolTip(QLatin1String(hint));
        chart->setListSize(listSize);
        chart->setStartFrom0(false);
        chart->setMinimumSize(SplitterMinimum, SplitterMinimum);
        QPalette pal = chart->palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        chart->setPalette(pal);
        auto* stack = new QVBoxLayout(chart);
        stack->setContentsMargins(3, 2, 0, 0);
        stack->setSpacing(0);
        int i = 0;
        for (const auto& [labelName, labelHint] : labels) {
            auto* label = new QLabel(QStringLiteral("0"), chart);
            label->setObjectName(QLatin1String(labelName));
            label->setToolTip(QLatin1String(labelHint));
            label->setAttribute(Qt::WA_TranslucentBackground);
            stack->addWidget(label);
            parts.labels[i++] = label;
        }
        stack->addStretch(1);
        parts.chart = chart;
        return parts;
    }

    Workbench* window() const { return page()->window(); }
    bool pageIsActive() const { return window() && window()->ActivePageIndex() == IPMonitorPageIndex; }

    void applySettings()
    {
        const auto& o = Options().IPMonitor;
        tool_->setInterval(o.MonTime);
        const int grids[3][2] = {{o.TCPMonX, o.TCPMonY}, {o.UDPMonX, o.UDPMonY}, {o.ICMPmonX, o.ICMPMonY}};
        ChartParts* charts[3] = {&tcp_, &udp_, &icmp_};
        for (int c = 0; c < 3; ++c) {
            TQxMonitor* chart = charts[c]->chart;
            chart->setXGrids(grids[c][0]);
            chart->setYGrids(grids[c][1]);
            chart->setColor(StandardColor(o.Color[size_t(c * 5)]));
            chart->setColorGrid(StandardColor(o.Color[size_t(c * 5 + 1)]));
            for (int s = 0; s < 3; ++s) {
                const QColor color = StandardColor(o.Color[size_t(c * 5 + 2 + s)]);
                chart->setColorLine(s, color);
                if (QLabel* label = charts[c]->labels[s]) {
                    QPalette pal = label->palette();
                    pal.setColor(QPalette::WindowText, color);
                    label->setPalette(pal);
                    label->setVisible(o.ShowCounters);
                }
            }
        }
    }

    // A run until stopped: left for 20 s, the page stops it.
    void startSampling()
    {
        lastSeen_ = QDateTime::currentDateTimeUtc();
        if (tool_->isRunning()) return;
        pane_.clear();
        IpMonRequest request;
        request.intervalMs = Options().IPMonitor.MonTime;
        if (!tool_->start(request)) {
            asker().error(page()->widget(), tool_->errorText());
            return;
        }
        tickErrorShown_ = false;
        page()->setStatusIconVisible(true);
    }

    void sampled(const IpMonSample& s)
    {
        // Only the charts keep the samples.
        pane_.clear();
        clearRecords();
        const IpCounters& d = s.deltas;
        const IpCounters& totals = s.totals;
        tickErrorShown_ = false;
        tcp_.chart->AddValue1(int(d.tcpIn));
        tcp_.chart->AddValue2(int(d.tcpOut));
        udp_.chart->AddValue1(int(d.udpIn));
        udp_.chart->AddValue2(int(d.udpOut));
        icmp_.chart->AddValue1(int(d.icmpIn));
        icmp_.chart->AddValue2(int(d.icmpOut));
        udp_.chart->AddValue3(int(d.udpErr));
        icmp_.chart->AddValue3(int(d.icmpErr));
        const std::uint32_t values[3][3] = {{totals.tcpIn, totals.tcpOut, 0},
                                            {totals.udpIn, totals.udpOut, totals.udpErr},
                                            {totals.icmpIn, totals.icmpOut, totals.icmpErr}};
        const ChartParts* charts[3] = {&tcp_, &udp_, &icmp_};
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 3; ++s)
                if (QLabel* label = charts[c]->labels[s]) label->setText(QString::number(values[c][s]));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (pageIsActive()) lastSeen_ = now;
        else if (lastSeen_.secsTo(now) > AutoStopSeconds) tool_->stop();
    }

    void rememberShares()
    {
        const int hAvail = splitter1_->height() - splitter1_->handleWidth();
        const int wAvail = splitter2_->width() - splitter2_->handleWidth();
        shareH_ = hAvail > 0 ? double(tcp_.chart->height()) / hAvail : 0.5;
        shareV_ = wAvail > 0 ? double(udp_.chart->width()) / wAvail : 0.5;
        if (!(shareH_ > 0 && shareH_ < 1)) shareH_ = 0.5;
        if (!(shareV_ > 0 && shareV_ < 1)) shareV_ = 0.5;
    }

    void placePanels()
    {
        if (!(shareH_ > 0.0001 && shareV_ > 0.0001)) return;
        const int hAvail = splitter1_->height() - splitter1_->handleWidth();
        const int wAvail = splitter2_->width() - splitter2_->handleWidth();
        if (hAvail <= 2 * SplitterMinimum || wAvail <= 2 * SplitterMinimum) return;
        const int top = std::max(SplitterMinimum, int(std::nearbyint(shareH_ * hAvail)));
        const int left = std::max(SplitterMinimum, int(std::nearbyint(shareV_ * wAvail)));
        splitter1_->setSizes({top, hAvail - top});
        splitter2_->setSizes({left, wAvail - left});
    }

    QSplitter* splitter1_;
    QSplitter* splitter2_;
    ChartParts tcp_, udp_, icmp_;
    MemoryPane pane_;   // the tool's lines: the page shows its charts instead
    IpMonitorTool* tool_;
    QDateTime lastSeen_;
    double shareH_ = 0.5, shareV_ = 0.5;
    bool tickErrorShown_ = false;
};

} // namespace

NETVANE_TOOL_PAGE(IPMonitorPageIndex, IpMonitorBinding);

// Neither saved as text nor printed.
static const bool ipMonitorSaver = RegisterPageSaver(IPMonitorPageIndex, PageSaver{.printable = false, .savesText = false});
