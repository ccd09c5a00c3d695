/*
 * Maps exact URL paths to files in the program's Qt resources with their content types, and
 * supplies the headers every answer carries.
 */
#include "web/WebFiles.h"
#include <QFile>
#include <QList>
#include <array>

namespace {
struct Entry {
    const char* Path;
    const char* Resource;
    const char* Type;
};
// Paths match exactly, so "/" and "/index.html" serve the same file. "/index.html/" or a different
// case finds nothing.
constexpr std::array<Entry, 6> Table{{
    {"/", ":/web/index.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/index.html", "text/html; charset=utf-8"},
    {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
    {"/drill.js", ":/web/drill.js", "text/javascript; charset=utf-8"},
    {"/sounds.js", ":/web/sounds.js", "text/javascript; charset=utf-8"},
    {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
}};
} // namespace

std::optional<WebFiles::File> WebFiles::Find(const QString& urlPath)
{
    for (const Entry& e : Table) {
        if (urlPath != QLatin1String(e.Path))
            continue;
        QFile f(QString::fromLatin1(e.Resource));
        // A resource that cannot be opened gives nothing, which PupilServer answers with 404.
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The resource is read afresh on every request.
        return File{f.readAll(), QByteArray(e.Type)};
    }
    return std::nullopt;
}

QList<std::pair<QByteArray, QByteArray>> WebFiles::SecurityHeaders()
{
    // img-src allows data: addresses, the form GraphPicture::DataUrl produces. no-store keeps
    // browsers from caching any answer.
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
         "media-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
    };
}
