#pragma once
#include "state/Environment.h"
#include "state/School.h"
#include "support/ManualClock.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "web/PupilServer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QtTest>
#include <memory>

// The row of a name screen's frame that shows exactly `name` (生徒1 is not 生徒10), or -1.
inline int NameRowOf(const QJsonObject& frame, const QString& name)
{
    const QRegularExpression exact(QRegularExpression::escape(name) + QStringLiteral("(\\D|$)"));
    const QJsonArray rows = frame.value("rows").toArray();
    for (int i = 0; i < rows.size(); ++i)
        if (exact.match(rows[i].toString()).hasMatch())
            return i;
    return -1;
}

// A tab's end of the connection: what it was sent, and whether the server closed it.
struct Tab {
    explicit Tab(const QString& origin) : Socket(origin) {}
    QWebSocket Socket;
    // Frames and notices; the sounds to play apart, by address.
    QList<QJsonObject> Received;
    QStringList Sounds;
    bool Closed = false;

    QJsonObject Last() const { return Received.isEmpty() ? QJsonObject() : Received.last(); }
};

// A pupils' server on loopback over a test installation (山田太郎, 佐藤花子 and 先生 on the roster),
// with a clock and a random source the test sets, and the tabs that talk to it.
class PupilServerFixture : public QObject {
protected:
    ManualClock Clock{QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0))};
    ScriptedRandom Random;
    std::unique_ptr<TestInstallation> Inst;
    std::unique_ptr<School> TheSchool;
    Environment Env;
    std::unique_ptr<PupilServer> Server;
    QStringList Logged;
    QNetworkAccessManager Web;

    // Over TLS: the certificates the tabs and requests trust.
    bool Tls = false;
    QList<QSslCertificate> Trusted;

    // With `certificate` and `key` (PEM files), over TLS.
    void StartServer(const QString& allow = QString(), const QString& certificate = QString(), const QString& key = QString())
    {
        ServeOptions options;
        options.Address = QHostAddress::LocalHost;
        options.Port = 0;
        options.CertificateFile = certificate;
        options.KeyFile = key;
        Tls = !certificate.isEmpty();
        QString error;
        if (!allow.isEmpty())
            options.Allow = AddressAllowList::Parse(allow, &error);
        Server = std::make_unique<PupilServer>(*TheSchool, Env, options);
        connect(Server.get(), &PupilServer::Log, this, [this](const QString& line) { Logged << line; });
        QVERIFY2(Server->Start(&error), qPrintable(error));
        QVERIFY(Server->Port() != 0);
    }
    QString Base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(Tls ? "https" : "http").arg(Server->Port()); }
    QSslConfiguration TrustingConfiguration() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(Trusted);
        return configuration;
    }
    QString Origin() const { return Base(); }

    std::unique_ptr<Tab> Open(const QString& origin)
    {
        auto tab = std::make_unique<Tab>(origin);
        Tab* t = tab.get();
        connect(&t->Socket, &QWebSocket::textMessageReceived, this, [t](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.value("type").toString() == QLatin1String("sound"))
                t->Sounds << message.value("url").toString();
            else
                t->Received << message;
        });
        connect(&t->Socket, &QWebSocket::disconnected, this, [t] { t->Closed = true; });
        if (Tls)
            t->Socket.setSslConfiguration(TrustingConfiguration());
        t->Socket.open(QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(Tls ? "wss" : "ws").arg(Server->Port())));
        return tab;
    }
    // A tab that said hello and holds its first frame.
    std::unique_ptr<Tab> Greeted(const QString& session = QString())
    {
        std::unique_ptr<Tab> tab = Open(Origin());
        if (!QTest::qWaitFor([&] { return tab->Socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
            qWarning("not connected: %s / %s", qPrintable(tab->Socket.errorString()), qPrintable(Logged.join(" | ")));
            return tab;
        }
        Send(*tab, QJsonObject{{"type", "hello"}, {"session", session}});
        (void)QTest::qWaitFor([&] { return !tab->Received.isEmpty(); }, 5000);
        return tab;
    }
    static void Send(Tab& tab, const QJsonObject& message)
    {
        tab.Socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    // Waits for the next message of `tab` after the `count` it had.
    static bool NextMessage(Tab& tab, qsizetype count)
    {
        return QTest::qWaitFor([&] { return tab.Received.size() > count; }, 5000);
    }
    // Waits for a frame of `screen`.
    static bool ScreenShown(Tab& tab, const QString& screen)
    {
        return QTest::qWaitFor([&] { return tab.Last().value("screen").toString() == screen; }, 5000);
    }
    void SetUp()
    {
        Inst = std::make_unique<TestInstallation>();
        Inst->WriteAll();
        Inst->WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n2,2012,0,0,佐藤花子,0,,\n3,1980,0,0,先生,0,,\n"));
        TheSchool = std::make_unique<School>();
        Inst->ApplyLoaded(*TheSchool);
        Env = Environment();
        Env.TheClock = &Clock;
        Env.Random = &Random;
        Env.Wait = [](int) {};
        Logged.clear();
    }
    void TearDown()
    {
        Server.reset();
        TheSchool.reset();
    }
};
