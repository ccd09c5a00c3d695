#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>
#include <memory>

// A real Chromium without a display, driven over the DevTools protocol: one page, whose script
// the test evaluates and to which it sends keys, clicks and touches as a pupil's hands would.
// Every wait spins the event loop, so a server in the test's own process goes on serving.
class HeadlessChromium {
public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // The chromium program on PATH, or empty.
    static QString Program();

    // Starts the browser and opens a page of `width` × `height` CSS pixels; with `touch`, the page
    // is a touch device's (a coarse pointer, touch events). False, with the reason, when it could not.
    bool Start(QString* error, int width = 1024, int height = 768, bool touch = false);

    // A protocol command on the page; the result, or {"error": …}.
    QJsonObject Call(const QString& method, const QJsonObject& params = {}, int timeoutMs = 20000);

    bool Navigate(const QString& url);
    // The value of a script expression (promises awaited); undefined as Null.
    QJsonValue Evaluate(const QString& expression, int timeoutMs = 20000);
    // Waits until the expression is true.
    bool WaitFor(const QString& expression, int timeoutMs = 10000);
    // How many messages the page's WebSockets have received since it was loaded.
    int MessagesReceived();
    // Waits until the page has received more than `received` of them.
    bool WaitForMessageAfter(int received);

    // A key pressed and released: a character ("7", "/", " ") or a key name ("ArrowLeft", "Backspace").
    void Key(const QString& key);
    // The middle of the first element `selector` finds, in the page's CSS pixels; (-1, -1) when none.
    QPointF CentreOf(const QString& selector);
    void Click(const QPointF& at, int clicks = 1);
    // A click's two halves, for a test that has something happen between them.
    void PressMouse(const QPointF& at, int clickCount = 1);
    void ReleaseMouse(const QPointF& at, int clickCount = 1);
    void Tap(const QPointF& at);

    // Messages the page logged to its console and errors it threw.
    QStringList Console;

private:
    void Dispatch(const QString& text);

    QTemporaryDir Profile;
    QProcess Browser;
    QWebSocket Channel;
    QString PageSession;
    int NextId = 0;
    QMap<int, QJsonObject> Answers;
};
