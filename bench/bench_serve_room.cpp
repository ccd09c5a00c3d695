// A served room: fifty tabs typing on the drill at once against a `zome2 --serve` process on
// loopback, each sending its next key when the frame of the last came back. Prints the key round
// trip (median, 99th percentile), the server's CPU and resident memory, then what five hundred idle
// connections (greeted tabs that do nothing) add to its memory.
#include "support/PupilServerFixture.h"
#include "support/TestInstallation.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int Tabs = 50;
constexpr int KeysEach = 200;
// Fifty typing tabs plus 450 idle ones give 500 sessions on the server.
constexpr int IdleTabs = 450; // with the fifty, five hundred sessions

// One WebSocket client: the last frame it got, the frames counted, the time since its last key,
// whether that key's frame is still awaited, and the keys sent so far.
struct BenchTab {
    // The origin is handed to QWebSocket, which sends it as the Origin header of the handshake.
    explicit BenchTab(const QString& origin) : Socket(origin) {}
    QWebSocket Socket;
    QJsonObject Last;
    int Frames = 0;
    QElapsedTimer Sent;
    bool Waiting = false;
    int Keys = 0;
};

QByteArray Json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns the first number after field in /proc/<pid>/status: "VmRSS:   12345 kB" gives 12345. It
// returns 0 when the file cannot be opened or the field is missing.
qint64 StatusKb(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// User and system CPU time of the process, in seconds.
double CpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold spaces, so the fields are split after the last ")".
    // Skipping ") " makes index 0 the state (field 3), so indices 11 and 12 are utime and stime
    // (fields 14 and 15), in clock ticks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rlimit files{};
    // The soft open-file limit is raised to the hard limit, since this process holds 500 sockets.
    // If getrlimit fails, the limit stays as it is.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    TestInstallation inst;
    inst.WriteAll();
    inst.WriteNumberedRoster(Tabs);
    QTemporaryDir home;
    quint16 port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // this block and the port is handed to the server.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            qFatal("no free port");
        port = probe.serverPort();
    }
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The server's XDG data folder points into a temporary folder, which is removed when home goes
    // out of scope.
    env.insert("XDG_DATA_HOME", home.path());
    server.setProcessEnvironment(env);
    server.start(qEnvironmentVariable("ZOME2_BIN_DIR") + "/zome2",
                 {"--serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--program-folder", inst.ProgramFolder});
    if (!server.waitForStarted())
        qFatal("zome2 --serve did not start");
    // peek leaves the output unread. The server counts as listening once it has printed its
    // loopback URL, within 20 s.
    if (!QTest::qWaitFor([&] { return server.peek(4096).contains("http://127.0.0.1:"); }, 20000))
        qFatal("zome2 --serve did not start listening: %s", server.readAllStandardError().constData());
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/").arg(port));
    const qint64 pid = server.processId();
    // Resident memory before any tab connects.
    const qint64 idleKb = StatusKb(pid, "VmRSS:");

    std::vector<std::unique_ptr<BenchTab>> tabs;
    std::vector<double> trips;
    const auto send = [](BenchTab& t, const QJsonObject& m) { t.Socket.sendTextMessage(QString::fromUtf8(Json(m))); };
    for (int i = 0; i < Tabs; ++i) {
        tabs.push_back(std::make_unique<BenchTab>(origin));
        BenchTab* t = tabs.back().get();
        QObject::connect(&t->Socket, &QWebSocket::textMessageReceived, [t, &trips, &send](const QString& text) {
            const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
            // Only frames count. A frame that arrives while a key is awaited ends that key's round
            // trip and sends the next key, until the tab has sent KeysEach.
            if (m.value("type").toString() != QLatin1String("frame"))
                return;
            t->Last = m;
            ++t->Frames;
            if (t->Waiting) {
                t->Waiting = false;
                trips.push_back(t->Sent.nsecsElapsed() / 1e6);
                if (t->Keys < KeysEach) {
                    // A digit, then the down key clearing it: every key changes the cell.
                    t->Sent.start();
                    t->Waiting = true;
                    // Keys alternate on the parity of Keys. The first key, sent below with Keys
                    // going to 1, is "7", so the next is "ArrowDown", and so on for 200 keys a
                    // tab, 10000 in all.
                    send(*t, {{"type", "key"}, {"key", t->Keys++ % 2 == 0 ? "7" : "ArrowDown"}});
                }
            }
        });
        t->Socket.open(url);
    }
    if (!QTest::qWaitFor([&] { return std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Socket.state() == QAbstractSocket::ConnectedState; }); }, 20000))
        qFatal("the tabs did not connect");
    for (int i = 0; i < Tabs; ++i)
        send(*tabs[std::size_t(i)], {{"type", "hello"}, {"session", ""}});
    if (!QTest::qWaitFor([&] { return std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Last.value("screen") == "names"; }); }, 20000))
        qFatal("no name screens");
    for (int i = 0; i < Tabs; ++i) {
        BenchTab& t = *tabs[std::size_t(i)];
        // NameRowOf gives the index of the pupil's row in the last frame; tab i signs in as pupil
        // i + 1.
        send(t, {{"type", "row"}, {"index", NameRowOf(t.Last, QStringLiteral("生徒%1").arg(i + 1))}, {"double", true}});
    }
    if (!QTest::qWaitFor([&] { return std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Last.value("screen") == "menu"; }); }, 20000))
        qFatal("not every tab signed in");
    for (auto& t : tabs)
        send(*t, {{"type", "start"}, {"level", 2}});
    if (!QTest::qWaitFor([&] { return std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return t->Last.value("screen") == "drill"; }); }, 20000))
        qFatal("not every tab on the drill");
    // A short pause, so frames still in flight arrive before the counters are read.
    QTest::qWait(200);

    // The CPU counters of both the server and this process are read before the first key.
    const double cpuBefore = CpuSeconds(pid);
    const double clientBefore = CpuSeconds(QCoreApplication::applicationPid());
    QElapsedTimer wall;
    wall.start();
    // The first key of each tab; the handler above sends the rest.
    for (auto& t : tabs) {
        t->Sent.start();
        t->Waiting = true;
        send(*t, {{"type", "key"}, {"key", "7"}});
        ++t->Keys;
    }
    // An event loop of its own: QTest's waits pause between their turns and would be measured.
    QEventLoop typing;
    const auto allBack = [&] { return std::all_of(tabs.begin(), tabs.end(), [](const auto& t) { return !t->Waiting && t->Keys >= KeysEach; }); };
    for (auto& t : tabs)
        QObject::connect(&t->Socket, &QWebSocket::textMessageReceived, &typing, [&] {
            if (allBack())
                typing.quit();
        });
    // The loop ends after 300 s at most. allBack then tells whether it finished.
    QTimer::singleShot(300000, &typing, &QEventLoop::quit);
    typing.exec();
    if (!allBack())
        qFatal("the keys did not all come back");
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = CpuSeconds(pid) - cpuBefore;
    const double clientCpu = CpuSeconds(QCoreApplication::applicationPid()) - clientBefore;
    const qint64 busyKb = StatusKb(pid, "VmRSS:");
    // VmHWM is the peak resident memory of the server process.
    const qint64 peakKb = StatusKb(pid, "VmHWM:");
    std::sort(trips.begin(), trips.end());

    std::printf("bench_serve_room: %d tabs typing at once on a zome2 --serve process, %zu keys in %.2f s\n", Tabs, trips.size(), seconds);
    std::printf("  key round trip: median %.2f ms, 99th percentile %.2f ms, slowest %.2f ms (target 5 / 20 ms)\n",
                trips[trips.size() / 2], trips[trips.size() * 99 / 100], trips.back());
    std::printf("  server CPU: %.2f s over %.2f s (%.0f %% of one core); the fifty tabs' (this process): %.2f s\n", cpu, seconds,
                100 * cpu / seconds, clientCpu);
    std::printf("  server resident memory: %.1f MB before the tabs, %.1f MB with them, peak %.1f MB (target 150 MB)\n",
                idleKb / 1024.0, busyKb / 1024.0, peakKb / 1024.0);

    // Idle tabs: greeted, on the name screen, doing nothing.
    std::vector<std::unique_ptr<BenchTab>> idle;
    for (int i = 0; i < IdleTabs; ++i) {
        idle.push_back(std::make_unique<BenchTab>(origin));
        BenchTab* t = idle.back().get();
        // Each idle tab says hello as soon as it connects and then only counts what arrives.
        QObject::connect(&t->Socket, &QWebSocket::connected, [t] { t->Socket.sendTextMessage(QStringLiteral(R"({"type":"hello","session":""})")); });
        QObject::connect(&t->Socket, &QWebSocket::textMessageReceived, [t](const QString&) { ++t->Frames; });
        t->Socket.open(url);
    }
    // Every idle tab must get at least one message within 120 s.
    if (!QTest::qWaitFor([&] { return std::all_of(idle.begin(), idle.end(), [](const auto& t) { return t->Frames > 0; }); }, 120000))
        qFatal("the idle tabs were not all greeted");
    // One second for the server to settle before its memory is read.
    QTest::qWait(1000);
    const qint64 idleTabsKb = StatusKb(pid, "VmRSS:");
    std::printf("  %d more idle tabs (500 sessions in all): resident memory %.1f MB, %.1f kB a tab\n", IdleTabs,
                idleTabsKb / 1024.0, double(idleTabsKb - busyKb) / IdleTabs);

    // The server is asked to end and given up to 20 s.
    server.terminate();
    server.waitForFinished(20000);
    return 0;
}
