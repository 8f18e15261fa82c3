#pragma once
// System Info: the window that shows one SNMP agent's system picture. Each
// Refresh starts a run with the next generation; only results of the newest
// generation reach the window, each filling its area while the others show
// moving dots. Closing the window cancels its runs and waits for them.

#include "monitors/sysinfo.h"

#include <QDateTime>
#include <QHash>
#include <QDialog>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

class TSysInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSysInfoForm(QWidget* parent = nullptr);
    ~TSysInfoForm() override;

    // Stores the target, sets the caption and starts a refresh (no exec()).
    void Open(const SysInfoTarget& target);
    void RefreshBtnClick();

    // The window currently open, or null.
    static TSysInfoForm* current();
    // Generations whose results the window took, in order (tests).
    const QList<int>& takenGenerations() const { return taken_; }
    int runningWorkers() const;

protected:
    void done(int result) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void handOver(int generation, const SysInfoResult& r);
    void showSystem(const SysInfoResult& r);
    void showInterfaces(const SysInfoResult& r);
    void showLoad(const SysInfoResult& r);
    void showList(const SysInfoResult& r);
    void finalHandOver();
    void errorDisplay(SysInfoStep step, const QString& error);
    void setUptimeLabel(qint64 seconds);
    void Timer1Timer();
    void TimerLabelsTimer();
    void stopWorkers();
    void colorTabs();
    void readWidths();
    void writeWidths();

    SysInfoTarget target_;
    qint64 uptimeBase_ = 0;
    QDateTime reference_;
    QString osWord_;
    bool pageData_[4] = {false, false, false, false};
    platform::WorkerPool* workers_;
    QHash<int, platform::WorkerJob> runs_; // by generation
    QList<int> taken_;
    bool closed_ = false;

    QLineEdit* specs_;
    QLabel *labelUptime_, *labelInterf_, *labelConn_, *labelProc_, *labelSoft_, *labelWin_;
    QLabel* dots_[5];                 // LblDot1, 2, 3, 4, 7
    QPushButton* servers_[6];         // Web, LDAP, Mail, SQL, Telnet/SSH, RPC
    QLabel* diskLabels_[5];
    QProgressBar* diskBars_[5];
    QLabel* memLabels_[3];
    QProgressBar* memBars_[3];
    QLabel* loadLabels_[3];           // 1, 5, 15 min
    QProgressBar* loadBars_[3];
    QTabWidget* pages_;
    QTreeWidget* views_[4];           // interfaces, connections, processes, software
    QPushButton* refreshBtn_;
    QTimer* timer1_;
    QTimer* timerLabels_;
};

// Menu "System info...": the "Sysinfo target" dialog, then the window.
void Syteminfo1Click(QWidget* parent);
// The SNMP Scanner list's "System Info" for a row (caption, community).
void SystemInfo1Click(QWidget* parent, const QString& caption, const QString& community);
