#pragma once
// The ping scanner: `Packets` echo requests to every target of a range or list.
// Up to `parallelTargets` targets are pinged at once; each target's block of
// lines is written whole and in target order (see RelayPane), so the pane reads
// as if the targets had been pinged one after the other.

#include "net/AddrList.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class EchoEngine;
class OutputPane;
class StopFlag;

struct PingScanSettings {
    int packets = 4;             // echo requests per target
    int packetSize = 32;         // low 8 bits used
    int timeout = 5;             // milliseconds per request, as stored
    int ttl = 255;               // low 8 bits used
    int parallelTargets = 32;    // 1 = strictly one after another
    bool clearOldInfo = false;
    bool continuous = false;     // "Continuous testing": passes repeat until Stop
    static PingScanSettings fromOptions();
};

class TPingScanner : public QObject {
    Q_OBJECT
public:
    explicit TPingScanner(OutputPane& pane, QObject* parent = nullptr);
    ~TPingScanner() override;

    PingScanSettings settings;
    // Sets up the target walk for a pass and returns its first target; called
    // at the start of every pass, so list edits made meanwhile take effect.
    std::function<QString(TAddrList&)> prepareTargets;

    // Starts the first pass. An empty first target writes "Address range not
    // specified." and returns false (no finished signal).
    bool start();
    void stop();
    bool isRunning() const { return running_; }

signals:
    void progress(int percent);        // -1 hides it
    void passFinished(bool canceled);  // the page goes idle between passes
    void finished(bool canceled);      // the whole run is over

private:
    struct Job;
    bool beginPass();
    void fill();
    void startJob(Job* job);
    void sendNext(Job* job);
    void jobDone(Job* job);
    void pump();
    void endPass(bool canceled);
    Job* find(quint64 id) const;

    OutputPane& pane_;
    TAddrList targets_;
    EchoEngine* engine_;
    StopFlag* stop_;
    QList<Job*> jobs_;       // in target order; the first is written live
    bool running_ = false;
    bool waiting_ = false;   // between passes
    int total_ = 0;
    int begun_ = 0;
    int active_ = 0;         // targets not finished yet
    quint64 lastId_ = 0;
};
