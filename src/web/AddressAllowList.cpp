/*
 * Parses, tests and prints a list of IPv4 and IPv6 subnets against which client addresses are
 * checked.
 */
#include "web/AddressAllowList.h"

AddressAllowList AddressAllowList::LocalNetworks()
{
    QString error;
    // The error text is discarded; these fixed ranges are all written as subnets.
    return Parse(QStringLiteral("127.0.0.0/8,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16,"
                                "::1/128,fc00::/7,fe80::/10"),
                 &error);
}

AddressAllowList AddressAllowList::Parse(const QString& text, QString* error)
{
    AddressAllowList list;
    for (const QString& raw : text.split(u',', Qt::SkipEmptyParts)) {
        const QString part = raw.trimmed();
        QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(part);
        if (subnet.first.isNull() && !part.contains(u'/')) {
            const QHostAddress single(part);
            if (!single.isNull())
                subnet = {single, single.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32};
        }
        if (subnet.first.isNull() || subnet.second < 0) {
            if (error)
                *error = QStringLiteral("「%1」はアドレスの範囲として読めません（例: 192.168.1.0/24）").arg(part);
            // One bad part discards every part read before it.
            return {};
        }
        list.Subnets << subnet;
    }
    // Text with only commas or blanks yields an empty list and this message.
    if (list.Subnets.isEmpty() && error)
        *error = QStringLiteral("許可するアドレスの範囲がありません");
    return list;
}

bool AddressAllowList::Allows(const QHostAddress& address) const
{
    // A dual-stack listener sees IPv4 clients as ::ffff:a.b.c.d.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    for (const auto& subnet : Subnets)
        if (plain.isInSubnet(subnet))
            return true;
    return false;
}

QString AddressAllowList::Text() const
{
    QStringList parts;
    for (const auto& subnet : Subnets)
        parts << subnet.first.toString() + u'/' + QString::number(subnet.second);
    return parts.join(u',');
}
