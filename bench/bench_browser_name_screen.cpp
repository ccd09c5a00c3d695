// Navigation to the name screen painted in a real headless Chromium, against the server in this
// process on loopback: from the start of the navigation to the first animation frame after the
// name list was filled, as the page's own clock tells it.
#include "BenchFigures.h"
#include "state/Environment.h"
#include "state/School.h"
#include "support/HeadlessChromium.h"
#include "support/ManualClock.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include "web/PupilServer.h"
#include <QGuiApplication>
#include <cstdio>

namespace {
// Resolves, on the page just navigated to, with the milliseconds since the navigation started
// when the name list has its rows and a frame has been painted after that.
const char* const PaintedNames = R"JS(new Promise((resolve) => {
  const check = () => {
    if (document.querySelectorAll('#names-list li').length > 0)
      requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now())));
    else
      setTimeout(check, 1);
  };
  check();
}))JS";
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestInstallation inst;
    inst.WriteAll();
    inst.WriteNumberedRoster(40);
    School school;
    inst.ApplyLoaded(school);
    ManualClock clock;
    ScriptedRandom random;
    Environment env;
    env.TheClock = &clock;
    env.Random = &random;
    env.Wait = [](int) {};
    ServeOptions options;
    options.Address = QHostAddress::LocalHost;
    PupilServer server(school, env, options);
    QString error;
    if (!server.Start(&error))
        qFatal("%s", qPrintable(error));
    HeadlessChromium browser;
    if (!browser.Start(&error))
        qFatal("%s", qPrintable(error));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.Port());

    int missed = 0;
    const auto navigate = [&] {
        browser.Navigate(QStringLiteral("about:blank"));
        browser.Call(QStringLiteral("Page.navigate"), {{"url", url}});
        const QJsonValue painted = browser.Evaluate(QString::fromLatin1(PaintedNames), 10000);
        if (!painted.isDouble())
            ++missed;
        return painted.toDouble();
    };
    navigate(); // the browser's own start-up apart
    const BenchFigures::Figures f = BenchFigures::Collect(20, navigate);
    std::printf("bench_browser_name_screen: 20 navigations to the name screen (40 pupils) in headless Chromium on loopback (%d failed)\n", missed);
    BenchFigures::Print("navigation to the painted name list", f, "300 ms");
    return 0;
}
