#include "monitors/ui/SysInfoWin2.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "snmp/SnmpTarget.h"
#include "snmp/ui/SnmpTargetWin.h"
#include "uikit/asker.h"
#include "uikit/helpLib2.h"
#include "uikit/resultlist.h"
#include "uikit/shellhooks.h"
#include "uikit/workbench.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

TSysInfoForm* g_current = nullptr;
int g_generation = 0;
int g_lastPage = 0;

const QColor kMaroon(0x80, 0, 0);

void setColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

struct ViewDef {
    const char* name;
    const char* key;
    QList<QPair<const char*, int>> columns;
};
const ViewDef kViews[4] = {
    {"InterfacesView", "IntColumn", {{"Interface", 90}, {"Description", 270}, {"Speed", 90}, {"Status", 90}}},
    {"ConnectionsView", "ConnColumn",
     {{"Protocol", 60}, {"Local Address", 150}, {"Port", 90}, {"Remote Address", 150}, {"Port", 90}, {"Status", 90}}},
    {"ProcessView", "ProcColumn", {{"Process (PID)", 130}, {"Memory usage", 90}, {"Command line", 290}}},
    {"SoftwareView", "SoftColumn", {{"Description", 270}, {"Install date", 90}, {"Status", 90}}},
};
const char* const kPageNames[4] = {"Network interfaces", "Connections", "Processes", "Installed software"};

QProgressBar* newBar(const char* name)
{
    auto* bar = new QProgressBar;
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%v"));
    bar->setTextVisible(true);
    return bar;
}

QLabel* newLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

} // namespace

TSysInfoForm* TSysInfoForm::current() { return g_current; }

TSysInfoForm::TSysInfoForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SysInfoForm"));
    g_current = this;
    workers_ = new platform::WorkerPool(4, this);
    auto* top = new QVBoxLayout(this);
    specs_ = new QLineEdit;
    specs_->setObjectName(QStringLiteral("SpecsEdit"));
    specs_->setReadOnly(true);
    top->addWidget(specs_);

    // Status labels with their dots.
    auto* status = new QGridLayout;
    labelUptime_ = newLabel(QStringLiteral("LabelUptime"), QString());
    labelInterf_ = newLabel(QStringLiteral("LabelInterf"), QString());
    labelConn_ = newLabel(QStringLiteral("LabelConn"), QString());
    labelProc_ = newLabel(QStringLiteral("LabelProc"), QString());
    labelSoft_ = newLabel(QStringLiteral("LabelSoft"), QString());
    labelWin_ = newLabel(QStringLiteral("LabelWin"), QString());
    const char* const dotNames[5] = {"LblDot1", "LblDot2", "LblDot3", "LblDot4", "LblDot7"};
    for (int i = 0; i < 5; ++i) {
        dots_[i] = newLabel(QLatin1String(dotNames[i]), QStringLiteral(".."));
        dots_[i]->setVisible(false);
        dots_[i]->setMinimumWidth(60);
    }
    QLabel* const rows[6] = {labelUptime_, labelInterf_, labelConn_, labelProc_, labelSoft_, labelWin_};
    QLabel* const rowDots[6] = {nullptr, dots_[0], dots_[1], dots_[2], dots_[3], dots_[4]};
    for (int i = 0; i < 6; ++i) {
        status->addWidget(rows[i], i, 0);
        if (rowDots[i]) status->addWidget(rowDots[i], i, 1);
    }
    status->setColumnStretch(0, 1);
    auto* servers = new QVBoxLayout;
    const char* const serverNames[6][2] = {{"btnURL", "Web server"}, {"btnLDAP", "LDAP"},
                                           {"btnMail", "Mail server"}, {"btnSQL", "SQL server"},
                                           {"btnSSH", "Telnet/SSH"}, {"btnWMI", "RPC"}};
    for (int i = 0; i < 6; ++i) {
        servers_[i] = new QPushButton(QLatin1String(serverNames[i][1]));
        servers_[i]->setObjectName(QLatin1String(serverNames[i][0]));
        servers_[i]->setEnabled(false);
        servers_[i]->setFlat(true);
        servers->addWidget(servers_[i]);
    }
    auto* statusRow = new QHBoxLayout;
    statusRow->addLayout(status, 1);
    statusRow->addLayout(servers);
    top->addLayout(statusRow);

    // Disk panel and the memory / load panel.
    auto* disks = new QGroupBox(QStringLiteral("Disk usage"));
    auto* dg = new QGridLayout(disks);
    for (int i = 0; i < 5; ++i) {
        diskLabels_[i] = newLabel(QStringLiteral("LabelDisk%1").arg(i + 1), i == 0 ? QStringLiteral("C:") : QStringLiteral("."));
        diskBars_[i] = newBar(qPrintable(QStringLiteral("ProgressSpace%1").arg(i + 1)));
        diskBars_[i]->setVisible(i == 0);
        dg->addWidget(diskLabels_[i], i, 0);
        dg->addWidget(diskBars_[i], i, 1);
    }
    auto* memory = new QGroupBox(QStringLiteral("Memory usage / System load"));
    auto* mg = new QGridLayout(memory);
    const char* const memTexts[3] = {"Physical mem", "Swap/Page", "Virtual mem"};
    for (int i = 0; i < 3; ++i) {
        memLabels_[i] = newLabel(QStringLiteral("LabelMem%1").arg(i + 1), QLatin1String(memTexts[i]));
        memBars_[i] = newBar(qPrintable(QStringLiteral("ProgressMem%1").arg(i + 1)));
        mg->addWidget(memLabels_[i], i, 0);
        mg->addWidget(memBars_[i], i, 1);
    }
    const char* const loadNames[3][3] = {{"LabelLoad1", "1 min load", "ProgressLoad1"},
                                         {"LabelLoad5", "5 min load", "ProgressLoad5"},
                                         {"LabelLoad15", "15 min load", "ProgressLoad15"}};
    for (int i = 0; i < 3; ++i) {
        loadLabels_[i] = newLabel(QLatin1String(loadNames[i][0]), QLatin1String(loadNames[i][1]));
        loadBars_[i] = newBar(loadNames[i][2]);
        loadLabels_[i]->setVisible(false);
        loadBars_[i]->setVisible(false);
        if (i > 0) {
            mg->addWidget(loadLabels_[i], 2 + i, 0);
            mg->addWidget(loadBars_[i], 2 + i, 1);
        } else {
            // Never shown: its maximum is the scale of the other two.
            loadLabels_[i]->setParent(memory);
            loadBars_[i]->setParent(memory);
            loadLabels_[i]->hide();
            loadBars_[i]->hide();
        }
    }
    auto* panels = new QHBoxLayout;
    panels->addWidget(disks);
    panels->addWidget(memory);
    top->addLayout(panels);

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl2"));
    for (int v = 0; v < 4; ++v) {
        auto* view = new QTreeWidget;
        view->setObjectName(QLatin1String(kViews[v].name));
        view->setRootIsDecorated(false);
        view->setUniformRowHeights(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(v == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QStringList captions;
        for (const auto& c : kViews[v].columns) captions.append(QLatin1String(c.first));
        view->setHeaderLabels(captions);
        if (v >= 2) {
            view->setSortingEnabled(true);
            view->sortByColumn(0, Qt::AscendingOrder);
        }
        for (int c = 0; c < kViews[v].columns.size(); ++c) view->setColumnWidth(c, kViews[v].columns.at(c).second);
        views_[v] = view;
        pages_->addTab(view, QLatin1String(kPageNames[v]));
    }
    connect(pages_, &QTabWidget::currentChanged, this, &TSysInfoForm::colorTabs);
    top->addWidget(pages_, 1);

    auto* buttons = new QHBoxLayout;
    refreshBtn_ = new QPushButton(QStringLiteral("Refresh"));
    refreshBtn_->setObjectName(QStringLiteral("RefreshBtn"));
    refreshBtn_->setToolTip(QStringLiteral("Refresh"));
    auto* ok = new QPushButton(QStringLiteral("Close"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    buttons->addWidget(refreshBtn_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    top->addLayout(buttons);
    connect(refreshBtn_, &QPushButton::clicked, this, &TSysInfoForm::RefreshBtnClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::reject);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(15000);
    connect(timer1_, &QTimer::timeout, this, &TSysInfoForm::Timer1Timer);
    timerLabels_ = new QTimer(this);
    timerLabels_->setObjectName(QStringLiteral("TimerLabels"));
    timerLabels_->setInterval(1000);
    connect(timerLabels_, &QTimer::timeout, this, &TSysInfoForm::TimerLabelsTimer);
    timerLabels_->start();

    // Only the height changes.
    const int width = 760;
    setMinimumSize(width, 440);
    setMaximumWidth(width);
    resize(width, 600);
    pages_->setCurrentIndex(qBound(0, g_lastPage, 3));
    colorTabs();
    readWidths();
}

// The active tab navy, a page whose data has not arrived gray, the others plain.
void TSysInfoForm::colorTabs()
{
    for (int i = 0; i < 4; ++i) {
        const QColor c = i == pages_->currentIndex() ? QColor(0, 0, 0x80)
                         : pageData_[i]                ? palette().color(QPalette::WindowText)
                                                       : palette().color(QPalette::Disabled, QPalette::WindowText);
        pages_->tabBar()->setTabTextColor(i, c);
    }
}

void TSysInfoForm::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpAt(this, QStringLiteral("#info.htm#sysinfo"));
        return;
    }
    QDialog::keyReleaseEvent(event);
}

TSysInfoForm::~TSysInfoForm()
{
    stopWorkers();
    if (g_current == this) g_current = nullptr;
}

void TSysInfoForm::stopWorkers()
{
    // A run stops at its next request; what it still hands over is dropped.
    for (const platform::WorkerJob& j : std::as_const(runs_)) j.abandon();
    runs_.clear();
    workers_->waitForIdle(platform::WorkerPool::kWaitAll);
}

int TSysInfoForm::runningWorkers() const
{
    int n = 0;
    for (const platform::WorkerJob& j : runs_) n += j.pending() ? 1 : 0;
    return n;
}

void TSysInfoForm::done(int result)
{
    if (!closed_) {
        closed_ = true;
        g_lastPage = pages_->currentIndex();
        writeWidths();
        timer1_->stop();
        timerLabels_->stop();
        stopWorkers();
    }
    QDialog::done(result);
}

void TSysInfoForm::readWidths()
{
    const IniFile ini(SettingsFilePath());
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < kViews[v].columns.size(); ++c) {
            const int w = ini.readInteger(QStringLiteral("SysinfoForm"),
                                          QStringLiteral("%1%2Width").arg(QLatin1String(kViews[v].key)).arg(c),
                                          kViews[v].columns.at(c).second);
            // A default width no narrower than the caption with its sort marker.
            const bool stored = w != kViews[v].columns.at(c).second;
            if (w > 0) views_[v]->setColumnWidth(c, stored ? w : std::max(w, views_[v]->header()->sectionSizeHint(c)));
        }
}

void TSysInfoForm::writeWidths()
{
    IniFile ini(SettingsFilePath());
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < kViews[v].columns.size(); ++c)
            ini.writeInteger(QStringLiteral("SysinfoForm"),
                             QStringLiteral("%1%2Width").arg(QLatin1String(kViews[v].key)).arg(c), views_[v]->columnWidth(c));
    ini.save();  // errors are ignored
}

void TSysInfoForm::Open(const SysInfoTarget& target)
{
    target_ = target;
    const QString address = SysInfoAddressText(target.address);
    setWindowTitle(QStringLiteral("[SysInfo]  IP ") + address + QStringLiteral("  ")
                   + (target.hostName.isEmpty() ? QString() : QLatin1Char('(') + target.hostName + QLatin1Char(')')));
    specs_->setText(address);
    for (QProgressBar* b : findChildren<QProgressBar*>()) {
        b->setValue(0);
        b->setFormat(QStringLiteral("%v"));
    }
    RefreshBtnClick();
}

void TSysInfoForm::RefreshBtnClick()
{
    const QColor gray = palette().color(QPalette::Disabled, QPalette::WindowText);
    const char* const texts[6] = {"Uptime: ...", "Interfaces: ...", "Connections: ...", "Processes: ...", "Software: ...",
                                  "System load: ..."};
    QLabel* const labels[6] = {labelUptime_, labelInterf_, labelConn_, labelProc_, labelSoft_, labelWin_};
    for (int i = 0; i < 6; ++i) {
        labels[i]->setText(QLatin1String(texts[i]));
        setColor(labels[i], gray);
    }
    for (QPushButton* b : servers_) {
        b->setEnabled(false);
        b->setToolTip(QString());
    }
    reference_ = QDateTime();
    timer1_->stop();
    for (QLabel* d : dots_) {
        d->setText(QStringLiteral(".."));
        d->setVisible(true);
    }
    timerLabels_->start();
    // The running workers are superseded: they end at their next hand-over.
    for (const platform::WorkerJob& j : std::as_const(runs_)) j.cancel();
    const int generation = ++g_generation;
    runs_.insert(generation, StartSysInfo(
                                 *workers_, this, target_,
                                 [this, generation](const SysInfoResult& r) { handOver(generation, r); },
                                 [this, generation](bool) { runs_.remove(generation); }));
}

void TSysInfoForm::handOver(int generation, const SysInfoResult& r)
{
    if (generation != g_generation || closed_) {
        if (const auto it = runs_.constFind(generation); it != runs_.cend()) it->cancel();
        return;
    }
    taken_.append(generation);
    switch (r.step) {
    case SysInfoStep::System:
        if (r.ok) showSystem(r);
        else errorDisplay(SysInfoStep::System, r.error);
        break;
    case SysInfoStep::Interfaces:
        if (r.ok) showInterfaces(r);
        else errorDisplay(r.step, r.error);
        break;
    case SysInfoStep::Load:
        if (r.ok) showLoad(r);
        else errorDisplay(r.step, r.error);
        break;
    case SysInfoStep::Connections:
    case SysInfoStep::Processes:
    case SysInfoStep::Software:
        if (r.ok) showList(r);
        else errorDisplay(r.step, r.error);
        break;
    case SysInfoStep::Final:
        finalHandOver();
        break;
    }
}

void TSysInfoForm::errorDisplay(SysInfoStep step, const QString& error)
{
    QString text = error;
    if (text.startsWith(QLatin1String("SNMP error"))) text = text.mid(5);
    auto show = [&](QLabel* label, const char* prefix, QLabel* dots) {
        label->setText(QLatin1String(prefix) + text);
        setColor(label, kMaroon);
        if (dots) dots->setVisible(false);
    };
    switch (step) {
    case SysInfoStep::System:
        show(labelUptime_, "Uptime: ", nullptr);
        show(labelInterf_, "Interfaces: ", dots_[0]);
        show(labelConn_, "Connections: ", dots_[1]);
        show(labelProc_, "Processes: ", dots_[2]);
        show(labelSoft_, "Software: ", dots_[3]);
        show(labelWin_, "System load: ", dots_[4]);
        reference_ = QDateTime();
        break;
    case SysInfoStep::Interfaces: show(labelInterf_, "Interfaces: ", dots_[0]); break;
    case SysInfoStep::Connections: show(labelConn_, "Connections: ", dots_[1]); break;
    case SysInfoStep::Processes: show(labelProc_, "Processes: ", dots_[2]); break;
    case SysInfoStep::Software: show(labelSoft_, "Software: ", dots_[3]); break;
    case SysInfoStep::Load: show(labelWin_, "System load: ", dots_[4]); break;
    case SysInfoStep::Final: break;
    }
}

void TSysInfoForm::setUptimeLabel(qint64 seconds)
{
    labelUptime_->setText(QStringLiteral("Uptime: ") + UptimeText(seconds));
    setColor(labelUptime_, palette().color(QPalette::WindowText));
}

void TSysInfoForm::showSystem(const SysInfoResult& r)
{
    uptimeBase_ = qint64(r.system.uptime / 100);
    reference_ = QDateTime::currentDateTime();
    setUptimeLabel(uptimeBase_);
    QString description = r.system.description;
    description.replace(QLatin1String("\r\n"), QLatin1String(" - "));
    description.replace(QLatin1String("%0D%0A"), QLatin1String(" - "));
    osWord_ = OsNameFromDescription(description).section(QLatin1Char(' '), 0, 0).left(30);
    if (description.section(QLatin1Char(' '), 0, 0) != osWord_) description = osWord_ + QStringLiteral(": ") + description;
    specs_->setText(description);
    specs_->setCursorPosition(0);
    TSnmpTargetRec rec;
    rec.address = target_.address;
    rec.hostName = SysInfoAddressText(target_.address);
    rec.port = target_.port;
    rec.version = quint8(target_.version);
    rec.community = target_.community;
    if (target_.address != 0) ProgramSnmpTargets().AddTarget(rec, false);
}

void TSysInfoForm::showInterfaces(const SysInfoResult& r)
{
    pageData_[0] = true;
    colorTabs();
    dots_[0]->setVisible(false);
    const InterfaceTable& t = r.interfaces;
    labelInterf_->setText(QStringLiteral("Interfaces: %1").arg(t.rows.size())
                          + (t.counters64 ? QStringLiteral(" (64bit)") : QString())
                          + (t.wrongCount ? QStringLiteral(" wrong IfNumber") : QString()));
    setColor(labelInterf_, palette().color(QPalette::WindowText));
    QTreeWidget* view = views_[0];
    view->clear();
    for (const InterfaceRow& row : t.rows) {
        const bool gigabit = row.speed == 1073741824 || row.speed == 1000000000;
        auto* item = new QTreeWidgetItem(
            QStringList{row.index, row.description, gigabit ? QStringLiteral("1 Gb") : row.speedText, row.operStatus});
        item->setData(0, Qt::UserRole, row.index.toLongLong());
        view->addTopLevelItem(item);
    }
}

void TSysInfoForm::showLoad(const SysInfoResult& r)
{
    const SysInfoLoadData& d = r.load;
    dots_[4]->setVisible(false);
    if (d.loadRead) {
        if (d.cisco) {
            memLabels_[0]->setText(QStringLiteral("CPU memory"));
            memLabels_[1]->setText(QStringLiteral("I/O memory"));
            memLabels_[2]->setVisible(false);
            memBars_[2]->setVisible(false);
            loadLabels_[0]->setText(QStringLiteral("5 sec load"));
            loadLabels_[1]->setText(QStringLiteral("1 min load"));
            loadLabels_[2]->setText(QStringLiteral("5 min load"));
        }
        const int scale = LoadScale(d.l1, d.l2, d.l3, d.processors);
        const int values[3] = {d.l1, d.l2, d.l3};
        for (int i = 0; i < 3; ++i) {
            const int v = LoadBarValue(values[i], d.processors);
            loadBars_[i]->setRange(0, qMax(scale, v));
            loadBars_[i]->setValue(v);
            loadBars_[i]->setFormat(QStringLiteral("%v %"));
        }
        for (int i = 1; i < 3; ++i) {
            loadLabels_[i]->setVisible(true);
            loadBars_[i]->setVisible(true);
        }
    }
    if (d.memCount > 0) {
        for (int k = 0; k < 3; ++k) {
            if (d.memTotal[k] <= 0) continue;
            const qint64 used = d.memTotal[k] - d.memFree[k];
            memBars_[k]->setRange(0, 100);
            memBars_[k]->setValue(UsedPercent(d.memTotal[k], d.memFree[k]));
            memBars_[k]->setFormat(QStringLiteral("%v% (") + SizeText(qint64(std::llround(double(used) / 1024.0)))
                                   + QLatin1Char(')'));
        }
    }
    if (!d.disks.isEmpty()) {
        for (int k = 0; k < 5; ++k) {
            if (k < d.disks.size()) {
                const SysInfoDisk& disk = d.disks.at(k);
                diskLabels_[k]->setText(disk.name
                                        + (disk.label.isEmpty() ? QString() : QStringLiteral(" (") + disk.label + QLatin1Char(')')));
                diskBars_[k]->setRange(0, 100);
                diskBars_[k]->setValue(UsedPercent(disk.size, disk.free));
                diskBars_[k]->setFormat(QStringLiteral("%v% (") + SizeText(disk.size - disk.free) + QLatin1Char(')'));
                diskBars_[k]->setVisible(true);
            } else {
                diskBars_[k]->setVisible(false);
                diskLabels_[k]->clear();
            }
        }
    }
    if (d.loadRead)
        labelWin_->setText(QStringLiteral("System load: ") + QString::asprintf("%3.2f", d.l1 / 100.0) + QStringLiteral(" - ")
                           + QString::asprintf("%3.2f", d.l2 / 100.0) + QStringLiteral(" - ")
                           + QString::asprintf("%3.2f", d.l3 / 100.0));
    else if (d.memCount >= 2)
        labelWin_->setText(QStringLiteral("System load: Ok"));
    else
        labelWin_->setText(QStringLiteral("System load: no data"));
    setColor(labelWin_, palette().color(QPalette::WindowText));
}

void TSysInfoForm::showList(const SysInfoResult& r)
{
    const int page = r.step == SysInfoStep::Connections ? 1 : r.step == SysInfoStep::Processes ? 2 : 3;
    QLabel* const labels[4] = {nullptr, labelConn_, labelProc_, labelSoft_};
    const char* const prefixes[4] = {"", "Connections: ", "Processes: ", "Software: "};
    pageData_[page] = true;
    colorTabs();
    dots_[page]->setVisible(false);
    labels[page]->setText(QLatin1String(prefixes[page]) + QString::number(r.lines.size()));
    setColor(labels[page], palette().color(QPalette::WindowText));
    QTreeWidget* view = views_[page];
    view->setSortingEnabled(false);
    view->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& line : r.lines) {
        if (page == 1) {
            const QStringList f = line.split(QLatin1Char('/'));
            items.append(new QTreeWidgetItem(QStringList{QStringLiteral("TCP"), f.value(0), f.value(1), f.value(2), f.value(3),
                                                         TcpStateName(f.value(4))}));
        } else if (page == 2) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0).trimmed().isEmpty()) continue;
            items.append(new QTreeWidgetItem(
                QStringList{f.value(0) + QStringLiteral(" (") + f.value(1) + QLatin1Char(')'), f.value(3), f.value(2)}));
        } else {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0).isEmpty()) continue;
            items.append(new QTreeWidgetItem(QStringList{f.value(0), f.value(1), QString()}));
        }
    }
    view->addTopLevelItems(items);
    if (page >= 2) {
        view->setSortingEnabled(true);
        view->sortByColumn(0, Qt::AscendingOrder);
    }
}

void TSysInfoForm::finalHandOver()
{
    QTreeWidget* conns = views_[1];
    for (int i = 0; i < conns->topLevelItemCount(); ++i) {
        const int which = ServerIndicator(conns->topLevelItem(i)->text(2).toInt());
        if (which >= 0) servers_[which]->setEnabled(true);
    }
    const char* const hints[6] = {"Web server", "LDAP", "Mail server", "SQL server", "Telnet/SSH", "RPC"};
    for (int i = 0; i < 6; ++i) servers_[i]->setToolTip(servers_[i]->isEnabled() ? QLatin1String(hints[i]) : QString());
    refreshBtn_->setEnabled(true);
    colorTabs();
    if (reference_.isValid()) timer1_->start();
    else timer1_->stop();
    for (QLabel* d : dots_) d->setVisible(false);
}

void TSysInfoForm::Timer1Timer()
{
    if (!reference_.isValid()) return;
    const qint64 ms = reference_.msecsTo(QDateTime::currentDateTime());
    if (ms > 0) setUptimeLabel(uptimeBase_ + std::llround(ms / 1000.0));
}

void TSysInfoForm::TimerLabelsTimer()
{
    if (!dots_[2]->isVisible() && !dots_[3]->isVisible() && !dots_[4]->isVisible()) return;
    auto grow = [](QLabel* d) {
        const QString t = d->text();
        d->setText(t.size() >= 13 ? QStringLiteral(".") : t + QLatin1Char('.'));
    };
    for (int i = 0; i < 3; ++i)
        if (dots_[i]->isVisible()) grow(dots_[i]);
    for (int i = 3; i < 5; ++i)
        if (dots_[i]->isVisible() && (!dots_[2]->isVisible() || QRandomGenerator::global()->bounded(10) > 7)) grow(dots_[i]);
}

namespace {

SysInfoTarget targetWith(quint32 address, const QString& hostName, const QByteArray& community, int version, int port)
{
    SysInfoTarget t;
    t.address = address;
    t.hostName = hostName;
    t.community = community;
    t.version = version;
    t.port = port;
    t.timeoutMs = Options().SnmpScan.Timeout;
    t.retries = Options().SnmpScan.Retries;
    return t;
}

void openModal(QWidget* parent, const SysInfoTarget& target)
{
    TSysInfoForm form(parent);
    form.Open(target);
    form.exec();
}

} // namespace

void Syteminfo1Click(QWidget* parent)
{
    TSnmpTargetForm dialog(parent);
    dialog.setTargets(ProgramSnmpTargets().Snapshot());
    if (dialog.exec() != QDialog::Accepted) return;
    const TSnmpTargetRec t = dialog.target();
    openModal(parent, targetWith(t.address, t.hostName, t.community, t.version, t.port));
}

void SystemInfo1Click(QWidget* parent, const QString& caption, const QString& community)
{
    QHostAddress a;
    const QString word = caption.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // Four dotted numbers only ("10.0.0" would be read as 10.0.0.0).
    if (word.count(QLatin1Char('.')) != 3 || !a.setAddress(word) || a.protocol() != QHostAddress::IPv4Protocol
        || a.toIPv4Address() == 0xFFFFFFFFu) {
        asker().error(parent, QStringLiteral("Invalid IP"));
        return;
    }
    QString host;
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    if (open >= 0) {
        host = caption.mid(open + 1);
        const qsizetype next = host.indexOf(QLatin1Char('('));
        if (next >= 0) host.truncate(next);
        host.chop(1);
    }
    int port = Options().SnmpScan.Port;
    int version = Options().SnmpScan.SnmpVer == 0 ? 0 : 1;
    TSnmpTargetRec known;
    if (ProgramSnmpTargets().FindTarget(a.toIPv4Address(), &known)) {
        port = known.port;
        version = known.version;
    }
    openModal(parent, targetWith(a.toIPv4Address(), host, community.toUtf8(), version, port));
}

NETVANE_SHELL_HOOK(ShellHook::SystemInfo, [](Workbench& window) -> QString {
    Syteminfo1Click(&window);
    return QString();
});

NETVANE_SHELL_HOOK(ShellHook::SystemInfoFromList, [](Workbench& window) -> QString {
    auto* list = window.findChild<QAbstractItemView*>(QStringLiteral("snmpScanList"));
    if (!list || !list->currentIndex().isValid()) return QString();
    const QStringList cells = resultlist::rowCells(list, list->currentIndex().row());
    if (cells.size() < 9 || cells.at(8).isEmpty()) return QString();
    SystemInfo1Click(&window, cells.at(0), cells.at(8));
    return QString();
});
