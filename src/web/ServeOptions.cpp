/*
 * Reads the command line's listen, allow, certificate and key texts into ServeOptions, starting
 * from the defaults and overriding only what a non-empty text gives.
 */
#include "web/ServeOptions.h"

namespace {
bool ReadPort(const QString& text, quint16& port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Ports 1 to 65535 are accepted; "0", "65536" and non-numbers are not.
    if (!ok || value == 0 || value > 65535)
        return false;
    port = quint16(value);
    return true;
}
} // namespace

std::optional<ServeOptions> ServeOptions::Parse(const QString& listen, const QString& allow, const QString& certificate,
                                                const QString& key, QString* error)
{
    ServeOptions o;
    const QString text = listen.trimmed();
    const auto bad = [&] {
        *error = QStringLiteral("--listen「%1」を読めません（例: 0.0.0.0:8080、[::]:8080、:8080）").arg(listen);
        return std::nullopt;
    };
    if (!text.isEmpty()) {
        QString host;
        QString port;
        // Bracketed form: "[::1]:8080" gives host "::1" and port "8080", "[::1]" gives the host
        // alone, and "[::1]x" is refused.
        if (text.startsWith(u'[')) {
            const qsizetype close = text.indexOf(u']');
            if (close < 0)
                return bad();
            host = text.mid(1, close - 1);
            const QString rest = text.mid(close + 1);
            if (!rest.isEmpty() && !rest.startsWith(u':'))
                return bad();
            port = rest.mid(1);
        } else if (text.count(u':') == 1) {
            host = text.section(u':', 0, 0);
            port = text.section(u':', 1);
        } else if (text.count(u':') > 1) {
            host = text; // an IPv6 address alone
        } else if (text.front().isDigit() && !text.contains(u'.')) {
            port = text;
        } else {
            host = text;
        }
        if (!host.isEmpty()) {
            o.Address = QHostAddress(host);
            if (o.Address.isNull())
                return bad();
        }
        if (!port.isEmpty() && !ReadPort(port, o.Port))
            return bad();
        if (text.endsWith(u':'))
            return bad();
    }
    if (!allow.trimmed().isEmpty()) {
        // AddressAllowList::Parse sets the error itself; an empty resulting list counts as
        // failure.
        o.Allow = AddressAllowList::Parse(allow, error);
        if (o.Allow.IsEmpty())
            return std::nullopt;
    }
    // Exactly one of the two given is refused.
    if (certificate.isEmpty() != key.isEmpty()) {
        *error = QStringLiteral("--cert と --key は一緒に指定してください");
        return std::nullopt;
    }
    o.CertificateFile = certificate;
    o.KeyFile = key;
    return o;
}
