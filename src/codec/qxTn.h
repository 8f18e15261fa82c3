#pragma once
// The telnet protocol layer (RFC 854/855): splits the bytes a server sends into
// data and commands, answers option negotiation and keeps the answers in a reply
// buffer that the owner sends.
//
// Option state follows RFC 1143 (the "Q method"): each side of each option is
// NO, YES, WANTNO or WANTYES, a request is answered only when it changes the
// state, so a peer that answers every DO with WILL (or repeats itself) cannot
// start a negotiation loop. We never start a negotiation ourselves.
//
// Accepted: the server may WILL BINARY, ECHO, SUPPRESS-GO-AHEAD, END-OF-RECORD;
// we WILL SUPPRESS-GO-AHEAD, SEND-LOCATION, TERMINAL-TYPE, END-OF-RECORD and
// NAWS when asked. Everything else is refused (DONT / WONT).
//
// Subnegotiations end with IAC SE only (a bare 240 inside is a byte of it),
// IAC IAC inside is one 255, and at most kMaxSubnegotiation bytes are kept: a
// longer one is dropped whole when it ends. Reset() starts a new connection.

#include "codec/bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace codec {

namespace telnet {
inline constexpr std::uint8_t IAC = 255;
inline constexpr std::uint8_t DONT = 254;
inline constexpr std::uint8_t DO = 253;
inline constexpr std::uint8_t WONT = 252;
inline constexpr std::uint8_t WILL = 251;
inline constexpr std::uint8_t SB = 250;
inline constexpr std::uint8_t SE = 240;
inline constexpr std::uint8_t EOR = 239;

inline constexpr std::uint8_t OptBinary = 0;
inline constexpr std::uint8_t OptEcho = 1;
inline constexpr std::uint8_t OptSGA = 3;
inline constexpr std::uint8_t OptSendLocation = 23;
inline constexpr std::uint8_t OptTerminalType = 24;
inline constexpr std::uint8_t OptEndOfRecord = 25;
inline constexpr std::uint8_t OptNAWS = 31;

inline constexpr std::uint8_t TTypeIs = 0;
inline constexpr std::uint8_t TTypeSend = 1;
} // namespace telnet

// Data bytes for the wire: every 255 doubled.
Bytes TelnetEscape(std::span<const std::uint8_t> data);

class TTelnetIO {
public:
    static constexpr std::size_t kMaxSubnegotiation = 512;

    // One side of an option (RFC 1143).
    enum class Q : std::uint8_t { No, Yes, WantNo, WantYes };

    std::string Location = "TTelnetIO"; // sent for SEND-LOCATION
    std::string TermType = "VT100";     // sent for TERMINAL-TYPE
    bool LocalEcho = false;             // the server does not echo (it said WONT ECHO)

    std::function<void()> OnSendLoc;
    std::function<void()> OnTermType;
    std::function<void()> OnLocalEcho;
    std::function<void()> OnEndOfRecord;

    // The next byte from the server: the data byte it stands for, or nothing
    // when it belongs to a command. Answers go to the reply buffer.
    std::optional<std::uint8_t> ReceiveByte(std::uint8_t b);
    // Every byte of a chunk; the data bytes in order.
    Bytes Receive(std::span<const std::uint8_t> chunk);

    const Bytes& ReplyBuffer() const { return reply_; }
    // The reply buffer, emptied.
    Bytes TakeReply();

    // The window size for NAWS (clamped to 0..65535). Once NAWS is agreed,
    // a change is announced at once (in the reply buffer).
    void SetWindowSize(int cols, int rows);

    // A new connection: parser state, option states and the reply buffer cleared.
    void Reset();

    Q us(std::uint8_t option) const { return us_[option]; }
    Q him(std::uint8_t option) const { return him_[option]; }
    // Subnegotiations dropped for their length since Reset().
    int droppedSubnegotiations() const { return dropped_; }

private:
    enum class State : std::uint8_t { Data, Iac, Verb, Sb, SbIac };

    void command(std::uint8_t b);
    void verb(std::uint8_t v, std::uint8_t option);
    void receivedWill(std::uint8_t option);
    void receivedWont(std::uint8_t option);
    void receivedDo(std::uint8_t option);
    void receivedDont(std::uint8_t option);
    void himEnabled(std::uint8_t option, bool on);
    void usEnabled(std::uint8_t option);
    void subnegotiation();
    void send(std::uint8_t v, std::uint8_t option);
    void sendSub(std::uint8_t option, std::span<const std::uint8_t> body);
    void sendWindowSize();

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    Bytes sb_;
    bool sbOverflow_ = false;
    int dropped_ = 0;
    Bytes reply_;
    std::array<Q, 256> us_{};
    std::array<Q, 256> him_{};
    int cols_ = 80;
    int rows_ = 25;
};

} // namespace codec
