// On the server, a key of a tab to the frame it sends back: the message parsed, the drill moved
// on and the whole drill state written as JSON. No network; fixed problems.
#include "BenchFigures.h"
#include "state/Environment.h"
#include "state/School.h"
#include "support/ManualClock.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "web/WebMessage.h"
#include "web/WebSession.h"
#include "web/WebSounds.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
WebMessage Parsed(const char* json)
{
    return *WebMessage::Parse(QByteArray(json));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestInstallation inst;
    inst.WriteAll();
    inst.WriteRoster(QStringLiteral("1,2015,0,0,山田太郎,0,,\n"));
    School school;
    inst.ApplyLoaded(school);
    ManualClock clock;
    ScriptedRandom random({0.3, 0.0, 0.8, 0.8, 0.25});
    Environment env;
    env.TheClock = &clock;
    env.Random = &random;
    env.Wait = [](int) {};

    WebSounds sounds;
    QStringList soundProblems;
    sounds.Load(school.SoundFolder, &soundProblems);
    WebSession session(school, env, sounds, QStringLiteral("bench"));
    QByteArray last;
    QObject::connect(&session, &WebSession::Send, [&last](const QByteArray& json) { last = json; });
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    session.Take(Parsed(R"({"type":"row","index":1,"double":true})"));
    settle();
    session.Take(Parsed(R"({"type":"start","level":1})"));
    settle();
    if (session.Showing() != WebSession::Screen::Drill)
        qFatal("the drill did not start: %s", session.Frame().left(400).constData());

    // A digit into the cursor cell, then the down key clearing it, so that every key changes it.
    const char* const keys[] = {R"({"type":"key","key":"7"})", R"({"type":"key","key":"ArrowDown"})"};
    int missed = 0;
    const BenchFigures::Figures f = BenchFigures::Collect(2000, [&, n = 0]() mutable {
        const QByteArray message = keys[n++ % 2];
        last.clear();
        return BenchFigures::Timed([&] {
            const std::optional<WebMessage> m = WebMessage::Parse(message);
            session.Take(*m);
            // The frame leaves on the same turn of the event loop.
            QCoreApplication::processEvents();
            if (last.isEmpty())
                ++missed;
        });
    });
    std::printf("bench_web_key: a key to its drill frame on the server, 2000 keys (%d without a frame), frame %lld bytes\n",
                missed, static_cast<long long>(session.Frame().size()));
    BenchFigures::Print("key message to the drill's frame", f, "1 ms");
    return 0;
}
