#pragma once
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

// The networks whose devices the pupils' server answers: a list of subnets. Anything else on the
// school's network (or beyond its router) is refused before it reaches a page or a session.
class AddressAllowList {
public:
    // Loopback and the private ranges: 127.0.0.0/8, 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16,
    // 169.254.0.0/16, ::1, fc00::/7, fe80::/10.
    static AddressAllowList LocalNetworks();
    // "192.168.1.0/24,10.0.0.5" (a plain address is its own /32 or /128); empty when some part is
    // not a subnet, `error` then naming it.
    static AddressAllowList Parse(const QString& text, QString* error);

    bool Allows(const QHostAddress& address) const;
    bool IsEmpty() const { return Subnets.isEmpty(); }
    QString Text() const;

private:
    QList<QPair<QHostAddress, int>> Subnets;
};
