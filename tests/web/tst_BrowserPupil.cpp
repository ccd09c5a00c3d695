// The pupil's road in a real headless Chromium against the server in this process: what the page
// shows is read from its DOM, and the pupil's keys, clicks and taps go in as input events.
#include "base/Limits.h"
#include "records/ScoreFile.h"
#include "records/ScoreRecordCodec.h"
#include "support/DrillFrames.h"
#include "support/HeadlessChromium.h"
#include "support/PupilServerFixture.h"
#include <QFile>

using namespace DrillFrames;

namespace {
// The drill as the page shows it, in the shape of the server's frame, so that the problem is read
// from what the pupil sees.
const char* const ShownDrill = R"JS((() => {
  const byId = (id) => document.getElementById(id);
  const screen = ["names", "menu", "drill", "end"].find((s) => !byId(s).hidden) || "";
  const cells = [];
  for (let n = 1; n <= 11; n += 1) {
    const c = byId(`cell-${n}`);
    const twin = byId(`twin-${n}`);
    cells.push({ text: c ? c.textContent : "", cursor: !!c && c.classList.contains("cursor"),
                 twin: twin ? twin.textContent : "", twinShown: !!twin && !twin.hidden });
  }
  const overlay = byId("drill-overlay");
  return { screen, cells, remaining: byId("drill-remaining").textContent, seconds: byId("drill-seconds").textContent,
           promptShown: !byId("drill-prompt").hidden, hintShown: !byId("drill-hint").hidden,
           overlay: overlay.hidden ? "" : overlay.textContent };
})())JS";

QString Quoted(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}
} // namespace

class TestBrowserPupil : public PupilServerFixture {
    Q_OBJECT

    std::unique_ptr<HeadlessChromium> Browser;
    bool ByTouch = false;

    QJsonObject Shown() { return Browser->Evaluate(QString::fromLatin1(ShownDrill)).toObject(); }
    QString Text(const QString& id) { return Browser->Evaluate(QStringLiteral("document.getElementById(%1).textContent").arg(Quoted(id))).toString(); }
    bool Visible(const QString& id) { return Browser->Evaluate(QStringLiteral("!document.getElementById(%1).hidden").arg(Quoted(id))).toBool(); }
    QString Failure() const { return Browser->Console.join('\n') + QLatin1Char('\n') + Logged.join('\n'); }

    // The page opened on the name screen, on a touch device or with a mouse and keyboard.
    bool OpenPage(bool touch = false)
    {
        ByTouch = touch;
        Browser = std::make_unique<HeadlessChromium>();
        QString error;
        if (!Browser->Start(&error, 1024, 768, touch)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return Browser->Navigate(Base() + QLatin1Char('/'))
            && Browser->WaitFor(QStringLiteral("document.querySelectorAll('#names-list li').length > 0"));
    }
    void Press(const QString& selector)
    {
        const QPointF at = Browser->CentreOf(selector);
        if (ByTouch)
            Browser->Tap(at);
        else
            Browser->Click(at);
    }
    // Signs in as `name`: a double click on the row, or on a touch device a tap on it and on O.K.
    bool SignIn(const QString& name)
    {
        const int row = Browser->Evaluate(QStringLiteral("[...document.querySelectorAll('#names-list li')].findIndex((li) => li.textContent.includes(%1))")
                                              .arg(Quoted(name))).toInt(-1);
        if (row < 0)
            return false;
        const QString selector = QStringLiteral("#names-list li[data-index=\"%1\"]").arg(row);
        if (ByTouch) {
            Press(selector);
            if (!Browser->WaitFor(QStringLiteral("!document.getElementById('names-ok').hidden && document.getElementById('names-chosen').textContent.includes(%1)").arg(Quoted(name))))
                return false;
            Press(QStringLiteral("#names-ok"));
        } else {
            Browser->Click(Browser->CentreOf(selector), 2);
        }
        return Browser->WaitFor(QStringLiteral("!document.getElementById('menu').hidden"));
    }
    bool StartLevel(int level)
    {
        Press(QStringLiteral("button.level-start[data-level=\"%1\"]").arg(level));
        return Browser->WaitFor(QStringLiteral("!document.getElementById('drill').hidden && !!document.querySelector('.cell.cursor')"));
    }
    // One key, typed or tapped on the on-screen pad.
    void Key(const QString& key)
    {
        if (ByTouch)
            Press(key == QLatin1String(" ") ? QStringLiteral("#drill-pad .pad-accept") : QStringLiteral("#drill-pad button[data-key=%1]").arg(Quoted(key)));
        else
            Browser->Key(key);
    }
    // Keys, then a wait until the page shows the drill moved on.
    bool Keys(const QStringList& keys)
    {
        const QString before = Progress(Shown());
        for (const QString& key : keys)
            Key(key);
        return QTest::qWaitFor([&] { return Progress(Shown()) != before; }, 10000);
    }
    // The problem on the page answered right, cell by cell.
    bool Solve()
    {
        return DrillFrames::Solve([this] { return Shown(); }, [this](const QStringList& keys) { return Keys(keys); });
    }
    QByteArray ScoreBytes() const
    {
        QFile f(ScoreFile(TheSchool->DataFolder).Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        if (HeadlessChromium::Program().isEmpty())
            QFAIL("chromium is not installed (./test installs it)");
    }
    void init() { SetUp(); }
    void cleanup()
    {
        Browser.reset();
        TearDown();
    }

    // Signed in from the name list, level 1 solved by keyboard: the end screen's texts and the
    // record appended byte for byte.
    void tenProblemsByKeyboard()
    {
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY2(SignIn(QStringLiteral("山田太郎")), qPrintable(Failure()));
        QVERIFY(Text("menu-pupil").contains(QStringLiteral("山田太郎")));
        QVERIFY2(StartLevel(1), qPrintable(Failure()));
        QVERIFY(Shown().value("hintShown").toBool());
        const QByteArray before = ScoreBytes();

        for (int problem = 1; problem <= 10; ++problem) {
            if (problem == 10) {
                Clock.AdvanceMs(52 * 1000);
                QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('drill-seconds').textContent.trim() === '52'")));
            }
            QVERIFY2(Solve(), qPrintable(QStringLiteral("problem %1\n").arg(problem) + Failure()));
        }
        QVERIFY2(Browser->WaitFor(QStringLiteral("!document.getElementById('end').hidden && !document.getElementById('end-menu').hidden")), qPrintable(Failure()));
        QVERIFY2(Text("end-time").contains(QStringLiteral("52")), qPrintable(Text("end-time")));
        QVERIFY(Text("end-pupil").contains(QStringLiteral("山田太郎")));
        QVERIFY(!Text("end-points").isEmpty());
        QVERIFY(!Text("end-level").isEmpty());
        QCOMPARE(Text("end-menu"), QStringLiteral("メニューへ"));
        QVERIFY(Visible("end-retry"));
        QCOMPARE(Text("end-retry"), QStringLiteral("もう一度"));

        const QByteArray after = ScoreBytes();
        QCOMPARE(after.size(), before.size() + ScoreRecordCodec::Size);
        const QByteArray expected = ScoreRecordCodec::Encode(ScoreFile::AttemptRecord(Clock.Now(), 1, 1, 52, TheSchool->SchoolCode));
        QCOMPARE(after.right(ScoreRecordCodec::Size).toHex(), expected.toHex());

        Browser->Click(Browser->CentreOf(QStringLiteral("#end-menu")));
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('menu').hidden")));
        QVERIFY(Browser->Console.filter(QStringLiteral("exception")).isEmpty());
    }

    // A wrong answer shows the right value beside it and the prompt; "+" twice brings the next problem.
    void aWrongAnswerIsConfirmed()
    {
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY(SignIn(QStringLiteral("佐藤花子")));
        QVERIFY(StartLevel(2));
        const QMap<int, int> answers = AnswersOf(Shown());
        const QString remaining = Shown().value("remaining").toString();
        while (CursorOf(Shown()) != 11) {
            const int cell = CursorOf(Shown());
            QVERIFY(Keys(Typed(cell == 9 ? answers[cell] + 1 : answers[cell])));
        }
        QVERIFY(Keys(Typed(answers[11])));
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('drill-prompt').hidden")));
        QCOMPARE(Text("drill-prompt"), QStringLiteral("＋を２回押しなさい"));
        const QJsonObject cell9 = Shown().value("cells").toArray()[8].toObject();
        QVERIFY(cell9.value("twinShown").toBool());
        QCOMPARE(cell9.value("twin").toString(), QString::number(answers[9]));
        QCOMPARE(Shown().value("remaining").toString(), remaining);

        Browser->Key(QStringLiteral("+"));
        Browser->Key(QStringLiteral("+"));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('drill-prompt').hidden")));
        // The problem is not counted as done.
        QCOMPARE(Shown().value("remaining").toString(), remaining);
    }

    // With a short limit the clock runs out on the page: "時間切れ", and the attempt is recorded
    // with no time.
    void theTimeRunsOut()
    {
        TheSchool->Criteria[2].LowestTime = 10;
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY(SignIn(QStringLiteral("佐藤花子")));
        QVERIFY(StartLevel(2));
        const QByteArray before = ScoreBytes();
        Clock.AdvanceMs(50 * 1000);
        QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('drill-overlay').textContent === '時間切れ' && !document.getElementById('drill-overlay').hidden")));
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('end').hidden")));
        const QByteArray after = ScoreBytes();
        QCOMPARE(after.size(), before.size() + ScoreRecordCodec::Size);
        QCOMPARE(ScoreRecordCodec::Seconds(after.constData() + before.size()), Limits::NoTime);
    }

    // The connection drops mid-attempt: the page says it is reconnecting, comes back by itself to
    // the same problem, and the attempt finishes and is recorded once.
    void aDropMidAttempt()
    {
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY(SignIn(QStringLiteral("山田太郎")));
        QVERIFY(StartLevel(3));
        for (int problem = 1; problem <= 3; ++problem)
            QVERIFY(Solve());
        const QJsonObject left = Shown();
        Browser->Evaluate(QStringLiteral("window.sawReconnecting = false;"
                                         " new MutationObserver(() => { if (!document.getElementById('connection').hidden) window.sawReconnecting = true; })"
                                         ".observe(document.getElementById('connection'), { attributes: true }); true"));
        const QList<QWebSocket*> sockets = Server->findChildren<QWebSocket*>();
        QVERIFY(!sockets.isEmpty());
        for (QWebSocket* socket : sockets)
            socket->abort();
        QVERIFY(Browser->WaitFor(QStringLiteral("window.sawReconnecting")));
        QCOMPARE(Text("connection"), QStringLiteral("接続しなおしています…"));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('connection').hidden"), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(Server->ConnectionCount(), 1, 5000);
        QCOMPARE(Shown().value("remaining").toString(), left.value("remaining").toString());
        QCOMPARE(CursorOf(Shown()), CursorOf(left));

        const QByteArray before = ScoreBytes();
        for (int problem = 4; problem <= 10; ++problem)
            QVERIFY(Solve());
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('end').hidden")));
        QCOMPARE(ScoreBytes().size(), before.size() + ScoreRecordCodec::Size);
    }

    // On a touch device the on-screen pad shows, its keys are big enough for a finger, and a
    // problem is solved by taps alone, a slip mended with 消す.
    void theOnScreenPad()
    {
        StartServer();
        QVERIFY2(OpenPage(true), qPrintable(Failure()));
        QVERIFY(SignIn(QStringLiteral("佐藤花子")));
        QVERIFY(StartLevel(2));
        QVERIFY(Visible("drill-pad"));
        const QJsonArray sizes = Browser->Evaluate(QStringLiteral("[...document.querySelectorAll('#drill-pad button')].map((b) => Math.min(b.offsetWidth, b.offsetHeight))")).toArray();
        QCOMPARE(sizes.size(), 20);
        for (const QJsonValue& size : sizes)
            QVERIFY2(size.toDouble() >= 44, qPrintable(QString::number(size.toDouble())));
        // The pad does not cover the problem.
        const double padTop = Browser->Evaluate(QStringLiteral("document.getElementById('drill-pad').getBoundingClientRect().top")).toDouble();
        const double cellsBottom = Browser->Evaluate(QStringLiteral("Math.max(...[...document.querySelectorAll('.cell')].map((c) => c.getBoundingClientRect().bottom))")).toDouble();
        QVERIFY2(cellsBottom <= padTop, qPrintable(QStringLiteral("%1 > %2").arg(cellsBottom).arg(padTop)));
        QCOMPARE(Text("drill-pad").contains(QStringLiteral("次へ")), true);

        const QString remaining = Shown().value("remaining").toString();
        const int cell = CursorOf(Shown());
        Key(QStringLiteral("9"));
        QVERIFY(QTest::qWaitFor([&] { return Shown().value("cells").toArray()[cell - 1].toObject().value("text").toString() == QLatin1String("9"); }, 10000));
        Key(QStringLiteral("Backspace"));
        QVERIFY(QTest::qWaitFor([&] { return Shown().value("cells").toArray()[cell - 1].toObject().value("text").toString().isEmpty(); }, 10000));
        QVERIFY(Solve());
        QVERIFY(QTest::qWaitFor([&] { return Shown().value("remaining").toString() != remaining; }, 10000));
    }

    // A frame from the server between the press and the release of a click, here the same lists
    // again for an unchanged grade choice, does not swallow the click.
    void aClickAcrossAFrame_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("done");
        QTest::newRow("an order of the lists") << QStringLiteral("#menu-orders label:nth-of-type(2) input")
                                               << QStringLiteral("document.querySelectorAll('#menu-orders input')[1].checked");
        QTest::newRow("a level's start button") << QStringLiteral("button.level-start[data-level=\"1\"]")
                                                << QStringLiteral("!document.getElementById('drill').hidden");
    }
    void aClickAcrossAFrame()
    {
        QFETCH(QString, selector);
        QFETCH(QString, done);
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY2(SignIn(QStringLiteral("佐藤花子")), qPrintable(Failure()));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.querySelectorAll('#menu-columns .level-start').length > 0")));
        // The grade chosen again: the lists as they will stay.
        const auto sameGradeAgain = [this] {
            const int received = Browser->MessagesReceived();
            Browser->Evaluate(QStringLiteral("document.getElementById('menu-grade').dispatchEvent(new Event('change'))"));
            return Browser->WaitForMessageAfter(received);
        };
        QVERIFY(sameGradeAgain());
        const QPointF at = Browser->CentreOf(selector);
        Browser->PressMouse(at);
        QVERIFY2(sameGradeAgain(), qPrintable(Failure()));
        Browser->ReleaseMouse(at);
        QVERIFY2(Browser->WaitFor(done), qPrintable(Failure()));
    }

    // The menu's list options and the time graph: the lists follow the choices, and the graph is
    // a picture the browser can draw, with its tables as text.
    void theMenusListsAndGraph()
    {
        StartServer();
        QVERIFY2(OpenPage(), qPrintable(Failure()));
        QVERIFY2(SignIn(QStringLiteral("佐藤花子")), qPrintable(Failure()));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.querySelectorAll('#menu-columns .level').length > 0")));
        // Every order the menu offers gives its lists.
        const int orders = Browser->Evaluate(QStringLiteral("document.querySelectorAll('#menu-orders input').length")).toInt();
        QVERIFY(orders > 0);
        for (int i = 0; i < orders; ++i) {
            const QString chosen = QStringLiteral("document.querySelectorAll('#menu-orders input')[%1].checked").arg(i);
            // The browser checks the option at once; the server's lists come after.
            const bool already = Browser->Evaluate(chosen).toBool();
            const int received = Browser->MessagesReceived();
            Browser->Click(Browser->CentreOf(QStringLiteral("#menu-orders label:nth-of-type(%1) input").arg(i + 1)));
            QVERIFY2(Browser->WaitFor(chosen), qPrintable(Failure()));
            if (!already)
                QVERIFY2(Browser->WaitForMessageAfter(received), qPrintable(Failure()));
            QVERIFY(Browser->Evaluate(chosen).toBool());
            QVERIFY(Browser->WaitFor(QStringLiteral("document.querySelectorAll('.level-list').length > 0")));
        }
        Browser->Click(Browser->CentreOf(QStringLiteral("#menu-display input[value=\"2\"]")));
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('menu-graph').hidden")));
        Browser->Click(Browser->CentreOf(QStringLiteral("#menu-graph")));
        QVERIFY(Browser->WaitFor(QStringLiteral("!document.getElementById('graph').hidden")));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('graph-picture').complete && document.getElementById('graph-picture').naturalWidth > 0")));
        QVERIFY(Browser->Evaluate(QStringLiteral("document.getElementById('graph-picture').getAttribute('src').startsWith('data:image/svg+xml')")).toBool());
        QCOMPARE(Browser->Evaluate(QStringLiteral("document.querySelectorAll('#graph-tables pre').length")).toInt(), 3);
        // A level taken off the graph takes its table with it.
        Browser->Click(Browser->CentreOf(QStringLiteral("#graph-levels li[data-index=\"1\"]")));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.querySelectorAll('#graph-tables pre').length === 2")));
        Browser->Click(Browser->CentreOf(QStringLiteral("#graph-close")));
        QVERIFY(Browser->WaitFor(QStringLiteral("document.getElementById('graph').hidden")));
    }
};

QTEST_MAIN(TestBrowserPupil)
#include "tst_BrowserPupil.moc"
