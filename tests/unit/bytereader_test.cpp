#include "codec/bytes.h"

#include <gtest/gtest.h>

#include <bit>

using codec::ByteReader;
using codec::Bytes;

TEST(ByteReader, ByteOrders)
{
    const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    ByteReader r(b);
    EXPECT_EQ(r.u16le(), 0x0201);
    EXPECT_EQ(r.u16be(), 0x0304);
    EXPECT_EQ(r.u32le(), 0x08070605u);
    EXPECT_FALSE(r.u16le()); // nothing left
    EXPECT_TRUE(r.failed());

    ByteReader h(b);
    const bool little = std::endian::native == std::endian::little;
    EXPECT_EQ(h.u32host(), little ? 0x04030201u : 0x01020304u);
    EXPECT_EQ(h.u16host(), little ? 0x0605 : 0x0506);
    EXPECT_EQ(ByteReader(b).u64be(), 0x0102030405060708ull);

    // A short read takes nothing and fails every read after it.
    ByteReader s{std::span(b).first(3)};
    EXPECT_FALSE(s.u32le());
    EXPECT_EQ(s.pos(), 0u);
    EXPECT_FALSE(s.u8());
}

TEST(ByteReader, SubReadersKnowWhereTheyLie)
{
    const Bytes b(32, 0);
    ByteReader r(b);
    r.skip(4);
    auto outer = r.sub(20);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->base(), 4u);
    outer->skip(6);
    auto inner = outer->sub(8);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->base(), 10u);
    EXPECT_EQ(inner->size(), 8u);
    EXPECT_FALSE(outer->sub(7)); // 6 left
    EXPECT_FALSE(r.sub(9));      // 8 left
}
