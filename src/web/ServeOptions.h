#pragma once
#include "web/AddressAllowList.h"
#include <QHostAddress>
#include <QString>
#include <optional>

// How the pupils' server listens: on which address and port, for which networks, with or without TLS.
struct ServeOptions {
    static constexpr quint16 DefaultPort = 8080;

    QHostAddress Address = QHostAddress::Any;
    quint16 Port = DefaultPort;
    AddressAllowList Allow = AddressAllowList::LocalNetworks();
    QString CertificateFile;
    QString KeyFile;

    // From the command line's texts: `listen` "ADDRESS:PORT", "[IPv6]:PORT", ":PORT", "PORT" or
    // an address alone (empty: every address, port 8080); `allow` as AddressAllowList::Parse
    // (empty: the local networks); a certificate and a key together or neither. Nothing, with
    // `error` set, when a text cannot be read.
    static std::optional<ServeOptions> Parse(const QString& listen, const QString& allow, const QString& certificate,
                                             const QString& key, QString* error);
};
