#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The page's own files, embedded in the program. A request's path is only ever looked up in this
// table: nothing a browser sends reaches the file system.
class WebFiles {
public:
    struct File {
        QByteArray Content;
        QByteArray ContentType;
    };
    // The file served at `urlPath` ("/" is the page), or nothing.
    static std::optional<File> Find(const QString& urlPath);
    // The headers every answer carries: no script but the page's own, no guessing of types, no
    // framing by other sites, no referrer.
    static QList<std::pair<QByteArray, QByteArray>> SecurityHeaders();
};
