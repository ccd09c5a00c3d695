/*
 * Runs the pupils' server on loopback through PupilServerFixture: init() builds a fresh
 * installation and cleanup() tears it down, and each test then calls StartServer, usually with its
 * own options. Tabs are opened with Open or Greeted and driven with JSON messages through Send.
 * NextMessage and ScreenShown wait for the server's next frames, and the fixture's Logged lines
 * show what the server refused or ended. Tests that need protocol-level control use raw
 * QTcpSockets, framed with MaskedText. Time-based rules are driven by advancing the fixture's
 * Clock and calling the server's sweep directly, not by real waiting.
 */
#include "support/PupilServerFixture.h"
#include "web/WebSession.h"
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <sys/resource.h>

// The pupils' server on loopback: the page's files and nothing else, its headers, the WebSocket of
// each tab with the name screen's frames, and the connections it refuses.
class TestPupilServer : public PupilServerFixture {
    Q_OBJECT

    // A client's WebSocket text frame (masked, under 126 bytes).
    static QByteArray MaskedText(const QByteArray& payload)
    {
        // Byte 0x81 is FIN plus the text opcode, and the second byte sets the mask bit over a
        // 7-bit length. So the payload must stay at 125 bytes or less. For example,
        // `{"type":"totals","value":0}` is 27 bytes, so the second byte is 0x9B.
        QByteArray frame;
        frame.append(char(0x81)).append(char(0x80 | payload.size()));
        // A client's frames must be masked under the WebSocket protocol; any fixed key will do,
        // since the server only unmasks.
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(mask, 4);
        // Each payload byte is XORed with the key in turn, cycling every four bytes; '{' (0x7B) ^
        // 0x11 gives 0x6A.
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload[i] ^ mask[i % 4]));
        return frame;
    }
    static qint64 ResidentKb()
    {
        // Returns 0 when the status file cannot be read or has no VmRSS line. Then the growth
        // measured from two such readings is 0.
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return 0;
    }
    // Both ends of every connection are in this process.
    static void RaiseDescriptorLimit(rlim_t wanted)
    {
        // The limit is read first so that only the soft limit is raised, and it is never lowered
        // below what is already allowed.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) != 0)
            return;
        files.rlim_cur = std::max(files.rlim_cur, wanted);
        // Raising the hard limit only succeeds with privilege. Otherwise setrlimit fails and the
        // fallback below applies.
        if (files.rlim_max < files.rlim_cur)
            files.rlim_max = files.rlim_cur; // as root
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) {
            // The fallback re-reads the limits, because `files` was changed above. It then sets
            // the soft limit to the current hard maximum, the most an unprivileged process may
            // take.
            getrlimit(RLIMIT_NOFILE, &files);
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }
    }
private slots:
    // Every test function gets its own installation and fixture state, so roster changes and clock
    // moves do not leak into the next test.
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::newRow("the page") << "/" << 200 << "text/html; charset=utf-8";
        QTest::newRow("the page by name") << "/index.html" << 200 << "text/html; charset=utf-8";
        QTest::newRow("its script") << "/app.js" << 200 << "text/javascript; charset=utf-8";
        QTest::newRow("its style") << "/style.css" << 200 << "text/css; charset=utf-8";
        // The rows below try to reach files outside the page's own set: a system file, climbs out
        // through "..", plain and percent-escaped, and the names the page and scores have
        // elsewhere. Each must be a 404.
        QTest::newRow("a file of the machine") << "/etc/passwd" << 404 << "";
        QTest::newRow("up and out") << "/../../../etc/passwd" << 404 << "";
        QTest::newRow("up and out, escaped") << "/%2e%2e/%2e%2e/etc/passwd" << 404 << "";
        QTest::newRow("the resource's own path") << "/web/app.js" << 404 << "";
        QTest::newRow("the score file's name") << "/成績累積データ.dat" << 404 << "";
    }
    void pages()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, type);
        StartServer();
        QUrl url(Base());
        // Tolerant mode takes the path's percent escapes as written, so "%2e%2e" reaches the
        // server escaped and is not turned into literal percent signs.
        url.setPath(path, QUrl::TolerantMode);
        std::unique_ptr<QNetworkReply> reply(Web.get(QNetworkRequest(url)));
        // The reply is polled in the event loop, so it finishes while the server in this same
        // process answers.
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        // Content type and body are checked only on success, but the two security headers below
        // are checked on the 404 answers too.
        if (status == 200) {
            QCOMPARE(QString::fromLatin1(reply->rawHeader("Content-Type")), type);
            QVERIFY(!reply->readAll().isEmpty());
        }
        // Every answer forbids inline and foreign scripts and type guessing.
        const QByteArray policy = reply->rawHeader("Content-Security-Policy");
        QVERIFY2(policy.contains("script-src 'self'") && !policy.contains("unsafe-inline"), policy.constData());
        QCOMPARE(reply->rawHeader("X-Content-Type-Options"), QByteArray("nosniff"));
    }

    void onlyAllowedNetworks()
    {
        StartServer(QStringLiteral("10.0.0.0/8"));
        std::unique_ptr<QNetworkReply> reply(Web.get(QNetworkRequest(QUrl(Base() + "/"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY(reply->readAll().isEmpty());
        std::unique_ptr<Tab> tab = Open(Origin());
        // A refused tab is closed before any frame is sent to it.
        QTRY_VERIFY_WITH_TIMEOUT(tab->Closed, 5000);
        QVERIFY(tab->Received.isEmpty());
        QVERIFY2(Logged.filter(QStringLiteral("refused: 127.0.0.1")).size() >= 1, qPrintable(Logged.join('\n')));
    }

    // A tab opens on the name screen of the school's roster, picks a name and signs in; coming
    // back with its session it finds the same screen.
    void signInFromTheNameList()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        const QJsonObject first = tab->Last();
        QCOMPARE(first.value("screen").toString(), QStringLiteral("names"));
        QCOMPARE(first.value("title").toString(), QStringLiteral("ゾメ２"));
        QCOMPARE(first.value("chosenName").toString(), QStringLiteral("名前を選びなさい"));
        const QString session = first.value("session").toString();
        // The session token is 32 characters; the reconnects below hand it back to resume.
        QCOMPARE(session.size(), 32);
        const int row = NameRowOf(first, QStringLiteral("山田太郎"));
        QVERIFY2(row > 0, qPrintable(QJsonDocument(first).toJson()));

        // Messages already received are counted first, so NextMessage waits for a frame that
        // answers this send and not an earlier one.
        qsizetype seen = tab->Received.size();
        // A single click only chooses the row and fills chosenName. The separate signIn message
        // then opens the menu.
        Send(*tab, {{"type", "row"}, {"index", row}, {"double", false}});
        QVERIFY(NextMessage(*tab, seen));
        QVERIFY(tab->Last().value("chosenName").toString().contains(QStringLiteral("山田太郎")));
        QCOMPARE(tab->Last().value("currentRow").toInt(), row);

        Send(*tab, {{"type", "signIn"}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        const QJsonObject menu = tab->Last();
        QVERIFY2(menu.value("pupil").toString().contains(QStringLiteral("山田太郎")), qPrintable(menu.value("pupil").toString()));
        QCOMPARE(menu.value("columns").toArray().size(), 3);
        QCOMPARE(menu.value("columns").toArray()[0].toObject().value("level").toInt(), 1);
        // Exactly one sign-in line is expected for pupil 1, so the row choice itself must log
        // none.
        QVERIFY2(Logged.filter(QStringLiteral("sign-in: pupil 1")).size() == 1, qPrintable(Logged.join('\n')));

        // The Wi-Fi drops; the page comes back with its session.
        tab->Socket.close();
        QTRY_VERIFY(tab->Closed);
        // Greeting with the old token resumes the same session. SessionCount staying 1 shows no
        // second session was made.
        std::unique_ptr<Tab> back = Greeted(session);
        QCOMPARE(back->Last().value("screen").toString(), QStringLiteral("menu"));
        QCOMPARE(back->Last().value("session").toString(), session);
        QCOMPARE(Server->SessionCount(), 1);
        // A session the server never gave is a new tab.
        std::unique_ptr<Tab> stranger = Greeted(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(stranger->Last().value("screen").toString(), QStringLiteral("names"));
        QVERIFY(stranger->Last().value("session").toString() != QStringLiteral("0123456789abcdef0123456789abcdef"));
    }

    // The menu's choices come back as the menu computes them; a level's start leaves for the drill,
    // the way back for the name screen.
    void theMenusChoices()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        // A double click on a row signs in at once, with no separate signIn message.
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        // The points display opens on the all-time ranking.
        QCOMPARE(tab->Last().value("display").toInt(), 1);

        qsizetype seen = tab->Received.size();
        Send(*tab, {{"type", "display"}, {"value", 0}});
        QVERIFY(NextMessage(*tab, seen));
        QCOMPARE(tab->Last().value("display").toInt(), 0);
        const QJsonArray orders = tab->Last().value("orders").toArray();
        QCOMPARE(orders.size(), 3);
        // `period` becomes 2 only if some offered order has view 2. The comparison below fails
        // when none does.
        int period = -1;
        for (const QJsonValue& o : orders)
            if (o.toObject().value("view").toInt() == 2)
                period = 2;
        QCOMPARE(period, 2);

        seen = tab->Received.size();
        // Choosing the period view makes the menu show its period choice.
        Send(*tab, {{"type", "view"}, {"value", 2}});
        QVERIFY(NextMessage(*tab, seen));
        QVERIFY(tab->Last().value("periodShown").toBool());

        Send(*tab, {{"type", "start"}, {"level", 1}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("drill")));
        QCOMPARE(tab->Last().value("cells").toArray().size(), 11);
    }

    // The time history's graph: a picture the painter of the PCs drew, as SVG, with its tables as
    // text; a level tapped in its list joins the graph, and the graph closes again.
    void theTimeGraph()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        // The graph button is offered only in display 2, and it appears asynchronously after the
        // display message, hence the polling wait.
        QVERIFY(!tab->Last().value("graphButton").toBool());
        Send(*tab, {{"type", "display"}, {"value", 2}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->Last().value("graphButton").toBool(), 5000);

        Send(*tab, {{"type", "graph"}, {"value", 1}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->Last().value("graph").toObject().value("open").toBool(), 5000);
        const QJsonObject graph = tab->Last().value("graph").toObject();
        const QString picture = graph.value("picture").toString();
        QVERIFY2(picture.startsWith(QStringLiteral("data:image/svg+xml;base64,")), qPrintable(picture.left(60)));
        // Everything up to the comma is the data-URL prefix; the rest is base64 SVG.
        const QByteArray svg = QByteArray::fromBase64(picture.mid(picture.indexOf(',') + 1).toLatin1());
        QVERIFY2(svg.contains("<svg") && svg.contains("</svg>"), svg.left(200).constData());
        // The working pupil's first three levels, each with its table as text.
        QCOMPARE(graph.value("chosen").toArray(), QJsonArray({0, 1, 2}));
        QCOMPARE(graph.value("tables").toArray().size(), 3);
        QVERIFY(svg.contains(QStringLiteral("佐藤花子").toUtf8()));

        // graphLevel toggles one level by its index. Sending 1 takes level index 1 out of {0, 1,
        // 2}, leaving {0, 2}, and its table goes with it.
        Send(*tab, {{"type", "graphLevel"}, {"value", 1}});
        QTRY_COMPARE_WITH_TIMEOUT(tab->Last().value("graph").toObject().value("chosen").toArray(), QJsonArray({0, 2}), 5000);
        QCOMPARE(tab->Last().value("graph").toObject().value("tables").toArray().size(), 2);

        Send(*tab, {{"type", "graph"}, {"value", 0}});
        QTRY_VERIFY_WITH_TIMEOUT(!tab->Last().value("graph").toObject().value("open").toBool(), 5000);
    }

    void theWayBack()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        Send(*tab, {{"type", "back"}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("names")));
        QCOMPARE(tab->Last().value("chosenName").toString(), QStringLiteral("名前を選びなさい"));
    }

    // A tab away for ten minutes has gone: its session ends, and coming back it starts anew. Less
    // than that, it finds its screen again.
    void sessionsEndAfterTenMinutesAway()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        const QString session = tab->Last().value("session").toString();
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        tab->Socket.close();
        // The idle time counts from when the last connection is gone, so the test waits until the
        // server sees zero connections.
        QTRY_COMPARE(Server->ConnectionCount(), 0);

        // 9 min 59 s is one second short of ten. The sweep is called directly, and the session
        // must survive it.
        Clock.AdvanceMs((9 * 60 + 59) * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 1);
        std::unique_ptr<Tab> back = Greeted(session);
        QCOMPARE(back->Last().value("screen").toString(), QStringLiteral("menu"));

        // Away again: the clock starts anew from this drop.
        back->Socket.close();
        QTRY_COMPARE(Server->ConnectionCount(), 0);
        // 9 minutes plus 1 minute is exactly ten minutes after the second drop, and that ends the
        // session. The 9:59 from the first absence no longer counts.
        Clock.AdvanceMs(9 * 60 * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 1);
        Clock.AdvanceMs(60 * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 0);
        QVERIFY2(!Logged.filter(QStringLiteral("session ended: pupil 2")).isEmpty(), qPrintable(Logged.join('\n')));

        // The ended token is not honoured: the tab gets the name screen and a new token.
        std::unique_ptr<Tab> late = Greeted(session);
        QCOMPARE(late->Last().value("screen").toString(), QStringLiteral("names"));
        QVERIFY(late->Last().value("session").toString() != session);
    }

    // The teacher's screens stay in the desktop program.
    void theTeacherCannotSignIn()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        const int row = NameRowOf(tab->Last(), QStringLiteral("先生"));
        QVERIFY(row > 0);
        const qsizetype seen = tab->Received.size();
        Send(*tab, {{"type", "row"}, {"index", row}, {"double", true}});
        // The double click on the teacher's row brings two messages. The notice comes first, at
        // index `seen`, then a frame that stays on the name screen.
        QVERIFY(QTest::qWaitFor([&] { return tab->Received.size() >= seen + 2; }, 5000));
        QCOMPARE(tab->Received[seen].value("type").toString(), QStringLiteral("notice"));
        QCOMPARE(tab->Received[seen].value("text").toString(), WebSession::TeacherRefusal);
        QCOMPARE(tab->Last().value("screen").toString(), QStringLiteral("names"));
        // No sign-in is logged at all, so the refusal happens before any session is signed in.
        QVERIFY(Logged.filter(QStringLiteral("sign-in")).isEmpty());
    }

    void foreignOrigin_data()
    {
        QTest::addColumn<QString>("origin");
        // Any origin other than the server's own is refused, including the same host on another
        // port, a missing Origin header and a non-web scheme.
        QTest::newRow("another site") << "http://games.example";
        QTest::newRow("another port") << "http://127.0.0.1:1";
        QTest::newRow("no origin") << "";
        QTest::newRow("not a web origin") << "file://";
    }
    void foreignOrigin()
    {
        QFETCH(QString, origin);
        StartServer();
        std::unique_ptr<Tab> tab = Open(origin);
        // Each refused socket is closed without a single frame reaching it, and the refusal is
        // logged.
        QTRY_VERIFY_WITH_TIMEOUT(tab->Closed, 5000);
        QVERIFY(tab->Received.isEmpty());
        QVERIFY2(!Logged.filter(QStringLiteral("refused")).isEmpty(), qPrintable(Logged.join('\n')));
    }

    // Whatever one connection sends, it alone is closed; the tab beside it goes on.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<bool>("afterHello");
        // Each row breaks the protocol once. The cases are: unparsable text, an unknown message
        // type, a message before hello (opened without greeting), an oversized text of over 20000
        // bytes, and a binary frame.
        QTest::newRow("not JSON") << QByteArray("{{{") << false << true;
        QTest::newRow("unknown type") << QByteArray(R"({"type":"removeRecord","index":1})") << false << true;
        QTest::newRow("no hello first") << QByteArray(R"({"type":"signIn"})") << false << false;
        QTest::newRow("oversized") << QByteArray(R"({"type":"grade","text":")") + QByteArray(20000, 'x') + "\"}" << false << true;
        QTest::newRow("binary") << QByteArray("\x01\x02\x03") << true << true;
    }
    void badInput()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, binary);
        QFETCH(bool, afterHello);
        StartServer();
        std::unique_ptr<Tab> good = Greeted();
        // The bad tab is greeted first except in the "no hello first" row, where its first message
        // must be the offending one.
        std::unique_ptr<Tab> bad = afterHello ? Greeted() : Open(Origin());
        QTRY_VERIFY_WITH_TIMEOUT(bad->Socket.state() == QAbstractSocket::ConnectedState, 5000);
        if (binary)
            bad->Socket.sendBinaryMessage(sent);
        else
            bad->Socket.sendTextMessage(QString::fromUtf8(sent));
        QTRY_VERIFY_WITH_TIMEOUT(bad->Closed, 5000);
        QVERIFY2(!Logged.filter(QStringLiteral("refused")).isEmpty(), qPrintable(Logged.join('\n')));

        // The good tab still gets an answer to its own message after its neighbour was closed.
        const qsizetype seen = good->Received.size();
        Send(*good, {{"type", "totals"}, {"value", 0}});
        QVERIFY(NextMessage(*good, seen));
        QCOMPARE(good->Last().value("totals").toInt(), 0);
        QVERIFY(!good->Closed);
    }

    // --cert and --key: the page and the tab's socket over TLS, with an RSA or an elliptic-curve
    // key; nothing answers in plain HTTP on that port.
    void overTls_data()
    {
        QTest::addColumn<QStringList>("keyOptions");
        QTest::newRow("RSA") << QStringList{"-newkey", "rsa:2048"};
        QTest::newRow("elliptic curve") << QStringList{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"};
    }
    void overTls()
    {
        QFETCH(QStringList, keyOptions);
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", QStringList{"req", "-x509"} + keyOptions
                                     + QStringList{"-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                                                   "-addext", "subjectAltName=IP:127.0.0.1"});
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        // The certificate is kept so that the client side of this test accepts it.
        Trusted = QSslCertificate::fromPath(cert);
        QCOMPARE(Trusted.size(), 1);
        StartServer(QString(), cert, key);

        QNetworkRequest request(QUrl(Base() + "/"));
        request.setSslConfiguration(TrustingConfiguration());
        std::unique_ptr<QNetworkReply> page(Web.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(page->isFinished(), 10000);
        QVERIFY2(page->error() == QNetworkReply::NoError, qPrintable(page->errorString()));
        QVERIFY(page->readAll().contains("app.js"));

        std::unique_ptr<Tab> tab = Greeted();
        QCOMPARE(tab->Last().value("screen").toString(), QStringLiteral("names"));
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));

        // Plain HTTP on the TLS port must fail, not be answered.
        std::unique_ptr<QNetworkReply> plain(Web.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(Server->Port())))));
        QTRY_VERIFY_WITH_TIMEOUT(plain->isFinished(), 10000);
        QVERIFY(plain->error() != QNetworkReply::NoError);
    }

    // A certificate or key that cannot be read stops the start with a message naming them.
    void unreadableCertificate_data()
    {
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("missing files") << QByteArray() << QByteArray();
        QTest::newRow("not PEM") << QByteArray("hello") << QByteArray("hello");
    }
    void unreadableCertificate()
    {
        QFETCH(QByteArray, certificate);
        QFETCH(QByteArray, key);
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), keyFile = dir.filePath("key.pem");
        // An empty byte row leaves that file absent, which gives the "missing files" case.
        // Otherwise the bytes are written as they stand.
        for (const auto& [path, bytes] : {std::pair{cert, certificate}, std::pair{keyFile, key}}) {
            if (bytes.isEmpty())
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        ServeOptions options;
        options.Address = QHostAddress::LocalHost;
        options.CertificateFile = cert;
        options.KeyFile = keyFile;
        // The server is built directly with these options rather than through StartServer, so that
        // the failed Start and its error text can be checked.
        PupilServer server(*TheSchool, Env, options);
        QString error;
        QVERIFY(!server.Start(&error));
        QVERIFY2(error.contains(cert) && error.contains(keyFile), qPrintable(error));
    }

    // A client that sends and never reads what it is sent: once what waits for it passes the
    // bound, it is closed, and a tab beside it is served all the while.
    void aClientThatDoesNotRead()
    {
        // 300 pupils make every name-screen frame large, so frames the client leaves unread pile
        // up fast.
        Inst->WriteNumberedRoster(300); // large name screens
        StartServer();
        std::unique_ptr<Tab> good = Greeted();
        QTcpSocket raw;
        // With a 1 KB read buffer, Qt stops draining the kernel once that much is held. The kernel
        // buffers then fill and the server's own send queue has to grow.
        raw.setReadBufferSize(1024);
        raw.connectToHost(QHostAddress::LocalHost, Server->Port());
        QVERIFY(raw.waitForConnected(5000));
        // The handshake is written by hand so that nothing ever reads for this client. The Origin
        // header must be the server's own, or the upgrade is refused.
        raw.write(QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nOrigin: %2\r\n\r\n")
                      .arg(Server->Port()).arg(Origin()).toLatin1());
        QByteArray answer;
        // Bytes are collected until the blank line that ends the HTTP answer, since they may come
        // in several pieces.
        QVERIFY(QTest::qWaitFor([&] { answer += raw.readAll(); return answer.contains("\r\n\r\n"); }, 5000));
        QVERIFY2(answer.startsWith("HTTP/1.1 101"), answer.constData());
        raw.write(MaskedText(R"({"type":"hello","session":""})"));
        // Two sessions are counted: the good tab and this raw client.
        QTRY_COMPARE_WITH_TIMEOUT(Server->SessionCount(), 2, 5000);
        int sent = 0;
        QTimer flood;
        // Every millisecond a totals message alternating 0 and 1 goes out, and each one makes the
        // server send a frame the client never reads. Writing stops once the socket is closed.
        connect(&flood, &QTimer::timeout, this, [&] {
            if (raw.state() == QAbstractSocket::ConnectedState)
                raw.write(MaskedText(QStringLiteral(R"({"type":"totals","value":%1})").arg(sent++ % 2).toLatin1()));
        });
        flood.start(1);
        const auto refused = [this] { return !Logged.filter(QStringLiteral("it does not read")).isEmpty(); };
        // The wait allows up to 90 s for the server to give up on the client. On failure, it
        // reports how many messages were sent.
        QVERIFY2(QTest::qWaitFor(refused, 90000), qPrintable(QStringLiteral("%1 messages sent\n").arg(sent) + Logged.join('\n')));
        flood.stop();
        // Only the good tab's connection remains once the silent reader is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(Server->ConnectionCount(), 1, 5000);

        const qsizetype seen = good->Received.size();
        Send(*good, {{"type", "totals"}, {"value", 1}});
        QVERIFY(NextMessage(*good, seen));
        QCOMPARE(good->Last().value("totals").toInt(), 1);
    }

    // Two thousand connections at once that say nothing: a tab is still served, the memory they
    // take stays small, and the silent WebSockets are closed.
    void twoThousandConnections()
    {
        // Each of the 2000 connections uses two descriptors here, the client end and the server's
        // end, so about 4000 plus the fixture's own are needed.
        RaiseDescriptorLimit(10000);
        StartServer();
        // Memory is sampled before the crowd connects, so the growth below covers only these
        // connections.
        const qint64 before = ResidentKb();
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 2000; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            crowd.back()->connectToHost(QHostAddress::LocalHost, Server->Port());
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(crowd.begin(), crowd.end(), [](const auto& c) { return c->state() == QAbstractSocket::ConnectedState; }), 30000);
        std::unique_ptr<Tab> good = Greeted();
        QVERIFY(!good->Received.isEmpty());
        const qsizetype seen = good->Received.size();
        Send(*good, {{"type", "totals"}, {"value", 1}});
        QVERIFY(NextMessage(*good, seen));
        const qint64 grown = ResidentKb() - before;
        qInfo("2000 silent connections: %lld kB more resident memory (both ends in this process)", grown);
        // 100 * 1024 kB is 100 MB, the allowed growth for both ends of all 2000 connections.
        QVERIFY2(grown < 100 * 1024, qPrintable(QString::number(grown)));

        // Silent WebSockets do not keep a place.
        std::unique_ptr<Tab> silent = Open(Origin());
        QTRY_VERIFY_WITH_TIMEOUT(silent->Socket.state() == QAbstractSocket::ConnectedState, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(silent->Closed, PupilServer::HelloWaitMs + 5000);
        QVERIFY(!Logged.filter(QStringLiteral("no hello")).isEmpty());
        QVERIFY(!good->Closed);
    }

    // Out of file descriptors for a moment, the server refuses what it cannot take, and accepts
    // again when they are free.
    void outOfDescriptors()
    {
        StartServer();
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // Descriptors open now are counted from /proc/self/fd. The soft limit becomes that count
        // plus 20, fewer than the 30 connections below need with both ends in this process.
        const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(open + 20);
        QVERIFY(setrlimit(RLIMIT_NOFILE, &tight) == 0);
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 30; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            crowd.back()->connectToHost(QHostAddress::LocalHost, Server->Port());
        }
        // The outcome is kept rather than checked at once, so the crowd is closed and the limit
        // restored even when this wait fails.
        const bool hitLimit = QTest::qWaitFor([this] { return !Logged.filter(QStringLiteral("refused: new connections")).isEmpty(); }, 5000);
        crowd.clear();
        // The limit is restored before QVERIFY2, since a failed check returns from the test and
        // would leave later tests short of descriptors.
        QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
        QVERIFY2(hitLimit, qPrintable(Logged.join('\n')));
        // Once descriptors are free again, a new tab must be greeted normally.
        std::unique_ptr<Tab> later = Greeted();
        QVERIFY2(!later->Received.isEmpty(), qPrintable(Logged.join('\n')));
    }
};

// The graph's picture measures its texts in the fonts: a GUI application (offscreen).
QTEST_MAIN(TestPupilServer)
#include "tst_PupilServer.moc"
