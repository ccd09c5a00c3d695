// A room where one machine serves fifty browsers and a PC's pupil works at the desktop program on
// the same score file at the same time. The PC is this test binary run again as a worker
// (ZOME2_MIXED_ROOM_PC set), showing the desktop's screens offscreen:
// it records its attempts through the desktop program's recorder.
#include "app/ScreenFlow.h"
#include "attempt_end/ui/AttemptEndScreen.h"
#include "base/FatalError.h"
#include "base/SystemClock.h"
#include "base/SystemRandom.h"
#include "drill/ui/DrillScreen.h"
#include "menu/ui/LevelMenu.h"
#include "records/ScoreFile.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/Session.h"
#include "state/StateViews.h"
#include "support/DrillFrames.h"
#include "support/PupilServerFixture.h"
#include "support/RecordingPlayer.h"
#include "support/Screens.h"
#include "support/WorkerProcesses.h"
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

using namespace DrillFrames;

namespace {
// Set in the worker's environment to the program folder, and main runs RunPc whenever it is
// present.
const char* const PcVariable = "ZOME2_MIXED_ROOM_PC";
constexpr int Browsers = 50;
constexpr int PcAttempts = 10;
// The roster is numbered up to 51: the browsers sign in as pupils 1 to 50 and the PC as 51.
constexpr int PcPupil = Browsers + 1;
constexpr int Level = 2;

// The PC: the desktop program's screens, offscreen, with pupil 51 solving the level again and
// again ("もう一度") as a pupil at a PC does: keys into the drill screen, recorded by the screen flow.
int RunPc(const QString& programFolder)
{
    // RunPc returns 0 after every attempt, or 1 with a reason on stderr at the first wait that
    // times out.
    SystemClock clock;
    SystemRandom random;
    RecordingPlayer player;
    Environment env;
    env.TheClock = &clock;
    env.Random = &random;
    env.Player = &player;
    env.Windowed = true;
    School school;
    school.ProgramFolderOverride = programFolder;
    Session session;
    // Holds the flow's stop message, which fail prints and which must stay empty for success.
    QString stopped;
    ScreenFlow flow(school, session, env);
    QObject::connect(&flow, &ScreenFlow::Stopped, [&stopped](const QString& m) { stopped = m; });
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s %s\n", what, qPrintable(stopped));
        return 1;
    };
    try {
        ScreenFlow::LoadConfiguration(school);
    } catch (const FatalError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message));
        return 1;
    }
    // The PC's pupil is set directly, without going through the name screen.
    session.CurrentPupil = qint16(PcPupil);
    session.CurrentPupilName = QStringLiteral("生徒%1").arg(PcPupil);
    flow.BuildLevelCatalogue();
    // "ready" is printed only once the level menu is up, and the test waits for that line before
    // the browsers sign in.
    if (!QTest::qWaitFor([] { return !Visible<LevelMenu>().isEmpty() && Visible<LevelMenu>()[0]->IsReady(); }, 20000))
        return fail("no level menu");
    std::printf("ready\n");
    std::fflush(stdout);
    session.CurrentLevel = qint16(Level);
    flow.StartDrill();
    for (int attempt = 1; attempt <= PcAttempts; ++attempt) {
        // A cursor on a cell above 0 marks the drill as ready for keys. Each attempt has ten
        // problems.
        if (!QTest::qWaitFor([] { return !Visible<DrillScreen>().isEmpty() && Visible<DrillScreen>()[0]->Model().CursorCell() > 0; }, 20000))
            return fail("no drill screen");
        DrillScreen* drill = Visible<DrillScreen>()[0];
        DrillModel& model = drill->Model();
        for (int problem = 1; problem <= 10; ++problem) {
            // Builds an object like a browser frame's cells, with eleven cells each giving its
            // text and whether the cursor is on it, so Solve can read the desktop drill too.
            const auto shown = [&model] {
                QJsonArray cells;
                for (int cell = 1; cell <= 11; ++cell)
                    cells.append(QJsonObject{{"text", model.CellText(cell)}, {"cursor", model.CursorCell() == cell}});
                return QJsonObject{{"cells", cells}};
            };
            // Types the keys and waits until the cursor moves, the remaining figure changes or the
            // drill screen goes. It returns false after ten seconds without any of these.
            const auto keys = [&](const QStringList& typed) {
                const int before = model.CursorCell();
                const QString remaining = model.RemainingFigure();
                QTest::keyClicks(drill, typed.join(QString()));
                return QTest::qWaitFor([&] { return Visible<DrillScreen>().isEmpty() || model.CursorCell() != before || model.RemainingFigure() != remaining; }, 10000);
            };
            if (!Solve(shown, keys))
                return fail("a problem not solved");
        }
        // An enabled Retry button marks the attempt as finished and recorded.
        if (!QTest::qWaitFor([] {
                const QList<AttemptEndScreen*> ends = Visible<AttemptEndScreen>();
                auto* retry = ends.isEmpty() ? nullptr : ends[0]->findChild<QPushButton*>(QStringLiteral("RetryButton"));
                return retry && retry->isVisible() && retry->isEnabled();
            }, 20000))
            return fail("no end screen");
        // The last attempt leaves the end screen up instead of retrying, so exactly ten attempts
        // are recorded.
        if (attempt < PcAttempts)
            QTest::mouseClick(Visible<AttemptEndScreen>()[0]->findChild<QPushButton*>(QStringLiteral("RetryButton")), Qt::LeftButton);
    }
    if (!stopped.isEmpty())
        return fail("stopped:");
    // The "result" line is what WorkerProcesses::Result reads back.
    std::printf("result %d\n", PcAttempts);
    return 0;
}
} // namespace

class TestMixedRoom : public QObject {
    Q_OBJECT
private slots:
    // Fifty tabs on the served pages finish an attempt each while the PC records fifty: the score
    // file holds every attempt once, and the desktop's loader reads all of it.
    void fiftyBrowsersAndAPc()
    {
        TestInstallation inst;
        inst.WriteAll();
        inst.WriteNumberedRoster(PcPupil);
        // The server's XDG_DATA_HOME points into this temporary folder, so its per-user data stays
        // inside the test.
        QTemporaryDir home;

        QProcess server;
        QProcessEnvironment serverEnv = QProcessEnvironment::systemEnvironment();
        serverEnv.insert("XDG_DATA_HOME", home.path());
        server.setProcessEnvironment(serverEnv);
        quint16 port = 0;
        {
            QTcpServer probe; // a port that is free now
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        server.start(qEnvironmentVariable("ZOME2_BIN_DIR") + "/zome2",
                     {"--serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--program-folder", inst.ProgramFolder});
        QVERIFY(server.waitForStarted());
        QString address;
        // Waits until the server prints its address or exits. peek leaves the output unread, so
        // the dump after a failure still holds it.
        QVERIFY(QTest::qWaitFor([&] {
            const QRegularExpressionMatch m = QRegularExpression("http://127\\.0\\.0\\.1:\\d+/").match(QString::fromUtf8(server.peek(4096)));
            address = m.captured();
            return m.hasMatch() || server.state() == QProcess::NotRunning;
        }, 20000));
        // An empty address means the server ended, and its stderr becomes the failure message.
        QVERIFY2(!address.isEmpty(), server.readAllStandardError().constData());
        const QUrl socketUrl(QString(address).replace("http://", "ws://"));
        // The address without its trailing slash is each tab's origin.
        const QString origin = address.chopped(1);

        std::vector<std::unique_ptr<Tab>> tabs;
        for (int i = 0; i < Browsers; ++i) {
            auto tab = std::make_unique<Tab>(origin);
            Tab* t = tab.get();
            // Only frames are kept as the tab's last state. Notices and sound messages are
            // ignored.
            connect(&t->Socket, &QWebSocket::textMessageReceived, this, [t](const QString& text) {
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                if (message.value("type").toString() == QLatin1String("frame"))
                    t->Received = {message};
            });
            connect(&t->Socket, &QWebSocket::disconnected, this, [t] { t->Closed = true; });
            t->Socket.open(socketUrl);
            tabs.push_back(std::move(tab));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Socket.state() == QAbstractSocket::ConnectedState; }), 20000);
        const auto send = [](Tab& t, const QJsonObject& m) { t.Socket.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact))); };
        // An empty session in hello gives each tab a new session, which starts on the name screen.
        for (auto& t : tabs)
            send(*t, {{"type", "hello"}, {"session", ""}});
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Last().value("screen") == "names"; }), 20000);

        WorkerProcesses workers;
        QProcess& pc = workers.Start({{PcVariable, inst.ProgramFolder}});
        QVERIFY(WorkerProcesses::WaitForLine(pc, "ready"));

        // Every tab at once: sign in, start the level, and answer whatever its frame asks.
        std::vector<QString> answered(tabs.size());
        // One row message with "double" signs each tab in as pupil i+1, NameRowOf finding that
        // pupil's row in its name frame.
        for (int i = 0; i < Browsers; ++i)
            send(*tabs[std::size_t(i)], {{"type", "row"}, {"index", NameRowOf(tabs[std::size_t(i)]->Last(), QStringLiteral("生徒%1").arg(i + 1))}, {"double", true}});
        // Polled by qWaitFor. A tab is answered only when its Progress differs from the last state
        // answered, so the same frame is never answered twice. The poll is done once every tab
        // shows the end screen.
        const auto allAtEnd = [&] {
            bool done = true;
            for (std::size_t i = 0; i < tabs.size(); ++i) {
                Tab& t = *tabs[i];
                const QJsonObject f = t.Last();
                const QString screen = f.value("screen").toString();
                if (screen == QLatin1String("end"))
                    continue;
                done = false;
                const QString state = Progress(f);
                if (state == answered[i])
                    continue;
                answered[i] = state;
                if (screen == QLatin1String("menu")) {
                    send(t, {{"type", "start"}, {"level", Level}});
                } else if (screen == QLatin1String("drill") && f.value("overlay").toString().isEmpty()) {
                    const QMap<int, int> answers = AnswersOf(f);
                    const int cursor = CursorOf(f);
                    if (answers.contains(cursor))
                        for (const QString& key : Typed(answers[cursor]))
                            send(t, {{"type", "key"}, {"key", key}});
                }
            }
            return done;
        };
        // On timeout, each unfinished tab's progress and the server's output are printed before
        // the test fails.
        if (!QTest::qWaitFor(allAtEnd, 120000)) {
            for (std::size_t i = 0; i < tabs.size(); ++i)
                if (tabs[i]->Last().value("screen") != "end")
                    qWarning("tab %d: %s%s", int(i + 1), qPrintable(Progress(tabs[i]->Last())), tabs[i]->Closed ? " (closed)" : "");
            qWarning("server (%s, exit code %d): %s%s", server.state() == QProcess::NotRunning ? "ended" : "running",
                     server.exitCode(), server.readAllStandardOutput().constData(), server.readAllStandardError().constData());
            QFAIL("not every tab reached the end screen");
        }
        QCOMPARE(WorkerProcesses::Result(pc), QByteArray::number(PcAttempts));

        // Each attempt once: one for each of the fifty pupils of the browsers, and the PC's.
        const std::vector<ScoreRecord> records = ScoreFile(inst.DataFolder).ReadLastRecords(1000);
        QCOMPARE(int(records.size()), Browsers + PcAttempts);
        std::map<int, int> attempts;
        for (const ScoreRecord& r : records) {
            QCOMPARE(r.Level, qint16(Level));
            ++attempts[r.Pupil];
        }
        for (int pupil = 1; pupil <= Browsers; ++pupil)
            QVERIFY2(attempts[pupil] == 1, qPrintable(QStringLiteral("pupil %1: %2 records").arg(pupil).arg(attempts[pupil])));
        QCOMPARE(attempts[PcPupil], PcAttempts);
        // The desktop's loader must count all sixty records as well.
        LoadedScores loaded;
        ScoreFile(inst.DataFolder).LoadScoreRecords(loaded);
        QCOMPARE(loaded.LoadedCount, Browsers + PcAttempts);

        // The server must exit normally with code 0.
        server.terminate();
        QVERIFY(server.waitForFinished(20000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
        const QString log = QString::fromUtf8(server.readAllStandardError());
        // Only the server logs "attempt recorded:", the RecordAttempt line for a score-file write,
        // so it appears once for each browser and never for the PC's attempts.
        QCOMPARE(log.count(QStringLiteral("attempt recorded:")), Browsers);
    }
};

int main(int argc, char** argv)
{
    // As a worker, the binary runs RunPc on an offscreen QApplication for the desktop widgets.
    // Otherwise it runs the test on a QCoreApplication.
    const QByteArray pc = qgetenv(PcVariable);
    if (!pc.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RunPc(QString::fromLocal8Bit(pc));
    }
    QCoreApplication app(argc, argv);
    TestMixedRoom test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MixedRoom.moc"
