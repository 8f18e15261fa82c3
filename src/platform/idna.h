#pragma once
// International domain names: IDNA 2008 with the UTS #46 mapping (lower case,
// width, NFC; non-transitional, so "ß" stays itself), through libidn2 loaded on
// first use. A name with a label outside ASCII goes on the wire as its A-label
// ("bücher.example" as "xn--bcher-kva.example").

#include <QByteArray>
#include <QString>

namespace platform {

struct AsciiName {
    QByteArray ascii; // the name to send; an ASCII name unchanged
    QString error;    // why IDNA refuses the name ("Invalid international name ...: <reason>"); empty when fine
    int code = 0;     // program error code of the refusal (kInvalidInternationalName + libidn2's reason)
    bool converted = false; // true when a label was outside ASCII
    bool ok() const { return error.isEmpty(); }
};

// The ASCII form of a host name. ASCII names are returned as they are (also
// "_sip._udp" labels and "xn--" labels as typed); a name with other characters is
// converted label by label, or refused with the library's reason.
AsciiName ToAsciiName(const QString& name);

// The Unicode form of a name with A-labels, for showing beside it; the name
// itself when it has none or they do not decode.
QString ToUnicodeName(const QString& ascii);

// "International name <name> is sent as <ascii>": the line the clients write
// before asking for a converted name.
QString InternationalNameLine(const QString& name, const QByteArray& ascii);

// A host as typed, its A-labels beside it when it has a label outside ASCII:
// "bücher.example (xn--bcher-kva.example)"; the host itself otherwise.
QString HostWithAsciiForm(const QString& host);

// The text of a refusal code (ErrorText uses it): "Invalid international name: <reason>".
QString InternationalNameErrorText(int code);

} // namespace platform
