#pragma once
#include "web/ServeOptions.h"
#include "web/WebSounds.h"
#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <map>
#include <memory>

class QWebSocket;
class WebSession;
struct Environment;
struct School;

// The pupils' screens for web browsers: the page's own files over HTTP and one WebSocket per tab,
// each tab a WebSession of its own on the school the desktop program uses. Only the allowed
// networks are answered; a connection that sends anything but the page's messages, from another
// site, too much at once, or reads too little of what it is sent, is closed without holding up
// the others.
class PupilServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static constexpr int MaxSessions = 500;
    // What may wait unsent for one connection before it counts as not reading.
    static constexpr qint64 MaxUnsentBytes = 1 << 20;
    // How long a new WebSocket may stay silent before its page's hello.
    static constexpr int HelloWaitMs = 10 * 1000;
    // A tab away this long (a Wi-Fi drop, a closed lid) has gone: its session ends.
    static constexpr int SessionLifeWithoutConnectionSeconds = 10 * 60;

    PupilServer(School& school, Environment& env, ServeOptions options, QObject* parent = nullptr);
    ~PupilServer() override;

    // Listens as the options say; false, with `error` set, when it cannot.
    bool Start(QString* error);
    quint16 Port() const { return ListeningPort; }
    int SessionCount() const { return int(Sessions.size()); }
    int ConnectionCount() const { return int(Connections.size()); }
    // Ends the sessions that have had no connection for SessionLifeWithoutConnectionSeconds by the
    // environment's clock; a timer calls it every half minute.
    void EndIdleSessions();
    // Writes the attempts that waited in this machine's queue while the share was away, when it
    // can be reached again; the same timer calls it.
    void FlushQueue();

signals:
    // A line for the log (standard error, or journald under systemd).
    void Log(const QString& line);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void TakeConnections();
    void OnText(QWebSocket* socket, const QString& text);
    void Refuse(QWebSocket* socket, const QString& why);
    void SendTo(QWebSocket* socket, const QByteArray& json);
    bool SameSite(const QWebSocket& socket) const;

    School& TheSchool;
    Environment& Env;
    ServeOptions Options;
    WebSounds Sounds;
    quint16 ListeningPort = 0;
    std::map<QString, std::unique_ptr<WebSession>> Sessions;
    // Each connection's session, once its page said hello.
    QHash<QWebSocket*, QString> Connections;
    // Since when each session without a connection has had none.
    QHash<QString, QDateTime> Away;
};
