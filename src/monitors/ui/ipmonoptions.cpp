// Options > IP Monitor: the graphs' refresh, grids, counters and colours
// (indexes into a 16-colour grid).

#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"
#include "uikit/screenfit.h"

#include "app/settings.h"

#include <QButtonGroup>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Seconds, "IP_Monitor", "MonTime", "Refresh interval (sec)"},
    {"", K::Spin, "IP_Monitor", "TCPMonX", "TCP monitor X-Grids"},
    {"", K::Spin, "IP_Monitor", "TCPMonY", "TCP monitor Y-Grids"},
    {"", K::Spin, "IP_Monitor", "UDPMonX", "UDP monitor X-Grids"},
    {"", K::Spin, "IP_Monitor", "UDPMonY", "UDP monitor Y-Grids"},
    {"", K::Spin, "IP_Monitor", "ICMPmonX", "ICMP monitor X-Grids"},
    {"", K::Spin, "IP_Monitor", "ICMPMonY", "ICMP monitor Y-Grids"},
    {"", K::Check, "IP_Monitor", "ShowCounters", "Show packet counters"},
};

const OptionHelp kHelp[] = {
    {"IP_Monitor_MonTime", "How often the graphs are updated, in seconds."},
    {"IP_Monitor_TCPMonX", "Vertical grid lines of the TCP graph."},
    {"IP_Monitor_TCPMonY", "Horizontal grid lines of the TCP graph."},
    {"IP_Monitor_UDPMonX", "Vertical grid lines of the UDP graph."},
    {"IP_Monitor_UDPMonY", "Horizontal grid lines of the UDP graph."},
    {"IP_Monitor_ICMPmonX", "Vertical grid lines of the ICMP graph."},
    {"IP_Monitor_ICMPMonY", "Horizontal grid lines of the ICMP graph."},
    {"IP_Monitor_ShowCounters", "Shows the packet counters beside the graphs."},
    {"MonitorColorTree", "The parts of the three graphs; select one to choose its colour in the grid."},
    {"ColorGrid", "Click a colour to use it for the part selected in the tree."},
};
// clang-format on

// Colour i (0..15) of the 16-colour grid.
QRgb paletteColor(int index)
{
    static const QRgb colors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return qRgb(qRed(colors[index & 15]), qGreen(colors[index & 15]), qBlue(colors[index & 15]));
}

class IpMonitorSheet : public OptionSheet {
    std::array<int, 15> colors_{};
    QTreeWidget* tree_ = nullptr;
    QWidget* grid_ = nullptr;
    QButtonGroup* buttons_ = nullptr;

    int currentSlot() const
    {
        QTreeWidgetItem* item = tree_->currentItem();
        return item ? item->data(0, Qt::UserRole).toInt() : -1;
    }

    void build() override
    {
        addRows(kRows);
        auto* box = new QGroupBox(QStringLiteral("Colors"));
        auto* row = new QHBoxLayout(box);
        tree_ = new QTreeWidget;
        tree_->setObjectName(QStringLiteral("MonitorColorTree"));
        tree_->setHeaderHidden(true);
        const QList<QPair<const char*, QStringList>> groups = {
            {"TCP Monitor", {"Background", "Grid", "In Packets", "Out Packets"}},
            {"UDP Monitor", {"Background", "Grid", "In Packets", "Out Packets", "Error"}},
            {"ICMP Monitor", {"BackGround", "Grid", "In", "Out", "Error"}},
        };
        for (int g = 0; g < groups.size(); ++g) {
            auto* top = new QTreeWidgetItem(tree_, {QString::fromLatin1(groups.at(g).first)});
            top->setData(0, Qt::UserRole, -1);
            for (int i = 0; i < groups.at(g).second.size(); ++i) {
                auto* item = new QTreeWidgetItem(top, {groups.at(g).second.at(i)});
                item->setData(0, Qt::UserRole, 5 * g + i); // TCP i -> i, UDP i -> 5 + i, ICMP i -> 10 + i
            }
        }
        tree_->expandAll();
        int rows = tree_->topLevelItemCount();
        for (int g = 0; g < tree_->topLevelItemCount(); ++g) rows += tree_->topLevelItem(g)->childCount();
        ShowRowsWhole(tree_, rows); // every part in view, none scrolled off
        row->addWidget(tree_, 1);
        grid_ = new QWidget;
        grid_->setObjectName(QStringLiteral("ColorGrid"));
        auto* grid = new QGridLayout(grid_);
        grid->setSpacing(2);
        buttons_ = new QButtonGroup(grid_);
        for (int i = 0; i < 16; ++i) {
            auto* b = new QToolButton;
            b->setObjectName(QStringLiteral("ColorGrid_%1").arg(i));
            b->setCheckable(true);
            b->setFixedSize(22, 22);
            b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid gray; }"
                                            "QToolButton:checked { border: 3px solid palette(highlight); }")
                                 .arg(QColor(paletteColor(i)).name()));
            buttons_->addButton(b, i);
            grid->addWidget(b, i / 8, i % 8);
        }
        grid_->setVisible(false);
        row->addWidget(grid_, 0, Qt::AlignTop);
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
            const int slot = currentSlot();
            grid_->setVisible(slot >= 0);
            if (slot >= 0) buttons_->button(colors_[slot] & 15)->setChecked(true);
        });
        connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) {
            if (const int slot = currentSlot(); slot >= 0) colors_[slot] = id;
        });
        column()->addWidget(box);
    }

    void load() override
    {
        loadRows();
        colors_ = Options().IPMonitor.Color;
        if (!tree_->currentItem()) // the first colour item, once
            tree_->setCurrentItem(tree_->topLevelItem(0)->child(0));
        else if (const int slot = currentSlot(); slot >= 0)
            buttons_->button(colors_[slot] & 15)->setChecked(true);
    }

    void store(QStringList&) override
    {
        storeRows();
        Options().IPMonitor.Color = colors_;
    }
};

} // namespace

NETVANE_OPTION_SHEET(MonitorNode, {.caption = "IP Monitor", .title = "IP Monitor", .pageName = "MonitorOptPage",
                                   .anchor = "#IPMonitor", .pages = {IPMonitorPageIndex}, .help = kHelp,
                                   .make = [] { return new IpMonitorSheet; }});
