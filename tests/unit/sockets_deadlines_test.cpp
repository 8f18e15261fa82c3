#include "platform/deadlines.h"

#include "eventloop_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DeadlineQueue, FiresInOrderAndHonoursCancels)
{
    EnsureCoreApp();
    platform::DeadlineQueue q;
    std::vector<int> fired;
    q.add(60, [&] { fired.push_back(60); });
    const auto id40 = q.add(40, [&] { fired.push_back(40); });
    q.add(20, [&] { fired.push_back(20); });
    q.add(20, [&] { fired.push_back(21); }); // same due time: insertion order
    const auto id80 = q.add(80, [&] { fired.push_back(80); });
    // A callback may cancel a later deadline and add a new one.
    q.add(30, [&] {
        fired.push_back(30);
        q.cancel(id80);
        q.add(0, [&] { fired.push_back(31); });
    });
    q.cancel(id40);
    q.cancel(id40);   // twice: ignored
    q.cancel(99999);  // unknown: ignored
    EXPECT_EQ(q.size(), 5);
    ASSERT_TRUE(RunUntil([&] { return q.size() == 0; }, 2000));
    RunFor(120);
    EXPECT_EQ(fired, (std::vector<int>{20, 21, 30, 31, 60}));
}

} // namespace
