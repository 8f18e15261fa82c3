#include "platform/idna.h"

#include "platform/dynlib.h"
#include "platform/sockerr.h"

#include <idn2.h>

namespace platform {

namespace {

struct Idn2Api {
    decltype(&idn2_to_ascii_8z) toAscii = nullptr;
    decltype(&idn2_to_unicode_8z8z) toUnicode = nullptr;
    decltype(&idn2_strerror) strerror = nullptr;
    decltype(&idn2_free) free = nullptr;
    QString error; // empty when the library and every function were found
};

const Idn2Api& Idn2()
{
    static const Idn2Api api = [] {
        Idn2Api a;
        static DynLib so("libidn2.so.0", QStringLiteral("International names library (libidn2)"));
        so.bind(a.toAscii, "idn2_to_ascii_8z");
        so.bind(a.toUnicode, "idn2_to_unicode_8z8z");
        so.bind(a.strerror, "idn2_strerror");
        so.bind(a.free, "idn2_free");
        a.error = so.error();
        return a;
    }();
    return api;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 127) return false;
    return true;
}

} // namespace

AsciiName ToAsciiName(const QString& name)
{
    AsciiName r;
    if (isAscii(name)) {
        r.ascii = name.toLatin1();
        return r;
    }
    r.converted = true;
    const Idn2Api& idn = Idn2();
    if (!idn.error.isEmpty()) {
        r.code = kInvalidInternationalName;
        r.error = QStringLiteral("Cannot convert the international name \"%1\": %2").arg(name, idn.error);
        return r;
    }
    // The library takes NUL-terminated text: a NUL inside would cut the name short.
    if (name.contains(QChar(0))) {
        r.code = kInvalidInternationalName - IDN2_ENCODING_ERROR;
        r.error = QStringLiteral("Invalid international name \"%1\": %2")
                      .arg(name, QString::fromUtf8(idn.strerror(IDN2_ENCODING_ERROR)));
        return r;
    }
    char* out = nullptr;
    const int rc = idn.toAscii(name.toUtf8().constData(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (rc != IDN2_OK) {
        r.code = kInvalidInternationalName - rc;
        r.error = QStringLiteral("Invalid international name \"%1\": %2").arg(name, QString::fromUtf8(idn.strerror(rc)));
        return r;
    }
    r.ascii = QByteArray(out);
    idn.free(out);
    return r;
}

QString ToUnicodeName(const QString& ascii)
{
    if (!ascii.contains(QLatin1String("xn--"), Qt::CaseInsensitive) || !isAscii(ascii)) return ascii;
    const Idn2Api& idn = Idn2();
    if (!idn.error.isEmpty()) return ascii;
    char* out = nullptr;
    const int rc = idn.toUnicode(ascii.toLatin1().constData(), &out, 0);
    QString unicode = rc == IDN2_OK && out ? QString::fromUtf8(out) : ascii;
    if (out) idn.free(out);
    return unicode;
}

QString InternationalNameLine(const QString& name, const QByteArray& ascii)
{
    return QStringLiteral("International name %1 is sent as %2").arg(name, QString::fromLatin1(ascii));
}

QString HostWithAsciiForm(const QString& host)
{
    const AsciiName ascii = ToAsciiName(host);
    if (!ascii.converted || !ascii.ok()) return host;
    return host + QStringLiteral(" (") + QString::fromLatin1(ascii.ascii) + QLatin1Char(')');
}

QString InternationalNameErrorText(int code)
{
    const Idn2Api& idn = Idn2();
    if (code == kInvalidInternationalName || !idn.error.isEmpty())
        return QStringLiteral("Cannot convert an international name: ") + idn.error;
    return QStringLiteral("Invalid international name: ")
         + QString::fromUtf8(idn.strerror(-(code - kInvalidInternationalName)));
}

} // namespace platform
