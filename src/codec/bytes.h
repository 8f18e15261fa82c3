#pragma once
// Bounded byte reader and writer: every wire decoder reads through ByteReader so
// that no length taken from the network can reach past the bytes received.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::size_t pos() const { return pos_; }
    // Where this reader's first byte lies in the reader it was cut from by sub()
    // (0 for a reader made from a span).
    std::size_t base() const { return base_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    // True once any read asked for more than was there; later reads keep failing.
    bool failed() const { return failed_; }

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16be();
    std::optional<std::uint32_t> u32be();
    std::optional<std::uint64_t> u64be();
    // Little-endian (file formats, NetBIOS interface blocks).
    std::optional<std::uint16_t> u16le();
    std::optional<std::uint32_t> u32le();
    std::optional<std::uint64_t> u64le();
    // Host order (netlink and other kernel structures).
    std::optional<std::uint16_t> u16host();
    std::optional<std::uint32_t> u32host();
    std::optional<std::uint64_t> u64host();
    // Next bytes as a view; nothing is consumed when fewer remain.
    std::optional<std::span<const std::uint8_t>> take(std::size_t n);
    // A reader over the next n bytes (a length-prefixed part); consumes them.
    std::optional<ByteReader> sub(std::size_t n);
    bool skip(std::size_t n);
    bool seek(std::size_t absolute);
    std::span<const std::uint8_t> rest() const { return data_.subspan(pos_); }
    std::span<const std::uint8_t> all() const { return data_; }

private:
    bool need(std::size_t n);
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::size_t base_ = 0;
    bool failed_ = false;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16be(std::uint16_t v);
    void u32be(std::uint32_t v);
    void u16le(std::uint16_t v);
    void u32le(std::uint32_t v);
    void bytes(std::span<const std::uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void text(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
    // Overwrites two bytes already written (for lengths and checksums known later).
    void patch16be(std::size_t at, std::uint16_t v);
    std::size_t size() const { return buf_.size(); }
    const Bytes& data() const { return buf_; }
    Bytes take() { return std::move(buf_); }

private:
    Bytes buf_;
};

// Result of a decoder: a value or an error text for the user.
template <typename T>
struct Decoded {
    std::optional<T> value;
    std::string error;
    explicit operator bool() const { return value.has_value(); }
    static Decoded fail(std::string e) { return Decoded{std::nullopt, std::move(e)}; }
    static Decoded ok(T v) { return Decoded{std::move(v), {}}; }
};

} // namespace codec
