#include "records/ScoreFile.h"
#include "records/ScoreRecordCodec.h"
#include "support/DrillFrames.h"
#include "support/PupilServerFixture.h"
#include <QFile>

using namespace DrillFrames;

// The drill and the attempt's end served to a tab: the server draws, times, judges and records;
// the tab sends only keys.
class TestWebDrill : public PupilServerFixture {
    Q_OBJECT

    // A tab signed in as `name` and on the drill of `level`.
    std::unique_ptr<Tab> AtDrill(const QString& name, int level)
    {
        std::unique_ptr<Tab> tab = Greeted();
        Send(*tab, {{"type", "row"}, {"index", NameRowOf(tab->Last(), name)}, {"double", true}});
        if (!ScreenShown(*tab, QStringLiteral("menu")))
            return tab;
        Send(*tab, {{"type", "start"}, {"level", level}});
        (void)QTest::qWaitFor([&] { return tab->Last().value("screen").toString() == QLatin1String("drill") && CursorOf(tab->Last()) > 0; }, 5000);
        return tab;
    }
    // Sends keys and waits until the drill has moved on from what it showed.
    static bool Keys(Tab& tab, const QStringList& keys)
    {
        const QString before = Progress(tab.Last());
        for (const QString& key : keys)
            Send(tab, {{"type", "key"}, {"key", key}});
        return QTest::qWaitFor([&] { return Progress(tab.Last()) != before; }, 5000);
    }
    // Fills every asked cell of the problem shown with its right answer.
    static bool Solve(Tab& tab)
    {
        return DrillFrames::Solve([&tab] { return tab.Last(); }, [&tab](const QStringList& keys) { return Keys(tab, keys); });
    }
    QByteArray ScoreBytes() const
    {
        QFile f(ScoreFile(TheSchool->DataFolder).Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() { SetUp(); }
    void cleanup() { TearDown(); }

    // Ten problems solved by keys: the record appended is the attempt's, byte for byte, and the
    // end screen tells it; "もう一度" starts the next attempt, "メニューへ" leads back.
    void tenProblemsAreRecorded()
    {
        StartServer();
        std::unique_ptr<Tab> tab = AtDrill(QStringLiteral("山田太郎"), 1);
        QVERIFY(CursorOf(tab->Last()) > 0);
        // Level 1 shows hints.
        QVERIFY(tab->Last().value("hintShown").toBool());
        const QByteArray before = ScoreBytes();

        for (int problem = 1; problem <= 10; ++problem) {
            if (problem == 10) {
                Clock.AdvanceMs(47 * 1000);
                QTRY_COMPARE_WITH_TIMEOUT(tab->Last().value("seconds").toString().trimmed(), QStringLiteral("47"), 5000);
            }
            QVERIFY2(Solve(*tab), qPrintable(QStringLiteral("problem %1: %2").arg(problem).arg(QString::fromUtf8(QJsonDocument(tab->Last()).toJson()))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tab->Last().value("overlay").toString(), QStringLiteral("成績記録中"), 5000);
        QVERIFY(ScreenShown(*tab, QStringLiteral("end")));
        QTRY_VERIFY_WITH_TIMEOUT(tab->Last().value("menuShown").toBool(), 5000);
        const QJsonObject end = tab->Last();
        QVERIFY2(end.value("time").toString().contains(QStringLiteral("47")), qPrintable(end.value("time").toString()));
        QVERIFY(!end.value("points").toString().isEmpty());
        QVERIFY(end.value("pupil").toString().contains(QStringLiteral("山田太郎")));
        QVERIFY(end.value("retryShown").toBool());

        const QByteArray after = ScoreBytes();
        QCOMPARE(after.size(), before.size() + ScoreRecordCodec::Size);
        const QByteArray expected = ScoreRecordCodec::Encode(ScoreFile::AttemptRecord(Clock.Now(), 1, 1, 47, TheSchool->SchoolCode));
        QCOMPARE(after.right(ScoreRecordCodec::Size).toHex(), expected.toHex());
        QVERIFY2(!Logged.filter(QStringLiteral("attempt recorded: pupil 1, level 1, 47 seconds")).isEmpty(), qPrintable(Logged.join('\n')));

        Send(*tab, {{"type", "retry"}});
        QTRY_VERIFY_WITH_TIMEOUT(tab->Last().value("screen").toString() == QLatin1String("drill") && CursorOf(tab->Last()) > 0, 5000);
        QCOMPARE(tab->Last().value("seconds").toString().trimmed(), QStringLiteral("0"));
        // An attempt left unfinished for the menu is not recorded.
        tab->Socket.close();
        QTRY_COMPARE(Server->ConnectionCount(), 0);
        QCOMPARE(ScoreBytes().size(), after.size());
    }

    // A wrong answer is marked and shows the right values; two "+" bring the next problem, and
    // nothing else counts until then.
    void aWrongAnswerIsConfirmed()
    {
        StartServer();
        std::unique_ptr<Tab> tab = AtDrill(QStringLiteral("佐藤花子"), 2);
        const QMap<int, int> answers = AnswersOf(tab->Last());
        const QString remaining = tab->Last().value("remaining").toString();
        while (CursorOf(tab->Last()) != 11) {
            const int cell = CursorOf(tab->Last());
            QVERIFY(Keys(*tab, Typed(cell == 9 ? answers[cell] + 1 : answers[cell])));
        }
        QVERIFY(Keys(*tab, Typed(answers[11])));
        QTRY_VERIFY_WITH_TIMEOUT(tab->Last().value("promptShown").toBool(), 5000);
        const QJsonObject wrong = tab->Last();
        const QJsonObject cell9 = wrong.value("cells").toArray()[8].toObject();
        QVERIFY(cell9.value("twinShown").toBool());
        QCOMPARE(cell9.value("twin").toString(), QString::number(answers[9]));
        QCOMPARE(wrong.value("remaining").toString(), remaining);

        // The first "+" alone changes nothing to see; the full-width one counts as the second.
        QVERIFY(Keys(*tab, {QStringLiteral("+"), QStringLiteral("＋")}));
        QTRY_VERIFY_WITH_TIMEOUT(!tab->Last().value("promptShown").toBool(), 5000);
        QCOMPARE(tab->Last().value("remaining").toString(), remaining);
    }

    // The server's clock times the attempt: at the limit it ends as a time-out, recorded with
    // the time-out's seconds.
    void theTimeRunsOut()
    {
        TheSchool->Criteria[2].LowestTime = 10; // a limit of five times that
        StartServer();
        std::unique_ptr<Tab> tab = AtDrill(QStringLiteral("佐藤花子"), 2);
        const QByteArray before = ScoreBytes();
        Clock.AdvanceMs(50 * 1000);
        QTRY_COMPARE_WITH_TIMEOUT(tab->Last().value("overlay").toString(), QStringLiteral("時間切れ"), 5000);
        QVERIFY(ScreenShown(*tab, QStringLiteral("end")));
        const QByteArray after = ScoreBytes();
        QCOMPARE(after.size(), before.size() + ScoreRecordCodec::Size);
        QCOMPARE(ScoreRecordCodec::Seconds(after.constData() + before.size()), Limits::NoTime);
        QCOMPARE(ScoreRecordCodec::Level(after.constData() + before.size()), qint16(2));
        QCOMPARE(ScoreRecordCodec::Pupil(after.constData() + before.size()), qint16(2));
    }

    // A Wi-Fi drop mid-attempt: the tab comes back to the same problem with what it had typed,
    // the clock has gone on, and the attempt finishes and is recorded once.
    void aDropMidAttempt()
    {
        StartServer();
        std::unique_ptr<Tab> tab = AtDrill(QStringLiteral("山田太郎"), 3);
        const QString session = tab->Last().value("session").toString();
        for (int problem = 1; problem <= 4; ++problem)
            QVERIFY(Solve(*tab));
        const int cursor = CursorOf(tab->Last());
        Send(*tab, {{"type", "key"}, {"key", "1"}});
        QTRY_COMPARE_WITH_TIMEOUT(tab->Last().value("cells").toArray()[cursor - 1].toObject().value("text").toString(), QStringLiteral("1"), 5000);
        const QJsonObject left = tab->Last();
        tab->Socket.close();
        QTRY_COMPARE(Server->ConnectionCount(), 0);

        Clock.AdvanceMs(3 * 60 * 1000);
        std::unique_ptr<Tab> back = Greeted(session);
        QCOMPARE(back->Last().value("screen").toString(), QStringLiteral("drill"));
        QCOMPARE(back->Last().value("remaining").toString(), left.value("remaining").toString());
        QCOMPARE(back->Last().value("cells").toArray(), left.value("cells").toArray());
        QTRY_VERIFY_WITH_TIMEOUT(back->Last().value("seconds").toString().trimmed().toInt() >= 180, 5000);

        Send(*back, {{"type", "key"}, {"key", "Backspace"}});
        const QByteArray before = ScoreBytes();
        for (int problem = 5; problem <= 10; ++problem)
            QVERIFY(Solve(*back));
        QVERIFY(ScreenShown(*back, QStringLiteral("end")));
        QCOMPARE(ScoreBytes().size(), before.size() + ScoreRecordCodec::Size);
        QVERIFY(ScoreRecordCodec::Seconds(ScoreBytes().right(ScoreRecordCodec::Size).constData()) >= 180);
    }

    // The cues the desktop would play reach the tab as addresses of the school's wave files,
    // and those addresses serve the files.
    void cuesAreSentToTheTab()
    {
        TestInstallation::WriteText(Inst->SoundFolder + QStringLiteral("新音ファイル.txt"),
                                    QStringLiteral("正解音2,ok,*,間違い音2,ng,*\n"));
        const QByteArray wave("RIFF....WAVEfmt fake");
        for (const char* name : {"ok.wav", "ng.wav", "警告1.wav"}) {
            QFile f(Inst->SoundFolder + QString::fromUtf8(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(wave), qint64(wave.size()));
        }
        StartServer();
        std::unique_ptr<Tab> tab = AtDrill(QStringLiteral("山田太郎"), 2);
        QVERIFY(Solve(*tab));
        QTRY_COMPARE_WITH_TIMEOUT(tab->Sounds.size(), 1, 5000);
        const QString correct = tab->Sounds.first();
        QVERIFY2(correct.startsWith(QStringLiteral("/sound/")), qPrintable(correct));

        std::unique_ptr<QNetworkReply> reply(Web.get(QNetworkRequest(QUrl(Base() + correct))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), wave);

        // A wrong answer sounds the other file.
        while (CursorOf(tab->Last()) != 11)
            QVERIFY(Keys(*tab, Typed(0)));
        QVERIFY(Keys(*tab, Typed(0)));
        QTRY_COMPARE_WITH_TIMEOUT(tab->Sounds.size(), 2, 5000);
        QVERIFY(tab->Sounds[1] != correct);
        // Other numbers serve nothing.
        for (const QString& path : {QStringLiteral("/sound/99.wav"), QStringLiteral("/sound/-1.wav"), QStringLiteral("/sound/ok.wav")}) {
            std::unique_ptr<QNetworkReply> none(Web.get(QNetworkRequest(QUrl(Base() + path))));
            QTRY_VERIFY_WITH_TIMEOUT(none->isFinished(), 5000);
            QCOMPARE(none->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        }
    }
};

QTEST_GUILESS_MAIN(TestWebDrill)
#include "tst_WebDrill.moc"
