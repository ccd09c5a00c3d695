/*
 * Serves the page's embedded files and sound waves over HTTP or HTTPS, and runs one WebSession per
 * browser tab over WebSockets. A new socket must come from an allowed address and the same site,
 * then send a hello within HelloWaitMs. A hello naming a live session joins it; any other gets a
 * fresh random token and a new WebSession. Connections maps sockets to tokens, Sessions maps
 * tokens to sessions, and Away maps tokens to when their last connection dropped. A 30-second
 * timer ends sessions away too long and flushes the waiting-attempt queue.
 */
#include "web/PupilServer.h"
#include "web/WebFiles.h"
#include "web/WebMessage.h"
#include "web/WebSession.h"
#include "attempt_end/AttemptRecorder.h"
#include "base/Clock.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/StateViews.h"
#include <QTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

namespace {
// Produces 128 bits from the system generator as 32 hex characters. This token names a session and
// lets a reconnecting tab get it back.
QString NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QString Peer(const QHostAddress& address)
{
    return address.toString();
}
} // namespace

PupilServer::PupilServer(School& school, Environment& env, ServeOptions options, QObject* parent)
    : QAbstractHttpServer(parent), TheSchool(school), Env(env), Options(std::move(options))
{
    // The base class emits this after upgrading a request; TakeConnections then drains every
    // waiting socket.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &PupilServer::TakeConnections);
    // One timer, owned by the server, drives both sweeps every 30 seconds.
    auto* sweep = new QTimer(this);
    sweep->setInterval(30 * 1000);
    connect(sweep, &QTimer::timeout, this, &PupilServer::EndIdleSessions);
    connect(sweep, &QTimer::timeout, this, &PupilServer::FlushQueue);
    sweep->start();
}

void PupilServer::FlushQueue()
{
    const std::optional<PendingAttempts> queue = StateViews::Queue(TheSchool);
    if (!queue)
        return;
    // Counted before the flush so that the count after it shows how many were recorded.
    const std::size_t waiting = StateViews::PendingRecords(TheSchool, Env).size();
    // A queue problem is logged once and then cleared, so the next sweep does not repeat it;
    // simplified() keeps it on one log line.
    if (!TheSchool.QueueProblem.isEmpty()) {
        emit Log(TheSchool.QueueProblem.simplified());
        TheSchool.QueueProblem.clear();
    }
    if (waiting == 0)
        return;
    AttemptRecorder::FlushQueue(*queue, StateViews::Scores(TheSchool, Env));
    const std::size_t left = StateViews::PendingRecords(TheSchool, Env).size();
    // Logs only when something was recorded, so a share that stays unreachable does not fill the
    // log. With 5 waiting and 2 left, it logs "3 waiting attempts recorded, 2 still waiting".
    if (left < waiting)
        emit Log(QStringLiteral("queue: %1 waiting attempts recorded, %2 still waiting").arg(waiting - left).arg(left));
}

void PupilServer::EndIdleSessions()
{
    const QDateTime now = Env.TheClock->Now();
    // Away holds only sessions with no connection. Erasing through the returned iterator keeps the
    // loop valid.
    for (auto it = Away.begin(); it != Away.end();) {
        // A session away for 599 seconds is kept. Because sweeps come every 30 seconds, a session
        // may outlive the limit by up to one interval.
        if (it.value().secsTo(now) < SessionLifeWithoutConnectionSeconds) {
            ++it;
            continue;
        }
        const auto session = Sessions.find(it.key());
        if (session != Sessions.end()) {
            emit Log(QStringLiteral("session ended: pupil %1, no connection for %2 minutes")
                         .arg(session->second->PupilSession().CurrentPupil)
                         .arg(SessionLifeWithoutConnectionSeconds / 60));
            Sessions.erase(session);
        }
        // The Away entry goes even when its session is already gone.
        it = Away.erase(it);
    }
}

PupilServer::~PupilServer() = default;

bool PupilServer::Start(QString* error)
{
    // TLS is set up only when a certificate is given; ServeOptions::Parse requires the key to come
    // with it.
    if (!Options.CertificateFile.isEmpty()) {
        QFile cert(Options.CertificateFile);
        QFile key(Options.KeyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("証明書「%1」か鍵「%2」を読めません").arg(Options.CertificateFile, Options.KeyFile);
            return false;
        }
        const QSslCertificate certificate(&cert, QSsl::Pem);
        // The key is read as RSA first and, failing that, as EC. seek(0) rewinds the file because
        // the first read consumed it.
        const QSslKey privateKey(&key, QSsl::Rsa, QSsl::Pem);
        QSslKey chosenKey = privateKey;
        if (chosenKey.isNull()) {
            key.seek(0);
            chosenKey = QSslKey(&key, QSsl::Ec, QSsl::Pem);
        }
        if (certificate.isNull() || chosenKey.isNull()) {
            *error = QStringLiteral("証明書「%1」か鍵「%2」の中身を読めません").arg(Options.CertificateFile, Options.KeyFile);
            return false;
        }
        sslSetup(certificate, chosenKey);
    }
    QStringList problems;
    // Sounds that fail to load are logged but do not stop the start.
    Sounds.Load(TheSchool.SoundFolder, &problems);
    for (const QString& problem : problems)
        emit Log(problem);
    // listen() gives the bound port, or 0 when it cannot listen.
    ListeningPort = listen(Options.Address, Options.Port);
    if (ListeningPort == 0) {
        *error = QStringLiteral("%1 のポート %2 で待ち受けできません（ほかのプログラムが使っているか、権限がありません）")
                     .arg(Options.Address.toString())
                     .arg(Options.Port);
        return false;
    }
    // Out of file descriptors (a flood of connections) a listening socket stops accepting for
    // good; it is started again once the others have had a moment.
    for (QTcpServer* server : servers())
        connect(server, &QTcpServer::acceptError, this, [this, server](QAbstractSocket::SocketError) {
            emit Log(QStringLiteral("refused: new connections for a second: %1").arg(server->errorString()));
            // The single-shot has the server as its context, so it does not fire if that server is
            // destroyed first.
            QTimer::singleShot(1000, server, &QTcpServer::resumeAccepting);
        });
    emit Log(QStringLiteral("start: listening on %1 port %2, allowing %3")
                 .arg(Options.Address.toString())
                 .arg(ListeningPort)
                 .arg(Options.Allow.Text()));
    return true;
}

bool PupilServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The address is checked before anything else, WebSocket upgrades included. A refused client
    // is aborted with no answer at all.
    if (!Options.Allow.Allows(request.remoteAddress())) {
        emit Log(QStringLiteral("refused: %1 is not an allowed address").arg(Peer(request.remoteAddress())));
        socket->abort();
        return true;
    }
    // The tab's WebSocket: taken as handled, without an answer, the base class makes it a WebSocket.
    if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto method = request.method();
    // Every answer carries the same headers. A HEAD request gets the Content-Length of the full
    // body but no body.
    const auto respond = [&](QHttpServerResponder::StatusCode status, const QByteArray& type, const QByteArray& body) {
        responder.writeStatusLine(status);
        for (const auto& [name, value] : WebFiles::SecurityHeaders())
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Type", type);
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(method == QHttpServerRequest::Method::Head ? QByteArray() : body);
    };
    // Only GET and HEAD are served; anything else gets 405 with an empty body.
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        respond(QHttpServerResponder::StatusCode::MethodNotAllowed, "text/plain; charset=utf-8", QByteArray());
        return true;
    }
    const QString path = request.url().path();
    // Sounds are looked up before the page's files, so a sound takes any path it shares with a
    // page file.
    if (const std::optional<QByteArray> wave = Sounds.Find(path)) {
        respond(QHttpServerResponder::StatusCode::Ok, "audio/wav", *wave);
        return true;
    }
    const std::optional<WebFiles::File> file = WebFiles::Find(path);
    if (!file) {
        respond(QHttpServerResponder::StatusCode::NotFound, "text/plain; charset=utf-8", QByteArray("Not found\n"));
        return true;
    }
    respond(QHttpServerResponder::StatusCode::Ok, file->ContentType, file->Content);
    return true;
}

void PupilServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A WebSocket upgrade is left to the base class rather than answered with 404.
    if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return;
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

bool PupilServer::SameSite(const QWebSocket& socket) const
{
    const QUrl origin(socket.origin());
    const QUrl asked = socket.requestUrl();
    const int defaultPort = asked.scheme() == QLatin1String("wss") ? 443 : 80;
    const int originDefault = origin.scheme() == QLatin1String("https") ? 443 : 80;
    return origin.isValid() && (origin.scheme() == QLatin1String("http") || origin.scheme() == QLatin1String("https"))
        && origin.host().compare(asked.host(), Qt::CaseInsensitive) == 0
        && origin.port(originDefault) == asked.port(defaultPort);
}

void PupilServer::TakeConnections()
{
    while (hasPendingWebSocketConnections()) {
        // release() takes the socket out of the unique_ptr; parenting it to the server ties its
        // lifetime to the server until deleteLater.
        QWebSocket* socket = nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // Connected before the checks below, so refused sockets are also cleaned up and deleted
        // when they disconnect.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The socket itself closes a connection whose frame or message is too large.
            if (Connections.contains(socket) && socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
                emit Log(QStringLiteral("refused: %1: a message larger than %2 bytes")
                             .arg(Peer(socket->peerAddress()))
                             .arg(WebMessage::MaxBytes));
            // When no other tab holds the same token, the session is marked Away from now. A
            // session still open in another tab is not marked.
            const QString token = Connections.take(socket);
            if (!token.isEmpty() && !Connections.values().contains(token))
                Away.insert(token, Env.TheClock->Now());
            // deleteLater() is used because this runs inside the socket's own signal.
            socket->deleteLater();
        });
        if (!Options.Allow.Allows(socket->peerAddress())) {
            Refuse(socket, QStringLiteral("not an allowed address"));
            continue;
        }
        if (!SameSite(*socket)) {
            Refuse(socket, QStringLiteral("origin %1 is not this server").arg(socket->origin()));
            continue;
        }
        // Frames or messages over the limit make the socket close with CloseCodeTooMuchData, which
        // the handler above logs.
        socket->setMaxAllowedIncomingFrameSize(WebMessage::MaxBytes);
        socket->setMaxAllowedIncomingMessageSize(WebMessage::MaxBytes);
        // An empty token marks a socket that is connected but has not said hello yet.
        Connections.insert(socket, QString());
        // A page says hello at once; a connection that stays silent only holds a place.
        QTimer::singleShot(HelloWaitMs, socket, [this, socket] {
            if (Connections.contains(socket) && Connections.value(socket).isEmpty())
                Refuse(socket, QStringLiteral("no hello within %1 seconds").arg(HelloWaitMs / 1000));
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) { OnText(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray&) { Refuse(socket, QStringLiteral("a binary message")); });
    }
}

void PupilServer::Refuse(QWebSocket* socket, const QString& why)
{
    emit Log(QStringLiteral("refused: %1: %2").arg(Peer(socket->peerAddress()), why));
    Connections.remove(socket);
    // The close sends a policy-violation code; abort() then drops the connection without waiting
    // for the peer.
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    socket->abort();
}

void PupilServer::OnText(QWebSocket* socket, const QString& text)
{
    // One message that does not parse ends the whole connection.
    const std::optional<WebMessage> message = WebMessage::Parse(text.toUtf8());
    if (!message) {
        Refuse(socket, QStringLiteral("not a message of the page"));
        return;
    }
    // A reference into the map, so assigning to token below records the socket's session.
    QString& token = Connections[socket];
    if (token.isEmpty()) {
        if (message->What != WebMessage::Type::Hello) {
            Refuse(socket, QStringLiteral("no hello first"));
            return;
        }
        // A text that names no live session, such as an ended session's token, gets a new session
        // with a fresh token. The page's text never becomes a token itself.
        if (Sessions.find(message->Text) == Sessions.end()) {
            // The cap counts every session, including the away ones.
            if (int(Sessions.size()) >= MaxSessions) {
                Refuse(socket, QStringLiteral("too many sessions"));
                return;
            }
            const QString fresh = NewToken();
            auto session = std::make_unique<WebSession>(TheSchool, Env, Sounds, fresh);
            connect(session.get(), &WebSession::Log, this, &PupilServer::Log);
            // Each frame goes to every connection holding this token, so all tabs sharing a
            // session receive it. fresh is captured by value because it outlives this call.
            connect(session.get(), &WebSession::Send, this, [this, fresh](const QByteArray& json) {
                for (auto it = Connections.cbegin(); it != Connections.cend(); ++it)
                    if (it.value() == fresh)
                        SendTo(it.key(), json);
            });
            Sessions.emplace(fresh, std::move(session));
            token = fresh;
        } else {
            // A known token joins its session, which is then no longer away.
            token = message->Text;
            Away.remove(token);
        }
        // The hello is answered on this socket only, with the session's current frame.
        SendTo(socket, Sessions.at(token)->Frame());
        return;
    }
    // After the hello, every message goes to the socket's session.
    Sessions.at(token)->Take(*message);
}

void PupilServer::SendTo(QWebSocket* socket, const QByteArray& json)
{
    // With more than MaxUnsentBytes (1 << 20 = 1048576) already waiting, the connection is refused
    // instead of buffering more.
    if (socket->bytesToWrite() > MaxUnsentBytes) {
        Refuse(socket, QStringLiteral("it does not read what it is sent"));
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(json));
}
