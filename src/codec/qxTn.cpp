#include "codec/qxTn.h"

#include <algorithm>

namespace codec {

using namespace telnet;

Bytes TelnetEscape(std::span<const std::uint8_t> data)
{
    Bytes out;
    out.reserve(data.size());
    for (std::uint8_t b : data) {
        out.push_back(b);
        if (b == IAC) out.push_back(IAC);
    }
    return out;
}

namespace {

// Options the server may turn on at its side (we answer WILL with DO).
bool acceptHim(std::uint8_t option)
{
    return option == OptBinary || option == OptEcho || option == OptSGA || option == OptEndOfRecord;
}

// Options we turn on at our side when asked (we answer DO with WILL).
bool acceptUs(std::uint8_t option)
{
    return option == OptSGA || option == OptSendLocation || option == OptTerminalType
           || option == OptEndOfRecord || option == OptNAWS;
}

} // namespace

std::optional<std::uint8_t> TTelnetIO::ReceiveByte(std::uint8_t b)
{
    switch (state_) {
    case State::Data:
        if (b == IAC) {
            state_ = State::Iac;
            return std::nullopt;
        }
        return b;
    case State::Iac:
        state_ = State::Data;
        if (b == IAC) return b;
        command(b);
        return std::nullopt;
    case State::Verb:
        state_ = State::Data;
        verb(verb_, b);
        return std::nullopt;
    case State::Sb:
        if (b == IAC) {
            state_ = State::SbIac;
        } else if (sb_.size() < kMaxSubnegotiation) {
            sb_.push_back(b);
        } else {
            sbOverflow_ = true;
        }
        return std::nullopt;
    case State::SbIac:
        if (b == SE) {
            state_ = State::Data;
            subnegotiation();
        } else if (b == IAC) {
            state_ = State::Sb;
            if (sb_.size() < kMaxSubnegotiation) sb_.push_back(IAC);
            else sbOverflow_ = true;
        } else {
            // Any other command ends the subnegotiation unfinished; the command counts.
            sb_.clear();
            sbOverflow_ = false;
            state_ = State::Iac;
            return ReceiveByte(b);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Bytes TTelnetIO::Receive(std::span<const std::uint8_t> chunk)
{
    Bytes data;
    data.reserve(chunk.size());
    for (std::uint8_t b : chunk)
        if (auto d = ReceiveByte(b)) data.push_back(*d);
    return data;
}

Bytes TTelnetIO::TakeReply()
{
    Bytes out;
    out.swap(reply_);
    return out;
}

void TTelnetIO::Reset()
{
    state_ = State::Data;
    verb_ = 0;
    sb_.clear();
    sbOverflow_ = false;
    dropped_ = 0;
    reply_.clear();
    us_.fill(Q::No);
    him_.fill(Q::No);
    LocalEcho = false;
}

void TTelnetIO::SetWindowSize(int cols, int rows)
{
    cols = std::clamp(cols, 0, 65535);
    rows = std::clamp(rows, 0, 65535);
    if (cols == cols_ && rows == rows_) return;
    cols_ = cols;
    rows_ = rows;
    if (us_[OptNAWS] == Q::Yes) sendWindowSize();
}

void TTelnetIO::command(std::uint8_t b)
{
    if (b == EOR) {
        if (OnEndOfRecord) OnEndOfRecord();
    } else if (b == SB) {
        sb_.clear();
        sbOverflow_ = false;
        state_ = State::Sb;
    } else if (b >= WILL && b <= DONT) {
        verb_ = b;
        state_ = State::Verb;
    }
    // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA and a stray SE are dropped.
}

void TTelnetIO::verb(std::uint8_t v, std::uint8_t option)
{
    switch (v) {
    case WILL: receivedWill(option); break;
    case WONT: receivedWont(option); break;
    case DO: receivedDo(option); break;
    case DONT: receivedDont(option); break;
    }
}

void TTelnetIO::receivedWill(std::uint8_t option)
{
    Q& s = him_[option];
    switch (s) {
    case Q::No:
        if (acceptHim(option)) {
            s = Q::Yes;
            send(DO, option);
            himEnabled(option, true);
        } else {
            send(DONT, option);
        }
        break;
    case Q::Yes: break;
    case Q::WantNo: s = Q::No; break; // DONT answered by WILL
    case Q::WantYes:
        s = Q::Yes;
        himEnabled(option, true);
        break;
    }
}

void TTelnetIO::receivedWont(std::uint8_t option)
{
    Q& s = him_[option];
    const Q before = s;
    if (s == Q::Yes) send(DONT, option);
    s = Q::No;
    // The echo switch follows the server's word even when nothing changes, so that
    // a server that says WONT ECHO first is known not to echo.
    if (option == OptEcho || before != Q::No) himEnabled(option, false);
}

void TTelnetIO::receivedDo(std::uint8_t option)
{
    Q& s = us_[option];
    switch (s) {
    case Q::No:
        if (acceptUs(option)) {
            s = Q::Yes;
            send(WILL, option);
            usEnabled(option);
        } else {
            send(WONT, option);
        }
        break;
    case Q::Yes: break;
    case Q::WantNo: s = Q::No; break;
    case Q::WantYes:
        s = Q::Yes;
        usEnabled(option);
        break;
    }
    if (option == OptEcho && OnLocalEcho) OnLocalEcho();
}

void TTelnetIO::receivedDont(std::uint8_t option)
{
    Q& s = us_[option];
    if (s == Q::Yes) send(WONT, option);
    s = Q::No;
    if (option == OptEcho && OnLocalEcho) OnLocalEcho();
}

void TTelnetIO::himEnabled(std::uint8_t option, bool on)
{
    if (option != OptEcho) return;
    LocalEcho = !on;
    if (OnLocalEcho) OnLocalEcho();
}

void TTelnetIO::usEnabled(std::uint8_t option)
{
    if (option == OptSendLocation) {
        if (OnSendLoc) OnSendLoc();
        sendSub(OptSendLocation, {reinterpret_cast<const std::uint8_t*>(Location.data()), Location.size()});
    } else if (option == OptNAWS) {
        sendWindowSize();
    }
}

void TTelnetIO::subnegotiation()
{
    if (sbOverflow_) {
        ++dropped_;
        sb_.clear();
        sbOverflow_ = false;
        return;
    }
    if (sb_.size() >= 2 && sb_[0] == OptTerminalType && sb_[1] == TTypeSend && us_[OptTerminalType] == Q::Yes) {
        if (OnTermType) OnTermType();
        Bytes body{TTypeIs};
        body.insert(body.end(), TermType.begin(), TermType.end());
        sendSub(OptTerminalType, body);
    }
    sb_.clear();
}

void TTelnetIO::send(std::uint8_t v, std::uint8_t option)
{
    reply_.insert(reply_.end(), {IAC, v, option});
}

void TTelnetIO::sendSub(std::uint8_t option, std::span<const std::uint8_t> body)
{
    reply_.insert(reply_.end(), {IAC, SB, option});
    const Bytes escaped = TelnetEscape(body);
    reply_.insert(reply_.end(), escaped.begin(), escaped.end());
    reply_.insert(reply_.end(), {IAC, SE});
}

void TTelnetIO::sendWindowSize()
{
    const std::uint8_t body[4] = {std::uint8_t(cols_ >> 8), std::uint8_t(cols_), std::uint8_t(rows_ >> 8),
                                  std::uint8_t(rows_)};
    sendSub(OptNAWS, body);
}

} // namespace codec
