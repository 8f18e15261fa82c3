#include "codec/bytes.h"

#include <bit>

namespace codec {

bool ByteReader::need(std::size_t n)
{
    if (failed_ || n > remaining()) {
        failed_ = true;
        return false;
    }
    return true;
}

std::optional<std::uint8_t> ByteReader::u8()
{
    if (!need(1)) return std::nullopt;
    return data_[pos_++];
}

std::optional<std::uint16_t> ByteReader::u16be()
{
    if (!need(2)) return std::nullopt;
    std::uint16_t v = std::uint16_t(data_[pos_] << 8 | data_[pos_ + 1]);
    pos_ += 2;
    return v;
}

std::optional<std::uint32_t> ByteReader::u32be()
{
    if (!need(4)) return std::nullopt;
    std::uint32_t v = std::uint32_t(data_[pos_]) << 24 | std::uint32_t(data_[pos_ + 1]) << 16
                    | std::uint32_t(data_[pos_ + 2]) << 8 | std::uint32_t(data_[pos_ + 3]);
    pos_ += 4;
    return v;
}

std::optional<std::uint64_t> ByteReader::u64be()
{
    if (!need(8)) return std::nullopt;
    const auto hi = u32be();
    const auto lo = u32be();
    return std::uint64_t(*hi) << 32 | *lo;
}

std::optional<std::uint16_t> ByteReader::u16le()
{
    if (!need(2)) return std::nullopt;
    std::uint16_t v = std::uint16_t(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

std::optional<std::uint32_t> ByteReader::u32le()
{
    if (!need(4)) return std::nullopt;
    std::uint32_t v = std::uint32_t(data_[pos_]) | std::uint32_t(data_[pos_ + 1]) << 8
                    | std::uint32_t(data_[pos_ + 2]) << 16 | std::uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

std::optional<std::uint64_t> ByteReader::u64le()
{
    if (!need(8)) return std::nullopt;
    const auto lo = u32le();
    const auto hi = u32le();
    return std::uint64_t(*hi) << 32 | *lo;
}

std::optional<std::uint16_t> ByteReader::u16host()
{
    if constexpr (std::endian::native == std::endian::little) return u16le();
    else return u16be();
}

std::optional<std::uint32_t> ByteReader::u32host()
{
    if constexpr (std::endian::native == std::endian::little) return u32le();
    else return u32be();
}

std::optional<std::uint64_t> ByteReader::u64host()
{
    if constexpr (std::endian::native == std::endian::little) return u64le();
    else return u64be();
}

std::optional<std::span<const std::uint8_t>> ByteReader::take(std::size_t n)
{
    if (!need(n)) return std::nullopt;
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::optional<ByteReader> ByteReader::sub(std::size_t n)
{
    const std::size_t at = pos_;
    auto s = take(n);
    if (!s) return std::nullopt;
    ByteReader r(*s);
    r.base_ = base_ + at;
    return r;
}

bool ByteReader::skip(std::size_t n)
{
    if (!need(n)) return false;
    pos_ += n;
    return true;
}

bool ByteReader::seek(std::size_t absolute)
{
    if (failed_ || absolute > data_.size()) {
        failed_ = true;
        return false;
    }
    pos_ = absolute;
    return true;
}

void ByteWriter::u16be(std::uint16_t v)
{
    buf_.push_back(std::uint8_t(v >> 8));
    buf_.push_back(std::uint8_t(v));
}

void ByteWriter::u32be(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) buf_.push_back(std::uint8_t(v >> shift));
}

void ByteWriter::u16le(std::uint16_t v)
{
    buf_.push_back(std::uint8_t(v));
    buf_.push_back(std::uint8_t(v >> 8));
}

void ByteWriter::u32le(std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) buf_.push_back(std::uint8_t(v >> shift));
}

void ByteWriter::patch16be(std::size_t at, std::uint16_t v)
{
    if (at + 2 > buf_.size()) return;
    buf_[at] = std::uint8_t(v >> 8);
    buf_[at + 1] = std::uint8_t(v);
}

} // namespace codec
