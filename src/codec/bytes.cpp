#include "codec/bytes.h"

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

std::optional<std::span<const std::uint8_t>> ByteReader::take(std::size_t n)
{
    if (!need(n)) return std::nullopt;
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
}

std::optional<ByteReader> ByteReader::sub(std::size_t n)
{
    auto s = take(n);
    if (!s) return std::nullopt;
    return ByteReader(*s);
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

void ByteWriter::patch16be(std::size_t at, std::uint16_t v)
{
    if (at + 2 > buf_.size()) return;
    buf_[at] = std::uint8_t(v >> 8);
    buf_[at + 1] = std::uint8_t(v);
}

} // namespace codec
