#include "records/PassCriteriaFile.h"
#include "state/Environment.h"
#include "state/School.h"
#include "support/ManualClock.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "web/PupilServer.h"
#include "web/WebSession.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>
#include <memory>

namespace {
// A tab's end of the connection: what it was sent, and whether the server closed it.
struct Tab {
    explicit Tab(const QString& origin) : Socket(origin) {}
    QWebSocket Socket;
    QList<QJsonObject> Received;
    bool Closed = false;

    QJsonObject Last() const { return Received.isEmpty() ? QJsonObject() : Received.last(); }
};
} // namespace

// The pupils' server on loopback: the page's files and nothing else, its headers, the WebSocket of
// each tab with the name screen's frames, and the connections it refuses.
class TestPupilServer : public QObject {
    Q_OBJECT
    ManualClock Clock{QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0))};
    ScriptedRandom Random;
    std::unique_ptr<TestInstallation> Inst;
    std::unique_ptr<School> TheSchool;
    Environment Env;
    std::unique_ptr<PupilServer> Server;
    QStringList Logged;
    QNetworkAccessManager Web;

    void StartServer(const QString& allow = QString())
    {
        ServeOptions options;
        options.Address = QHostAddress::LocalHost;
        options.Port = 0;
        QString error;
        if (!allow.isEmpty())
            options.Allow = AddressAllowList::Parse(allow, &error);
        Server = std::make_unique<PupilServer>(*TheSchool, Env, options);
        connect(Server.get(), &PupilServer::Log, this, [this](const QString& line) { Logged << line; });
        QVERIFY2(Server->Start(&error), qPrintable(error));
        QVERIFY(Server->Port() != 0);
    }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Server->Port()); }
    QString Origin() const { return Base(); }

    std::unique_ptr<Tab> Open(const QString& origin)
    {
        auto tab = std::make_unique<Tab>(origin);
        Tab* t = tab.get();
        connect(&t->Socket, &QWebSocket::textMessageReceived, this,
                [t](const QString& text) { t->Received << QJsonDocument::fromJson(text.toUtf8()).object(); });
        connect(&t->Socket, &QWebSocket::disconnected, this, [t] { t->Closed = true; });
        t->Socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(Server->Port())));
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
    static int RowOf(const QJsonObject& frame, const QString& name)
    {
        const QJsonArray rows = frame.value("rows").toArray();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].toString().contains(name))
                return i;
        return -1;
    }

private slots:
    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        Inst->WriteAll();
        Inst->WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n2,2012,0,0,佐藤花子,0,,\n3,1980,0,0,先生,0,,\n"));
        TheSchool = std::make_unique<School>();
        Inst->ApplyTo(*TheSchool);
        TheSchool->ProgramTitle = QStringLiteral("ゾメ２");
        TheSchool->Catalogue.Build();
        PassCriteriaFile::LoadPassCriteria(TheSchool->DataFolder, TheSchool->Criteria, TheSchool->Catalogue.LevelCount);
        Env = Environment();
        Env.TheClock = &Clock;
        Env.Random = &Random;
        Env.Wait = [](int) {};
        Logged.clear();
    }
    void cleanup()
    {
        Server.reset();
        TheSchool.reset();
    }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::newRow("the page") << "/" << 200 << "text/html; charset=utf-8";
        QTest::newRow("the page by name") << "/index.html" << 200 << "text/html; charset=utf-8";
        QTest::newRow("its script") << "/app.js" << 200 << "text/javascript; charset=utf-8";
        QTest::newRow("its style") << "/style.css" << 200 << "text/css; charset=utf-8";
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
        url.setPath(path, QUrl::TolerantMode);
        std::unique_ptr<QNetworkReply> reply(Web.get(QNetworkRequest(url)));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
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
        QCOMPARE(session.size(), 32);
        const int row = RowOf(first, QStringLiteral("山田太郎"));
        QVERIFY2(row > 0, qPrintable(QJsonDocument(first).toJson()));

        qsizetype seen = tab->Received.size();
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
        QVERIFY2(Logged.filter(QStringLiteral("sign-in: pupil 1")).size() == 1, qPrintable(Logged.join('\n')));

        // The Wi-Fi drops; the page comes back with its session.
        tab->Socket.close();
        QTRY_VERIFY(tab->Closed);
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
        Send(*tab, {{"type", "row"}, {"index", RowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        // The points display opens on the all-time ranking.
        QCOMPARE(tab->Last().value("display").toInt(), 1);

        qsizetype seen = tab->Received.size();
        Send(*tab, {{"type", "display"}, {"value", 0}});
        QVERIFY(NextMessage(*tab, seen));
        QCOMPARE(tab->Last().value("display").toInt(), 0);
        const QJsonArray orders = tab->Last().value("orders").toArray();
        QCOMPARE(orders.size(), 3);
        int period = -1;
        for (const QJsonValue& o : orders)
            if (o.toObject().value("view").toInt() == 2)
                period = 2;
        QCOMPARE(period, 2);

        seen = tab->Received.size();
        Send(*tab, {{"type", "view"}, {"value", 2}});
        QVERIFY(NextMessage(*tab, seen));
        QVERIFY(tab->Last().value("periodShown").toBool());

        seen = tab->Received.size();
        Send(*tab, {{"type", "start"}, {"level", 1}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("drill")));
        QCOMPARE(tab->Last().value("level").toInt(), 1);
    }

    void theWayBack()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        Send(*tab, {{"type", "row"}, {"index", RowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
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
        Send(*tab, {{"type", "row"}, {"index", RowOf(tab->Last(), QStringLiteral("佐藤花子"))}, {"double", true}});
        QVERIFY(ScreenShown(*tab, QStringLiteral("menu")));
        tab->Socket.close();
        QTRY_COMPARE(Server->ConnectionCount(), 0);

        Clock.AdvanceMs((9 * 60 + 59) * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 1);
        std::unique_ptr<Tab> back = Greeted(session);
        QCOMPARE(back->Last().value("screen").toString(), QStringLiteral("menu"));

        // Away again: the clock starts anew from this drop.
        back->Socket.close();
        QTRY_COMPARE(Server->ConnectionCount(), 0);
        Clock.AdvanceMs(9 * 60 * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 1);
        Clock.AdvanceMs(60 * 1000);
        Server->EndIdleSessions();
        QCOMPARE(Server->SessionCount(), 0);
        QVERIFY2(!Logged.filter(QStringLiteral("session ended: pupil 2")).isEmpty(), qPrintable(Logged.join('\n')));

        std::unique_ptr<Tab> late = Greeted(session);
        QCOMPARE(late->Last().value("screen").toString(), QStringLiteral("names"));
        QVERIFY(late->Last().value("session").toString() != session);
    }

    // The teacher's screens stay in the desktop program.
    void theTeacherCannotSignIn()
    {
        StartServer();
        std::unique_ptr<Tab> tab = Greeted();
        const int row = RowOf(tab->Last(), QStringLiteral("先生"));
        QVERIFY(row > 0);
        const qsizetype seen = tab->Received.size();
        Send(*tab, {{"type", "row"}, {"index", row}, {"double", true}});
        QVERIFY(QTest::qWaitFor([&] { return tab->Received.size() >= seen + 2; }, 5000));
        QCOMPARE(tab->Received[seen].value("type").toString(), QStringLiteral("notice"));
        QCOMPARE(tab->Received[seen].value("text").toString(), WebSession::TeacherRefusal);
        QCOMPARE(tab->Last().value("screen").toString(), QStringLiteral("names"));
        QVERIFY(Logged.filter(QStringLiteral("sign-in")).isEmpty());
    }

    void foreignOrigin_data()
    {
        QTest::addColumn<QString>("origin");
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
        std::unique_ptr<Tab> bad = afterHello ? Greeted() : Open(Origin());
        QTRY_VERIFY_WITH_TIMEOUT(bad->Socket.state() == QAbstractSocket::ConnectedState, 5000);
        if (binary)
            bad->Socket.sendBinaryMessage(sent);
        else
            bad->Socket.sendTextMessage(QString::fromUtf8(sent));
        QTRY_VERIFY_WITH_TIMEOUT(bad->Closed, 5000);
        QVERIFY2(!Logged.filter(QStringLiteral("refused")).isEmpty(), qPrintable(Logged.join('\n')));

        const qsizetype seen = good->Received.size();
        Send(*good, {{"type", "totals"}, {"value", 0}});
        QVERIFY(NextMessage(*good, seen));
        QCOMPARE(good->Last().value("totals").toInt(), 0);
        QVERIFY(!good->Closed);
    }
};

QTEST_GUILESS_MAIN(TestPupilServer)
#include "tst_PupilServer.moc"
