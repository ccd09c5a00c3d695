/*
 * Entry point: it reads the command line, picks one of five commands or the pupils' screens, and
 * rejects bad option mixes before any Qt application object exists. Each path then builds only the
 * application type it needs: a QCoreApplication for new-school, check-data-root, set-data-root and
 * export, a QGuiApplication on the offscreen platform for serving, and a QApplication for the
 * screens. Every usage error returns 2 through usageError, while the commands return their own
 * statuses. The clock and random source live on main's stack and reach serving, export and the
 * screens through one Environment, so they outlive every event loop.
 */
#include "app/DataRootCheckCommand.h"
#include "app/DataRootCommand.h"
#include "app/ExportCommand.h"
#include "app/NewSchoolCommand.h"
#include "app/ScreenFlow.h"
#include "app/ServeCommand.h"
#include "app/SoundFailure.h"
#include "base/ui/SystemSheetPrinter.h"
#include "setup/StartupInfo.h"
#include "sound/PulseSoundPlayer.h"
#include "base/SystemClock.h"
#include "base/SystemRandom.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/Session.h"
#include "web/ServeOptions.h"
#include <QApplication>
#include <QGuiApplication>
#include <QCommandLineParser>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char** argv)
{
    // The name is set first because QStandardPaths::AppDataLocation, used for the queue folders
    // here and in ServeCommand, includes the application name.
    QCoreApplication::setApplicationName(QStringLiteral("zome2"));
    QCoreApplication::setApplicationVersion(StartupInfo::VersionNumber());

    // The command line is read before any application object exists: a wrong option, --help and
    // --version need no display, and the export must not create a QApplication.
    QStringList arguments;
    // The raw argv is decoded in the local 8-bit encoding and given to parse(), not process(),
    // because no application object exists yet; parse() never prints or exits, so --help and
    // --version are handled below by hand.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ゾメ２ — 分数の通分ドリル"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption programFolder(QStringLiteral("program-folder"),
        QStringLiteral("Behave as if the executable were in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption windowed(QStringLiteral("windowed"),
        QStringLiteral("Show the screens in a 1024x768 window instead of full screen."));
    const QCommandLineOption exportResults(QStringLiteral("export-results"),
        QStringLiteral("Write the results to FILE and exit, without showing any screen."), QStringLiteral("FILE"));
    const QCommandLineOption newSchool(QStringLiteral("new-school"),
        QStringLiteral("Create a new school's shared data folder in DIR (with --school-name and --school-code) and exit."),
        QStringLiteral("DIR"));
    const QCommandLineOption schoolName(QStringLiteral("school-name"),
        QStringLiteral("The school's name, for --new-school."), QStringLiteral("NAME"));
    const QCommandLineOption schoolCode(QStringLiteral("school-code"),
        QStringLiteral("The school's code of five digits, for --new-school."), QStringLiteral("CODE"));
    const QCommandLineOption setDataRoot(QStringLiteral("set-data-root"),
        QStringLiteral("Point this installation at the shared data folder DIR (writes its path file) and exit."),
        QStringLiteral("DIR"));
    const QCommandLineOption group(QStringLiteral("group"),
        QStringLiteral("For --new-school: give the folders to GROUP (setgid) and let its accounts write every file."),
        QStringLiteral("GROUP"));
    const QCommandLineOption checkDataRoot(QStringLiteral("check-data-root"),
        QStringLiteral("Check this PC's shared data folder (mount, locks, write access, files) and exit: "
                       "0 when nothing would lose attempts, 1 when something would."));
    const QCommandLineOption serve(QStringLiteral("serve"),
        QStringLiteral("Serve the pupils' screens to the web browsers of the school's network, without a display, until stopped."));
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("For --serve: listen on ADDRESS:PORT (default: every address, port 8080)."), QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption allow(QStringLiteral("allow"),
        QStringLiteral("For --serve: answer only these networks, e.g. 192.168.1.0/24,10.0.0.0/8 (default: loopback and the private ranges)."),
        QStringLiteral("NETWORKS"));
    const QCommandLineOption certificate(QStringLiteral("cert"),
        QStringLiteral("For --serve: serve over TLS with this PEM certificate (with --key)."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"),
        QStringLiteral("For --serve: the PEM private key of --cert."), QStringLiteral("FILE"));
    // The help and version options were added by addHelpOption and addVersionOption; only the
    // options listed here are recognised, and any other one makes parse() fail.
    parser.addOptions({programFolder, windowed, exportResults, newSchool, schoolName, schoolCode, group, setDataRoot,
                       checkDataRoot, serve, listen, allow, certificate, key});
    // Returns 2 so that each check can end with return usageError(...), which keeps usage errors
    // apart from the commands' own 0 and 1.
    const auto usageError = [](const QString& message) {
        std::fprintf(stderr, "zome2: %s\nzome2 --help で使い方を表示します。\n", message.toUtf8().constData());
        return 2;
    };
    // Fails on an unknown option or a value-taking option given no value, e.g. a bare --listen
    // without ADDRESS:PORT.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zome2 %s\n", qPrintable(StartupInfo::VersionNumber()));
        return 0;
    }
    // No positional arguments are taken: `zome2 foo` reports the first extra one, foo, and exits
    // with 2.
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("余分な引数があります: ") + parser.positionalArguments().first());
    // Each set command adds 1, so --serve with --export-results makes 2 and is refused; --windowed
    // is not counted and only changes the screens.
    const int commands = int(parser.isSet(exportResults)) + int(parser.isSet(newSchool)) + int(parser.isSet(setDataRoot))
        + int(parser.isSet(checkDataRoot)) + int(parser.isSet(serve));
    if (commands > 1)
        return usageError(QStringLiteral("--export-results、--new-school、--set-data-root、--check-data-root、--serve は一度に一つだけ指定できます"));
    // The serving options are refused without --serve, even when no other command is given.
    if (!parser.isSet(serve) && (parser.isSet(listen) || parser.isSet(allow) || parser.isSet(certificate) || parser.isSet(key)))
        return usageError(QStringLiteral("--listen、--allow、--cert、--key は --serve と一緒に指定します"));
    // Both name and code are required for a new school; --group stays optional.
    if (parser.isSet(newSchool) && !(parser.isSet(schoolName) && parser.isSet(schoolCode)))
        return usageError(QStringLiteral("--new-school には --school-name と --school-code も指定してください"));
    if (!parser.isSet(newSchool) && (parser.isSet(schoolName) || parser.isSet(schoolCode) || parser.isSet(group)))
        return usageError(QStringLiteral("--school-name、--school-code、--group は --new-school と一緒に指定します"));

    // The three commands that need no clock or random source return here, before the Environment
    // is made.
    if (parser.isSet(newSchool)) {
        // The application object exists only for the command's run and is destroyed when the
        // command returns.
        QCoreApplication app(argc, argv);
        return NewSchoolCommand::Run(parser.value(programFolder), parser.value(newSchool), parser.value(schoolName),
                                     parser.value(schoolCode), parser.value(group));
    }
    if (parser.isSet(checkDataRoot)) {
        QCoreApplication app(argc, argv);
        return DataRootCheckCommand::Run(parser.value(programFolder));
    }
    if (parser.isSet(setDataRoot)) {
        QCoreApplication app(argc, argv);
        return DataRootCommand::Run(parser.value(programFolder), parser.value(setDataRoot));
    }

    // What changes with time and chance, for the screens and the export alike.
    SystemClock clock;
    SystemRandom random;
    // Environment holds raw pointers to the stack objects above, which stay valid because every
    // app.exec() returns before main does.
    Environment env;
    env.TheClock = &clock;
    env.Random = &random;

    if (parser.isSet(serve)) {
        QString error;
        // ServeOptions::Parse checks the four serving values together; an empty result with its
        // error text becomes a usage error with status 2.
        const std::optional<ServeOptions> options = ServeOptions::Parse(parser.value(listen), parser.value(allow),
                                                                        parser.value(certificate), parser.value(key), &error);
        if (!options)
            return usageError(error);
        // The graph's pictures measure their texts in the machine's fonts, which needs a GUI
        // application; the offscreen platform gives it without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The environment variable is set on the line before because the platform plugin is chosen
        // when this object is constructed.
        QGuiApplication app(argc, argv);
        return ServeCommand::Run(env, parser.value(programFolder), *options);
    }
    // The export gets the clock and random source but no player or printer, which are set only for
    // the screens.
    if (parser.isSet(exportResults)) {
        QCoreApplication app(argc, argv);
        return ExportCommand::Run(env, parser.value(programFolder), parser.value(exportResults));
    }

    // A QApplication with widgets is made only here, after every other command path has returned.
    QApplication app(argc, argv);
    env.Windowed = parser.isSet(windowed);
    // The screens wait for another PC's lock with a responsive wait; the sounds go to the
    // session's sound server.
    School school;
    Session session;
    school.ProgramFolderOverride = parser.value(programFolder);
    // Attempts that end while the share is away wait in this account's own folder on this PC.
    school.QueueFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The player and printer live on this stack, so the pointers stored in env stay valid until
    // app.exec() returns.
    PulseSoundPlayer player;
    env.Player = &player;
    // Result sheets go to the default printer, or become PDF files in the documents folder.
    SystemSheetPrinter printer;
    env.Printer = &printer;
    ScreenFlow flow(school, session, env);
    // The flow's Stopped signal goes straight to a static handler, with no receiver object.
    QObject::connect(&flow, &ScreenFlow::Stopped, &ScreenFlow::ShowMessageAndExit);
    SoundFailure::Install(flow.Cues());
    // Start runs before the event loop, so whatever it shows is only drawn once app.exec() begins.
    flow.Start();
    return app.exec();
}
