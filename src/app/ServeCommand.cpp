#include "app/ServeCommand.h"
#include "app/ScreenFlow.h"
#include "base/FatalError.h"
#include "state/Environment.h"
#include "state/School.h"
#include "web/PupilServer.h"
#include "web/TerminalQrCode.h"
#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
void PrintLine(const QString& line)
{
    std::fprintf(stderr, "zome2-serve: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

QStringList ServeCommand::PupilAddresses(const ServeOptions& options, quint16 port, bool tls)
{
    QList<QHostAddress> candidates;
    if (options.Address == QHostAddress::Any || options.Address == QHostAddress::AnyIPv4
        || options.Address == QHostAddress::AnyIPv6)
        candidates = QNetworkInterface::allAddresses();
    else
        candidates << options.Address;
    QStringList addresses;
    for (const QHostAddress& a : candidates) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || !options.Allow.Allows(a))
            continue;
        if (a.isLoopback() && candidates.size() > 1)
            continue;
        addresses << QStringLiteral("%1://%2:%3/").arg(tls ? QStringLiteral("https") : QStringLiteral("http"), a.toString()).arg(port);
    }
    return addresses;
}

int ServeCommand::Run(Environment& env, const QString& programFolderOverride, const ServeOptions& options)
{
    // The tabs' sessions share one School: an event loop run inside a lock wait would let another
    // tab's menu or record rebuild the tables the waiting one is in the middle of. So the server
    // waits for another machine's lock without serving meanwhile; a machine holds it for moments.
    env.Wait = [](int ms) { QThread::msleep(ulong(ms)); };
    School school;
    school.ProgramFolderOverride = programFolderOverride;
    // Attempts that end while the share is away wait in this account's folder on this machine.
    school.QueueFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    try {
        ScreenFlow::LoadConfiguration(school);
    } catch (const FatalError& e) {
        PrintLine(e.Message);
        return 1;
    }
    school.Catalogue.Build();

    // Every tab holds a socket: a few classes and their reconnections need more than the usual
    // 1024 descriptors.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        (void)setrlimit(RLIMIT_NOFILE, &files);
    }

    // SIGTERM and SIGINT arrive as readable data, so that the stop runs in the event loop, after
    // whatever write is under way.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    if (sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) {
        PrintLine(QStringLiteral("シグナルを受け取る準備ができません"));
        return 1;
    }
    const int stopFd = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0) {
        PrintLine(QStringLiteral("シグナルを受け取る準備ができません"));
        return 1;
    }
    QSocketNotifier stopNotifier(stopFd, QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, qApp, [stopFd] {
        signalfd_siginfo info{};
        while (::read(stopFd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        PrintLine(QStringLiteral("stop"));
        QCoreApplication::quit();
    });

    PupilServer server(school, env, options);
    QObject::connect(&server, &PupilServer::Log, &PrintLine);
    QString error;
    if (!server.Start(&error)) {
        PrintLine(error);
        ::close(stopFd);
        return 1;
    }
    const QStringList addresses = PupilAddresses(options, server.Port(), !options.CertificateFile.isEmpty());
    std::printf("ゾメ２ の生徒用ページ: %s\n", addresses.isEmpty() ? "(許可されたアドレスがありません)" : addresses.join(QStringLiteral("  ")).toUtf8().constData());
    // A tablet's camera opens the first address.
    if (!addresses.isEmpty())
        std::printf("%s", TerminalQrCode::Render(addresses.first()).toUtf8().constData());
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    ::close(stopFd);
    return status;
}
