/*
 * Runs a headless Chromium with its own temporary profile, reads the DevTools WebSocket address
 * from the browser's stderr, and attaches to one page as a flat session on that socket. Every
 * command goes through Call, which numbers it, waits in a local event loop until Dispatch has
 * stored the reply with that number, and returns the result or an {"error": …} object. Dispatch
 * also turns the page's console calls and thrown exceptions into Console lines. Start must succeed
 * before the other methods do anything useful, and Evaluate, WaitFor and the key, mouse and touch
 * helpers are all built on Call.
 */
#include "support/HeadlessChromium.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

namespace {
// A key's name, its DOM code and the Windows virtual key code, which are sent for keys that
// produce no text.
struct KeyCode {
    QString Key;
    QString Code;
    int Virtual;
};

// The key names the drill takes besides characters, with what a keyboard's event carries.
const KeyCode* NamedKey(const QString& key)
{
    // Static, so the pointer NamedKey returns stays valid for the whole program.
    static const KeyCode keys[] = {
        {QStringLiteral("ArrowLeft"), QStringLiteral("ArrowLeft"), 37},
        {QStringLiteral("ArrowUp"), QStringLiteral("ArrowUp"), 38},
        {QStringLiteral("ArrowRight"), QStringLiteral("ArrowRight"), 39},
        {QStringLiteral("ArrowDown"), QStringLiteral("ArrowDown"), 40},
        {QStringLiteral("Backspace"), QStringLiteral("Backspace"), 8},
    };
    for (const KeyCode& k : keys)
        if (k.Key == key)
            return &k;
    // Any other name is treated by Key as a character to type.
    return nullptr;
}
} // namespace

HeadlessChromium::HeadlessChromium()
{
    // Connected before any Call, so Dispatch runs ahead of the per-call connection that Call adds
    // later (Qt calls slots in connection order), and the reply is already in Answers when that
    // connection checks for it.
    QObject::connect(&Channel, &QWebSocket::textMessageReceived, [this](const QString& text) { Dispatch(text); });
}

HeadlessChromium::~HeadlessChromium()
{
    if (Channel.state() == QAbstractSocket::ConnectedState) {
        // With the session cleared, Call sends Browser.close at browser level instead of to the
        // page.
        PageSession.clear();
        Call(QStringLiteral("Browser.close"), {}, 5000);
    }
    Channel.abort();
    // After Browser.close the process gets 5 s to exit on its own, then 5 s after terminate, then
    // kill.
    if (Browser.state() != QProcess::NotRunning && !Browser.waitForFinished(5000)) {
        Browser.terminate();
        if (!Browser.waitForFinished(5000)) {
            Browser.kill();
            Browser.waitForFinished(5000);
        }
    }
    // Its helper processes may write to the profile a moment longer.
    for (int i = 0; i < 50 && !QDir(Profile.path()).removeRecursively(); ++i)
        QThread::msleep(100);
}

QString HeadlessChromium::Program()
{
    // The first of these names found on PATH wins.
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool HeadlessChromium::Start(QString* error, int width, int height, bool touch)
{
    const QString program = Program();
    if (program.isEmpty()) {
        *error = QStringLiteral("chromium is not installed");
        return false;
    }
    // With --remote-debugging-port=0 Chromium picks a free port, which is why its address has to
    // be read from stderr below.
    Browser.setProgram(program);
    // As root (CI) Chromium runs only without its sandbox.
    Browser.setArguments({"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
                          "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                          "--disable-component-update", "--mute-audio", "--remote-debugging-port=0",
                          "--user-data-dir=" + Profile.path(), QStringLiteral("--window-size=%1,%2").arg(width).arg(height), "about:blank"});
    Browser.setProcessChannelMode(QProcess::SeparateChannels);
    Browser.start();
    if (!Browser.waitForStarted(10000)) {
        *error = QStringLiteral("chromium did not start: ") + Browser.errorString();
        return false;
    }
    QString endpoint;
    QByteArray said;
    // Stderr is collected across polls because the DevTools line can arrive in pieces. The wait
    // also stops early if the process exits, in which case the endpoint stays empty.
    const bool listening = QTest::qWaitFor([&] {
        said += Browser.readAllStandardError();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("DevTools listening on (ws://\\S+)")).match(QString::fromUtf8(said));
        endpoint = m.captured(1);
        return m.hasMatch() || Browser.state() == QProcess::NotRunning;
    }, 30000);
    if (!listening || endpoint.isEmpty()) {
        *error = QStringLiteral("chromium gave no DevTools address: ") + QString::fromUtf8(said.right(2000));
        return false;
    }
    Channel.open(QUrl(endpoint));
    if (!QTest::qWaitFor([&] { return Channel.state() == QAbstractSocket::ConnectedState; }, 10000)) {
        *error = QStringLiteral("no DevTools connection: ") + Channel.errorString();
        return false;
    }
    // The page: the browser's first tab, attached as a flat session.
    const QJsonObject targets = Call(QStringLiteral("Target.getTargets"));
    QString target;
    // The loop overwrites target, so it keeps the last page target listed.
    for (const QJsonValue& t : targets.value("targetInfos").toArray())
        if (t.toObject().value("type").toString() == QLatin1String("page"))
            target = t.toObject().value("targetId").toString();
    if (target.isEmpty())
        target = Call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}}).value("targetId").toString();
    // From here on PageSession is set, so Call routes every non-Target command to this page.
    PageSession = Call(QStringLiteral("Target.attachToTarget"), {{"targetId", target}, {"flatten", true}}).value("sessionId").toString();
    if (PageSession.isEmpty()) {
        *error = QStringLiteral("could not attach to the page");
        return false;
    }
    // Without Runtime.enable, no console or exception events would reach Dispatch.
    Call(QStringLiteral("Runtime.enable"));
    Call(QStringLiteral("Page.enable"));
    // Counts the messages each page's WebSockets receive, so that a test can wait for the server's
    // answer rather than for what the browser did at once on its own.
    Call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), {{"source", QString::fromLatin1(R"JS(
        window.__messagesReceived = 0;
        window.WebSocket = class extends window.WebSocket {
          constructor(...args) {
            super(...args);
            this.addEventListener("message", () => { window.__messagesReceived += 1; });
          }
        };)JS")}});
    Call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", touch}});
    if (touch) {
        // Together with the next call, this turns mouse input into touch events, as on a phone.
        Call(QStringLiteral("Emulation.setTouchEmulationEnabled"), {{"enabled", true}, {"maxTouchPoints", 5}});
        Call(QStringLiteral("Emulation.setEmitTouchEventsForMouse"), {{"enabled", true}, {"configuration", "mobile"}});
    }
    return true;
}

void HeadlessChromium::Dispatch(const QString& text)
{
    // Text that is not a JSON object yields an empty object, which matches neither branch and is
    // dropped.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains("id")) {
        // Replies carry the id of their command, while events carry only a method.
        Answers.insert(message.value("id").toInt(), message);
        return;
    }
    const QString method = message.value("method").toString();
    const QJsonObject params = message.value("params").toObject();
    if (method == QLatin1String("Runtime.consoleAPICalled")) {
        QStringList parts;
        for (const QJsonValue& a : params.value("args").toArray())
            parts << a.toObject().value("value").toVariant().toString();
        Console << params.value("type").toString() + QLatin1String(": ") + parts.join(u' ');
    } else if (method == QLatin1String("Runtime.exceptionThrown")) {
        const QJsonObject details = params.value("exceptionDetails").toObject();
        // Uses the exception's description and falls back to the event's text when there is none.
        Console << QStringLiteral("exception: ") + details.value("exception").toObject().value("description").toString(details.value("text").toString());
    }
}

QJsonObject HeadlessChromium::Call(const QString& method, const QJsonObject& params, int timeoutMs)
{
    // Ids start at 1 and only grow, so an id never matches an earlier reply.
    const int id = ++NextId;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    // Target commands belong to the browser itself, so they never carry the page session.
    if (!PageSession.isEmpty() && !method.startsWith(QLatin1String("Target.")))
        message.insert("sessionId", PageSession);
    Channel.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // An event loop that ends with the answer: no polling pause, which would slow a server in
    // this process down.
    QEventLoop loop;
    const QMetaObject::Connection answered = QObject::connect(&Channel, &QWebSocket::textMessageReceived, &loop, [&] {
        if (Answers.contains(id))
            loop.quit();
    });
    QObject::connect(&Channel, &QWebSocket::disconnected, &loop, &QEventLoop::quit);
    // The loop ends on the reply, on a disconnect or at the timeout, whichever comes first. Its
    // connections die with the loop, and only `answered` is on Channel's lifetime, so it is
    // disconnected by hand.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The loop is skipped if the socket is already closed, which would otherwise hang until the
    // timeout.
    if (!Answers.contains(id) && Channel.state() == QAbstractSocket::ConnectedState)
        loop.exec();
    QObject::disconnect(answered);
    if (!Answers.contains(id))
        return {{"error", QStringLiteral("%1: no answer in %2 ms").arg(method).arg(timeoutMs)}};
    const QJsonObject answer = Answers.take(id);
    // A protocol error reply is turned into the same {"error": …} form used for timeouts.
    if (answer.contains("error"))
        return {{"error", method + QLatin1String(": ") + answer.value("error").toObject().value("message").toString()}};
    return answer.value("result").toObject();
}

bool HeadlessChromium::Navigate(const QString& url)
{
    const QJsonObject result = Call(QStringLiteral("Page.navigate"), {{"url", url}});
    // A navigation the browser refuses comes back as a result that contains errorText, not as a
    // protocol error.
    if (result.contains("error") || result.contains("errorText"))
        return false;
    return WaitFor(QStringLiteral("document.readyState === 'complete'"));
}

QJsonValue HeadlessChromium::Evaluate(const QString& expression, int timeoutMs)
{
    // returnByValue makes the result come back as JSON, and awaitPromise resolves a promise first.
    const QJsonObject result = Call(QStringLiteral("Runtime.evaluate"),
                                    {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, timeoutMs);
    // A script exception is logged to Console, and Undefined is returned so that callers' toBool
    // and toInt fall back to their defaults.
    if (result.contains("exceptionDetails")) {
        Console << QStringLiteral("evaluate: ") + result.value("exceptionDetails").toObject().value("exception").toObject().value("description").toString();
        return QJsonValue::Undefined;
    }
    if (result.contains("error")) {
        Console << result.value("error").toString();
        return QJsonValue::Undefined;
    }
    // If the expression yields undefined, there is no "value" key, so this returns Undefined.
    return result.value("result").toObject().value("value");
}

bool HeadlessChromium::WaitFor(const QString& expression, int timeoutMs)
{
    // !!() forces a boolean. Each try gets 5 s, and qWaitFor processes events between tries until
    // timeoutMs runs out.
    return QTest::qWaitFor([&] { return Evaluate(QStringLiteral("!!(%1)").arg(expression), 5000).toBool(); }, timeoutMs);
}

void HeadlessChromium::Key(const QString& key)
{
    const KeyCode* named = NamedKey(key);
    // Named keys use rawKeyDown without text, so they only fire key events. A character goes as
    // keyDown with text, so it is also typed into the focused field.
    QJsonObject down{{"type", named ? "rawKeyDown" : "keyDown"}, {"key", key}};
    if (named) {
        down.insert("code", named->Code);
        down.insert("windowsVirtualKeyCode", named->Virtual);
    } else {
        down.insert("text", key);
        down.insert("unmodifiedText", key);
    }
    Call(QStringLiteral("Input.dispatchKeyEvent"), down);
    QJsonObject up{{"type", "keyUp"}, {"key", key}};
    if (named) {
        up.insert("code", named->Code);
        up.insert("windowsVirtualKeyCode", named->Virtual);
    }
    Call(QStringLiteral("Input.dispatchKeyEvent"), up);
}

QPointF HeadlessChromium::CentreOf(const QString& selector)
{
    const QJsonValue v = Evaluate(QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return null;"
                                                 " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    if (!v.isArray())
        return {-1, -1};
    // The coordinates are relative to the viewport, as the Input events below expect.
    return {v.toArray()[0].toDouble(), v.toArray()[1].toDouble()};
}

int HeadlessChromium::MessagesReceived()
{
    // Returns -1 when the counter is missing or the evaluation failed.
    return Evaluate(QStringLiteral("window.__messagesReceived")).toInt(-1);
}

bool HeadlessChromium::WaitForMessageAfter(int received)
{
    // `received` should be read with MessagesReceived before the action whose server reply is
    // awaited.
    return WaitFor(QStringLiteral("window.__messagesReceived > %1").arg(received));
}

void HeadlessChromium::Click(const QPointF& at, int clicks)
{
    // The press for click n carries clickCount n, so clicks = 2 gives the page a double click.
    for (int n = 1; n <= clicks; ++n) {
        PressMouse(at, n);
        ReleaseMouse(at, n);
    }
}

void HeadlessChromium::PressMouse(const QPointF& at, int clickCount)
{
    Call(QStringLiteral("Input.dispatchMouseEvent"),
         {{"type", "mousePressed"}, {"x", at.x()}, {"y", at.y()}, {"button", "left"}, {"clickCount", clickCount}});
}

void HeadlessChromium::ReleaseMouse(const QPointF& at, int clickCount)
{
    Call(QStringLiteral("Input.dispatchMouseEvent"),
         {{"type", "mouseReleased"}, {"x", at.x()}, {"y", at.y()}, {"button", "left"}, {"clickCount", clickCount}});
}

void HeadlessChromium::Tap(const QPointF& at)
{
    Call(QStringLiteral("Input.dispatchTouchEvent"), {{"type", "touchStart"}, {"touchPoints", QJsonArray{QJsonObject{{"x", at.x()}, {"y", at.y()}}}}});
    // A touchEnd with no touch points lifts every finger.
    Call(QStringLiteral("Input.dispatchTouchEvent"), {{"type", "touchEnd"}, {"touchPoints", QJsonArray{}}});
}
