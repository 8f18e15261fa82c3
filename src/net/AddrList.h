#pragma once
// Target iteration for the sweeping tools: a start-end range or a list of lines,
// each line one target (address or host name) or a range "start - end".
// A line or range field may also be written as an IPv4 block "10.1.2.0/24".

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The trimmed text as an IPv4 address: four decimal fields 0..255 (leading zeros allowed).
std::optional<std::uint32_t> ParseDottedIPv4(const QString& text);
QString DottedIPv4(std::uint32_t address);
// "a.b.c.d/n" (n 0..32) as its first and last address.
struct Ipv4Block { std::uint32_t first; std::uint32_t last; };
std::optional<Ipv4Block> ParseIPv4Block(const QString& text);

class TAddrList {
public:
    QString SetRange(const QString& start, const QString& end);
    QString SetList(const QStringList& lines);
    QString Next();
    // Number of targets Next will give from the first one; for the progress display.
    int Count() const;

    QString Current() const { return current_; }
    bool HasMore() const { return !current_.isEmpty(); }
    int LineIndex() const { return lineIndex_; }
    // The port scanner sets -1 right after SetRange/SetList and takes its first target from Next.
    void SetLineIndex(int index) { lineIndex_ = index; }
    const QStringList& Lines() const { return lines_; }

    // Start and end of a line as the iterator reads them (blocks already expanded).
    static QString LineStart(const QString& line);
    static QString LineEnd(const QString& line);

private:
    QString startOf(int index) const;
    QString endOf(int index) const;

    QStringList lines_;
    int lineIndex_ = 0;
    QString current_;
};

// The nine stored scan lists and their sections in the settings file.
enum ScanListIndex {
    ScanListNetBIOS = 0, ScanListNBScanner, ScanListNameScanner, ScanListPortScanner,
    ScanListPingScanner, ScanListLookup, ScanListUdpTester, ScanListSnmpScanner, ScanListGlobal,
    ScanListCount
};
QString ScanListSection(int index);
