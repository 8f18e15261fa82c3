// The worker pool: bounded threads, results queued to a living context only,
// cancellation, and a shutdown that asks its jobs to stop and waits for them.

#include "eventloop_support.h"
#include "platform/orderedwriter.h"
#include "platform/workers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using platform::CancelToken;
using platform::JobLink;
using platform::OrderedWriter;
using platform::WorkerJob;
using platform::WorkerPool;
using namespace std::chrono_literals;

namespace {

// A gate jobs wait at until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        cv_.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        cv_.wait(hold, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool open_ = false;
};

TEST(WorkerPool, ResultsArriveQueuedOnTheContextsThreadInOrder)
{
    EnsureCoreApp();
    WorkerPool pool(2);
    QObject context;
    QList<int> got;
    bool onUiThread = true;
    const WorkerJob job = pool.start(&context, [](JobLink& link) {
        for (int i = 0; i < 100; ++i) link.post([i] { Q_UNUSED(i); });
    });
    pool.run(
        &context, [](const CancelToken&) { return 42; },
        [&](int v) {
            onUiThread = onUiThread && QThread::currentThread() == context.thread();
            got.append(v);
        });
    std::vector<int> order;
    pool.start(&context, [&order](JobLink& link) {
        for (int i = 0; i < 500; ++i) link.post([&order, i] { order.push_back(i); });
    });
    EXPECT_TRUE(got.isEmpty()); // never inside the starting call
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1 && order.size() == 500; }));
    EXPECT_EQ(got.first(), 42);
    EXPECT_TRUE(onUiThread);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(order[size_t(i)], i);
    ASSERT_TRUE(RunUntil([&] { return !job.pending(); }));
}

TEST(WorkerPool, AResultForADestroyedContextIsDropped)
{
    EnsureCoreApp();
    WorkerPool pool(4);
    Gate gate;
    int calls = 0;
    std::atomic<int> posted{0};
    auto* context = new QObject;
    for (int i = 0; i < 8; ++i)
        pool.run(
            context,
            [&, i](const CancelToken&) {
                gate.wait();
                ++posted;
                return i;
            },
            [&](int) { ++calls; });
    RunFor(20);
    delete context; // the page closes while its jobs run
    gate.open();
    ASSERT_TRUE(pool.waitForIdle(10s));
    RunFor(50);
    EXPECT_EQ(posted, 8);
    EXPECT_EQ(calls, 0);

    // Posted already, not yet delivered: dropped too.
    context = new QObject;
    std::atomic<bool> done{false};
    pool.run(
        context, [&](const CancelToken&) { return 1; }, [&](int) { ++calls; });
    pool.start(context, [&](JobLink&) { done = true; });
    ASSERT_TRUE(pool.waitForIdle(10s));
    ASSERT_TRUE(done);
    delete context;
    RunFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(WorkerPool, CancelAsksAbandonDrops)
{
    EnsureCoreApp();
    WorkerPool pool(2);
    QObject context;
    bool sawCancel = false, delivered = false;
    const WorkerJob asked = pool.run(
        &context,
        [](const CancelToken& token) {
            while (!token.canceled()) std::this_thread::sleep_for(1ms);
            return true;
        },
        [&](bool canceled) {
            sawCancel = canceled;
            delivered = true;
        });
    RunFor(20);
    EXPECT_TRUE(asked.pending());
    asked.cancel();
    ASSERT_TRUE(RunUntil([&] { return delivered; }));
    EXPECT_TRUE(sawCancel);
    ASSERT_TRUE(RunUntil([&] { return !asked.pending(); }));

    int calls = 0;
    const WorkerJob dropped = pool.run(
        &context,
        [](const CancelToken& token) {
            while (!token.canceled()) std::this_thread::sleep_for(1ms);
            return 0;
        },
        [&](int) { ++calls; });
    RunFor(20);
    dropped.abandon();
    EXPECT_FALSE(dropped.pending());
    ASSERT_TRUE(pool.waitForIdle(10s));
    RunFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(WorkerPool, NeverRunsMoreThreadsThanItsBound)
{
    EnsureCoreApp();
    WorkerPool pool(3);
    QObject context;
    std::atomic<int> now{0}, peak{0};
    int ended = 0;
    for (int i = 0; i < 20; ++i)
        pool.run(
            &context,
            [&](const CancelToken&) {
                const int n = ++now;
                int p = peak;
                while (n > p && !peak.compare_exchange_weak(p, n)) {
                }
                std::this_thread::sleep_for(5ms);
                --now;
                return 0;
            },
            [&](int) { ++ended; });
    EXPECT_LE(pool.threadCount(), 3);
    ASSERT_TRUE(RunUntil([&] { return ended == 20; }, 10000));
    EXPECT_LE(peak, 3);
    EXPECT_GE(peak, 2); // they did run side by side
}

TEST(WorkerPool, ShutdownAsksEveryJobToStopAndWaitsForIt)
{
    EnsureCoreApp();
    std::atomic<int> running{0}, stoppedInTime{0}, ranQueued{0};
    auto pool = std::make_unique<WorkerPool>(2);
    QObject context;
    for (int i = 0; i < 2; ++i)
        pool->start(&context, [&](JobLink& link) {
            ++running;
            while (!link.canceled()) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(20ms); // winding down
            ++stoppedInTime;
        });
    for (int i = 0; i < 5; ++i) pool->start(&context, [&](JobLink&) { ++ranQueued; });
    ASSERT_TRUE(RunUntil([&] { return running == 2; }));
    pool.reset();
    EXPECT_EQ(stoppedInTime, 2); // both ended before the destructor returned
    EXPECT_EQ(ranQueued, 0);     // queued ones are dropped

    WorkerPool closed(1);
    closed.shutdown();
    EXPECT_FALSE(closed.start(&context, [](JobLink&) {}).started());
}

TEST(WorkerPool, AnExitGraceLeavesACallThatCannotBeInterrupted)
{
    EnsureCoreApp();
    auto gate = std::make_shared<Gate>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto pool = std::make_unique<WorkerPool>(1, nullptr, 20ms);
    QObject context;
    int calls = 0;
    pool->run(
        &context,
        [gate, started, ended](const CancelToken&) {
            *started = true;
            gate->wait(); // deaf to the token, like a resolver call
            *ended = true;
            return 0;
        },
        [&](int) { ++calls; });
    ASSERT_TRUE(RunUntil([&] { return bool(*started); }));
    pool.reset();
    EXPECT_FALSE(*ended); // the destructor did not wait for it
    gate->open();
    ASSERT_TRUE(RunUntil([&] { return bool(*ended); }));
    RunFor(50);
    EXPECT_EQ(calls, 0);
}

TEST(OrderedWriter, LosesNoOperationAndKeepsTheirOrder)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    auto file = std::make_shared<QFile>(path);
    ASSERT_TRUE(file->open(QIODevice::WriteOnly));
    auto writer = std::make_unique<OrderedWriter>();
    const Qt::HANDLE caller = QThread::currentThreadId();
    std::atomic<int> onCaller{0};
    for (int i = 0; i < 10000; ++i)
        writer->submit([file, i, caller, &onCaller] {
            if (QThread::currentThreadId() == caller) ++onCaller;
            file->write(QByteArray::number(i) + '\n');
            return QString();
        });
    writer.reset(); // at once: what is still queued is written before it returns
    file->close();
    EXPECT_EQ(onCaller, 0);
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file->readAll().split('\n');
    ASSERT_EQ(lines.size(), 10001);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(lines[i].toInt(), i);

    // Failures come back on the owner's thread.
    OrderedWriter w;
    QStringList errors;
    QObject::connect(&w, &OrderedWriter::failed, [&](const QString& e) { errors << e; });
    w.submit([] { return QStringLiteral("disk full"); });
    w.drain();
    ASSERT_TRUE(RunUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{"disk full"});
}

} // namespace
