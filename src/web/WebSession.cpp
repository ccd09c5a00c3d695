/*
 * Runs one browser tab's pupil through the name screen, the level menu, the drill and the attempt
 * end screen, with Current naming the screen shown and guarding which presenter a message may
 * reach. Page messages come in through Take, which acts only when the message fits the screen
 * shown now. Every change goes through FrameLater, which gathers the changes of one event-loop
 * turn into a single JSON frame built by Frame. A screen change asked for from inside a
 * presenter's or the drill's own call is posted with a zero-delay timer, so that call returns
 * before the session replaces the presenter. An attempt ends through EndAttempt, RecordAttempt and
 * the one-second RecordingWait before ShowAttemptEnd, and its sound cues leave separately as
 * "sound" messages.
 */
#include "web/WebSession.h"
#include "attempt_end/AttemptRecorder.h"
#include "base/Clock.h"
#include "base/FatalError.h"
#include "drill/Attempt.h"
#include "menu/ListPeriod.h"
#include "menu/MenuDisplay.h"
#include "menu/MenuView.h"
#include "roster/RosterFile.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/StateViews.h"
#include "web/DrillFrame.h"
#include "web/EndFrame.h"
#include "web/GraphPicture.h"
#include "web/WebSounds.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

// Sent as a notice by MayChooseChosenPupil whenever the row chosen on the name screen is the
// teacher's.
const QString WebSession::TeacherRefusal = QStringLiteral("先生の画面は、パソコンのゾメ２で開いてください。");

// CuePlayer hands each wave path to SendSound, so a cue played by the drill or the end screen
// becomes a message to this page instead of a sound on the server.
WebSession::WebSession(School& school, Environment& env, const WebSounds& sounds, QString token, QObject* parent)
    : QObject(parent), TheSchool(school), Env(env), Key(std::move(token)), Sounds(sounds),
      CuePlayer([this](const QString& wavePath) { SendSound(wavePath); }), SessionEnv(env)
{
    // The tab's cues draw from the server-wide sound table, school folder and random source, but
    // play only through this tab's CuePlayer.
    Cues.Table = sounds.Table();
    Cues.Folder = school.SoundFolder;
    Cues.Player = &CuePlayer;
    Cues.Random = env.Random;
    // SessionEnv starts as a copy of the shared env, and only its cues and player are switched to
    // this tab. The recorder and the end presenter receive SessionEnv, while the name screen, the
    // menu and the drill setting read Env.
    SessionEnv.Cues = &Cues;
    SessionEnv.Player = &CuePlayer;
    // Drives the drill's Tick. The drill itself starts and stops this timer through StartClock and
    // StopClock.
    OneSecond.setInterval(1000);
    connect(&OneSecond, &QTimer::timeout, this, [this] {
        if (Drill)
            Drill->Tick();
    });
    // Drives MinuteTick every ten seconds. It is started with each drill in StartDrill and stopped
    // only by CloseDrill.
    TenSeconds.setInterval(10000);
    connect(&TenSeconds, &QTimer::timeout, this, [this] {
        if (Drill)
            Drill->MinuteTick();
    });
    // Single shot, so each recorded attempt leads to exactly one ShowAttemptEnd after the overlay
    // has been shown.
    RecordingWait.setSingleShot(true);
    connect(&RecordingWait, &QTimer::timeout, this, &WebSession::ShowAttemptEnd);
    // A new session always opens on the name screen.
    ShowNames();
}

WebSession::~WebSession()
{
    // An attempt that has not ended is not recorded: its drill goes with the session.
    CloseDrill();
}

void WebSession::CloseDrill()
{
    // The timers stop before the drill is freed, so no pending tick reaches a deleted model. The
    // overlay is cleared so that the next drill starts without one.
    OneSecond.stop();
    TenSeconds.stop();
    RecordingWait.stop();
    Overlay.clear();
    Drill.reset();
    // End is released rather than reset: it becomes null at once, so Take and Frame stop using it,
    // while Qt's deferred deletion frees it only after its current call has returned.
    if (End) {
        End->Abandon();
        // It may be inside its own activation.
        End.release()->deleteLater();
    }
}

void WebSession::ShowNames()
{
    // Leaves any drill or end screen and drops the menu. A fresh name presenter is built, and it
    // reads its inputs from the school, session and env each time it refreshes.
    CloseDrill();
    Menu.reset();
    Current = Screen::Names;
    Names = std::make_unique<NameScreenPresenter>([this] { return StateViews::NameScreenInputs(TheSchool, TheSession, Env); });
    connect(Names.get(), &NameScreenPresenter::Changed, this, &WebSession::FrameLater);
    // Both ordinary messages and fatal errors of the name screen reach the page as notices, and
    // the tab stays on this screen.
    connect(Names.get(), &NameScreenPresenter::MessageRaised, this, &WebSession::SendNotice);
    connect(Names.get(), &NameScreenPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
    // Logs the sign-in as, for example, "sign-in: pupil 12 (Name)".
    connect(Names.get(), &NameScreenPresenter::PupilSignedIn, this, [this] {
        emit Log(QStringLiteral("sign-in: pupil %1 (%2)").arg(TheSession.CurrentPupil).arg(TheSession.CurrentPupilName.trimmed()));
        // Not from within the presenter's own call.
        QTimer::singleShot(0, this, &WebSession::ShowMenu);
    });
    Names->Open();
    Names->Refresh();
}

void WebSession::ShowMenu()
{
    // Names is not reset here, so it outlives the menu. Take reaches it only while Current is
    // Names.
    CloseDrill();
    Current = Screen::Menu;
    Menu = std::make_unique<LevelMenuPresenter>([this] { return StateViews::MenuInputs(TheSchool, TheSession, Env); });
    connect(Menu.get(), &LevelMenuPresenter::Changed, this, &WebSession::FrameLater);
    // The graph's own changes also produce frames, and its fatal errors become notices just like
    // the menu's.
    connect(&Menu->Graph(), &GraphPresenter::Changed, this, &WebSession::FrameLater);
    connect(&Menu->Graph(), &GraphPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
    // The graph is laid out at GraphSize, the same size GraphFrame draws its picture at.
    Menu->Graph().ResizeScreen(GraphSize);
    connect(Menu.get(), &LevelMenuPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
    // The chosen level goes into the session before StartDrill is posted. The post is needed
    // because StartDrill resets Menu, the presenter emitting this signal.
    connect(Menu.get(), &LevelMenuPresenter::LevelChosen, this, [this](int level) {
        TheSession.CurrentLevel = qint16(level);
        QTimer::singleShot(0, this, &WebSession::StartDrill);
    });
    connect(Menu.get(), &LevelMenuPresenter::BackChosen, this, [this] { QTimer::singleShot(0, this, &WebSession::ShowNames); });
    Menu->Refresh();
    FrameLater();
}

void WebSession::StartDrill()
{
    // Also reached from the end screen's retry, and CloseDrill then removes that presenter.
    // Attempt::Start prepares the session before the new model is built on it.
    CloseDrill();
    Menu.reset();
    Current = Screen::Drill;
    Attempt::Start(TheSession);
    Drill = std::make_unique<DrillModel>(TheSession);
    DrillModel& d = *Drill;
    // These callbacks are the drill's only way back into the session: ending, its one-second clock
    // and frame requests.
    d.EndAttempt = [this] { EndAttempt(); };
    d.StartClock = [this] { OneSecond.start(); };
    d.StopClock = [this] { OneSecond.stop(); };
    d.Changed = [this] { FrameLater(); };
    // The ten-second timer runs even when Activate below fails, until CloseDrill stops it.
    TenSeconds.start();
    // The server's random source goes on from attempt to attempt and from tab to tab: it is not
    // seeded again from the clock, which would give two tabs starting together the same problems.
    if (d.Activate()) {
        // Only an activated drill receives its setting, the shared clock and random source and
        // this tab's cues, and then begins. A frame goes out either way.
        d.In = StateViews::DrillSetting(TheSchool, TheSession);
        d.TheClock = Env.TheClock;
        d.Random = Env.Random;
        d.Cues = &Cues;
        d.Begin();
    }
    FrameLater();
}

void WebSession::TakeKey(const QString& key)
{
    // Keys arriving after the drill has closed are dropped.
    if (!Drill)
        return;
    // Arrow keys move the cursor or clear cells, and Backspace erases. Any other key is typed only
    // if it is one UTF-16 unit or a surrogate pair: "５" and "+" are typed, while names such as
    // "Enter" or "Shift" are ignored.
    if (key == QLatin1String("ArrowLeft"))
        Drill->Move(Direction::Left);
    else if (key == QLatin1String("ArrowRight"))
        Drill->Move(Direction::Right);
    else if (key == QLatin1String("ArrowUp"))
        Drill->ClearAll();
    else if (key == QLatin1String("ArrowDown"))
        Drill->ClearCell();
    else if (key == QLatin1String("Backspace"))
        Drill->Erase();
    else if (key.size() == 1 || (key.size() == 2 && key[0].isHighSurrogate()))
        Drill->TypeText(key); // a space, "+" and the characters of the cells, full-width ones too
}

void WebSession::EndAttempt()
{
    // When BeginEnding refuses, the method returns before the overlay is set or any outcome is
    // decided.
    if (!Attempt::BeginEnding(TheSession))
        return;
    // The overlay shows over the drill in the next frame, whatever the outcome below turns out to
    // be.
    Overlay = TheSession.TimedOut ? QStringLiteral("時間切れ") : QStringLiteral("成績記録中");
    FrameLater();
    // Decide chooses between going back to the menu, doing nothing more and recording. With
    // Nothing, the drill stays up under the overlay.
    const Attempt::Ending ending = Attempt::Decide(TheSession, TheSchool.Catalogue, TheSession.CurrentLevel);
    switch (ending.What) {
    case Attempt::Outcome::BackToMenu:
        // Not from within the drill's own call.
        QTimer::singleShot(0, this, &WebSession::ShowMenu);
        return;
    case Attempt::Outcome::Nothing:
        return;
    case Attempt::Outcome::Record:
        break;
    }
    // The drill's clock stops only for an attempt that is recorded. The seconds Decide settled are
    // kept in the session for RecordAttempt.
    OneSecond.stop();
    TheSession.RecordedSeconds = ending.RecordedSeconds;
    // The overlay reaches the page before the score file is waited for.
    QTimer::singleShot(0, this, &WebSession::RecordAttempt);
}

void WebSession::RecordAttempt()
{
    // The record is stamped with the shared clock's time, the pupil, the level, the seconds
    // decided at the end and the school code.
    const ScoreRecord record = ScoreFile::AttemptRecord(Env.TheClock->Now(), TheSession.CurrentPupil, TheSession.CurrentLevel,
                                                        TheSession.RecordedSeconds, TheSchool.SchoolCode);
    try {
        // A FatalError from the recorder loses this attempt: it is logged, the page gets the
        // message and the tab goes straight to the menu. Posting is not needed here because this
        // runs from its own timer.
        TheSession.LastAttempt = AttemptRecorder::Record(StateViews::RecorderInputs(TheSchool, SessionEnv), record);
    } catch (const FatalError& e) {
        emit Log(QStringLiteral("attempt lost: pupil %1, level %2: %3").arg(record.Pupil).arg(record.Level).arg(e.Message));
        SendNotice(e.Message);
        ShowMenu();
        return;
    }
    const AttemptResult& result = TheSession.LastAttempt;
    // The log word follows the place the result reports. For example, "attempt recorded: pupil 3,
    // level 2, 41 seconds", or "no seconds" for a timed-out attempt, with any note appended in
    // brackets.
    const QString where = result.StoredIn == AttemptResult::Place::ScoreFile ? QStringLiteral("recorded")
                        : result.StoredIn == AttemptResult::Place::ThisPc   ? QStringLiteral("queued on this machine")
                                                                            : QStringLiteral("not recorded");
    emit Log(QStringLiteral("attempt %1: pupil %2, level %3, %4 seconds%5")
                 .arg(where)
                 .arg(record.Pupil)
                 .arg(record.Level)
                 .arg(TheSession.TimedOut ? QStringLiteral("no") : QString::number(record.Seconds))
                 .arg(result.Note.isEmpty() ? QString() : QStringLiteral(" (") + result.Note.simplified() + QLatin1Char(')')));
    // The overlay stays a second, as on a PC.
    RecordingWait.start(1000);
}

void WebSession::ShowAttemptEnd()
{
    // Removes the drill and any earlier end screen before the new end presenter is built on
    // SessionEnv, so its cues play on this page.
    CloseDrill();
    Current = Screen::AttemptEnd;
    End = std::make_unique<AttemptEndPresenter>([this] { return StateViews::AttemptEndInputs(TheSchool, TheSession, SessionEnv); });
    AttemptEndPresenter* end = End.get();
    connect(end, &AttemptEndPresenter::Changed, this, &WebSession::FrameLater);
    // ShowNow sends a frame at once, bypassing FrameLater's wait for the end of the turn.
    connect(end, &AttemptEndPresenter::ShowNow, this, [this] { emit Send(Frame()); });
    // The pause timer takes the presenter as its context, so Qt drops the timer if the presenter
    // is deleted first.
    connect(end, &AttemptEndPresenter::PauseStarted, end, [end](int ms) { QTimer::singleShot(ms, end, &AttemptEndPresenter::EndPause); });
    connect(end, &AttemptEndPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
    // Both choices are posted, because ShowMenu and StartDrill call CloseDrill, which removes the
    // presenter that is emitting the signal.
    connect(end, &AttemptEndPresenter::MenuChosen, this, [this] { QTimer::singleShot(0, this, &WebSession::ShowMenu); });
    connect(end, &AttemptEndPresenter::RetryChosen, this, [this] { QTimer::singleShot(0, this, &WebSession::StartDrill); });
    end->Activate();
    FrameLater();
}

void WebSession::SendSound(const QString& wavePath)
{
    // A cue whose wave file was not loaded has no address and stays silent. Otherwise the page
    // receives, for example, {"type":"sound","url":"/sound/3.wav"}.
    const QString url = Sounds.UrlOf(wavePath);
    if (url.isEmpty())
        return;
    QJsonObject o;
    o.insert(QLatin1String("type"), QLatin1String("sound"));
    o.insert(QLatin1String("url"), url);
    emit Send(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void WebSession::Take(const WebMessage& m)
{
    // Each case first checks Current, so a message meant for another screen, such as a late key
    // after the drill has ended, does nothing.
    switch (m.What) {
    // Hello changes nothing here, but the frame sent at the end still gives the tab the screen it
    // is on.
    case WebMessage::Type::Hello:
        break;
    case WebMessage::Type::Totals:
        if (Current == Screen::Names)
            Names->ChooseTotals(NameTotals(m.Number));
        break;
    case WebMessage::Type::Grade:
        // Only a grade text the roster's selector offers is passed on, on the name screen or the
        // menu.
        if (!RosterFile::SelectorTexts().contains(m.Text))
            break;
        if (Current == Screen::Names)
            Names->ChooseGrade(m.Text);
        else if (Current == Screen::Menu)
            Menu->ChooseGrade(m.Text);
        break;
    case WebMessage::Type::Row:
        // The index must fall inside the rows shown. With "double" set, the tapped row is
        // confirmed in the same message, as a double-click does, unless it is the teacher's row.
        if (Current != Screen::Names || m.Number >= Names->Shown().Rows.size())
            break;
        Names->ClickRow(m.Number);
        if (m.Double && MayChooseChosenPupil())
            Names->Confirm();
        break;
    case WebMessage::Type::SignIn:
        if (Current == Screen::Names && MayChooseChosenPupil())
            Names->Confirm();
        break;
    case WebMessage::Type::View:
        if (Current == Screen::Menu)
            Menu->ChooseView(MenuView(m.Number));
        break;
    case WebMessage::Type::Display:
        if (Current == Screen::Menu)
            Menu->ChooseDisplay(MenuDisplay(m.Number));
        break;
    case WebMessage::Type::Period:
        if (Current == Screen::Menu)
            Menu->ChoosePeriod(ListPeriod(m.Number));
        break;
    case WebMessage::Type::Start:
        // The level may not exceed the number of levels the menu has.
        if (Current == Screen::Menu && m.Number <= Menu->LevelCount())
            Menu->StartLevel(m.Number);
        break;
    case WebMessage::Type::Back:
        if (Current == Screen::Menu)
            Menu->GoBack();
        break;
    case WebMessage::Type::Graph:
        if (Current != Screen::Menu)
            break;
        // Opening needs the graph button to be shown. A value of 0 closes the graph, and any other
        // value is ignored.
        if (m.Number == 1 && Menu->Shown().GraphButtonShown)
            Menu->OpenGraph();
        else if (m.Number == 0)
            Menu->Graph().Close();
        break;
    case WebMessage::Type::GraphLevel:
        // The row must lie within the graph's level list. For example, with rows {1,3} chosen, a
        // tap on 3 leaves {1} and a tap on 2 gives {1,3,2}. The chosen levels are then redrawn on
        // screen.
        if (Current == Screen::Menu && Menu->Graph().IsOpen() && m.Number < Menu->Graph().LevelRows().size()) {
            // The list takes several levels: a tap adds a level or takes it away.
            std::vector<int> rows = Menu->Graph().ChosenLevelRows();
            const auto at = std::find(rows.begin(), rows.end(), m.Number);
            if (at == rows.end())
                rows.push_back(m.Number);
            else
                rows.erase(at);
            Menu->Graph().ChooseLevelRows(rows);
            Menu->Graph().ShowChosenLevels(TimeGraph::Surface::Screen);
        }
        break;
    case WebMessage::Type::Key:
        if (Current == Screen::Drill)
            TakeKey(m.Text);
        break;
    case WebMessage::Type::Menu:
        // Menu and retry both require their button to be shown and the end screen's MenuEnabled
        // flag to be set.
        if (Current == Screen::AttemptEnd && End && End->Shown().MenuShown && End->Shown().MenuEnabled)
            End->ChooseMenu();
        break;
    case WebMessage::Type::Retry:
        if (Current == Screen::AttemptEnd && End && End->Shown().RetryShown && End->Shown().MenuEnabled)
            End->ChooseRetry();
        break;
    }
    // A frame is asked for after every message, even an ignored one, so the page always re-renders
    // the server's state.
    FrameLater();
}

bool WebSession::MayChooseChosenPupil()
{
    // Only a pupil number from 1 up to the roster's size is checked against the teacher. For
    // example, 0 or a number past the roster's end is allowed through.
    const int pupil = Names->ChosenPupil();
    if (pupil > 0 && std::size_t(pupil) < TheSchool.Roster.PupilName.size()
        && RosterFile::IsTeacher(TheSchool.Roster.PupilName[std::size_t(pupil)])) {
        SendNotice(TeacherRefusal);
        return false;
    }
    return true;
}

QJsonObject WebSession::NamesFrame() const
{
    // Copies the name screen's state into the keys the page renders from.
    const NameScreenPresenter::Screen& s = Names->Shown();
    QJsonObject o;
    o.insert(QLatin1String("screen"), QLatin1String("names"));
    o.insert(QLatin1String("title"), s.Title);
    o.insert(QLatin1String("chosenName"), s.ChosenName);
    o.insert(QLatin1String("rows"), QJsonArray::fromStringList(s.Rows));
    o.insert(QLatin1String("currentRow"), s.CurrentRow);
    o.insert(QLatin1String("totals"), int(s.Totals));
    o.insert(QLatin1String("gradeChoices"), QJsonArray::fromStringList(s.GradeChoices));
    o.insert(QLatin1String("gradeText"), s.GradeText);
    o.insert(QLatin1String("okShown"), s.OkButtonShown);
    o.insert(QLatin1String("waitShown"), s.WaitPanelShown);
    return o;
}

QJsonObject WebSession::MenuFrame() const
{
    const LevelMenuPresenter::Screen& s = Menu->Shown();
    QJsonObject o;
    o.insert(QLatin1String("screen"), QLatin1String("menu"));
    o.insert(QLatin1String("title"), s.Title);
    o.insert(QLatin1String("pupil"), s.PupilHeading);
    o.insert(QLatin1String("school"), s.SchoolHeading);
    o.insert(QLatin1String("minutes"), s.MinutesSinceSignIn);
    o.insert(QLatin1String("todayTotal"), s.TodayTotal);
    o.insert(QLatin1String("viewHeading"), s.ViewHeading);
    // -1 stands for "no display checked".
    o.insert(QLatin1String("display"), s.DisplayChecked ? int(*s.DisplayChecked) : -1);
    QJsonArray orders;
    for (const LevelMenuPresenter::OrderOption& order : s.Orders)
        orders.append(QJsonObject{{"text", order.Text}, {"view", int(order.View)}, {"checked", order.Checked}});
    o.insert(QLatin1String("orders"), orders);
    o.insert(QLatin1String("ordersEnabled"), s.OrderPanelEnabled);
    // The grade and period choices come from the presenter's static lists, not from the state
    // shown.
    o.insert(QLatin1String("gradeChoices"), QJsonArray::fromStringList(LevelMenuPresenter::GradeChoices()));
    o.insert(QLatin1String("gradeText"), s.GradeFilter);
    QJsonArray periods;
    for (const LevelMenuPresenter::PeriodChoice& p : LevelMenuPresenter::PeriodChoices())
        periods.append(QJsonObject{{"text", p.Text}, {"period", int(p.Period)}});
    o.insert(QLatin1String("periods"), periods);
    o.insert(QLatin1String("period"), int(Menu->Period()));
    o.insert(QLatin1String("periodShown"), s.PeriodSelectorShown);
    o.insert(QLatin1String("backEnabled"), s.BackEnabled);
    // One wait flag covers both the screen's wait panel and the list's wait panel.
    o.insert(QLatin1String("waitShown"), s.WaitPanelShown || s.ListWaitPanelShown);
    QJsonArray columns;
    // Columns are indexed by level, from 1 to LevelCount, so index 0 of s.Columns is never sent.
    for (int level = 1; level <= Menu->LevelCount(); ++level) {
        const LevelMenuPresenter::Column& c = s.Columns[std::size_t(level)];
        columns.append(QJsonObject{
            {"level", level},
            {"number", c.Number},
            {"name", c.Name},
            {"start", c.StartCaption},
            {"startEnabled", c.StartEnabled},
            {"barred", c.Barred},
            {"mark", c.MarkText},
            {"todayHeader", c.TodayHeader},
            {"allTimeHeader", c.AllTimeHeader},
            {"todayTotals", c.TodayTotals},
            {"allTimeTotals", c.AllTimeTotals},
            {"judgeWindow", c.JudgeWindow},
            {"targets", c.Targets},
            {"resultsShown", c.ResultsShown},
            {"listShown", c.ListShown},
            {"rows", QJsonArray::fromStringList(c.Rows)},
            {"rowInView", c.RowInView},
        });
    }
    o.insert(QLatin1String("columns"), columns);
    o.insert(QLatin1String("graphButton"), s.GraphButtonShown);
    o.insert(QLatin1String("graph"), GraphFrame());
    return o;
}

QJsonObject WebSession::GraphFrame() const
{
    const GraphPresenter& g = Menu->Graph();
    QJsonObject o;
    // A closed graph sends only {"open":false}.
    o.insert(QLatin1String("open"), g.IsOpen());
    if (!g.IsOpen())
        return o;
    // The picture is drawn again only when the bands' version changes, or when none has been drawn
    // yet. The fields are mutable because Frame is const.
    if (PictureVersion != g.BandsVersion() || Picture.isEmpty()) {
        PictureVersion = g.BandsVersion();
        Picture = GraphPicture::DataUrl(g.Bands(), GraphSize);
    }
    o.insert(QLatin1String("picture"), Picture);
    // What the picture shows, as text a screen reader reads.
    QJsonArray tables;
    for (const GraphBand& band : g.Bands())
        tables.append(QJsonArray::fromStringList(band.TableLines));
    o.insert(QLatin1String("tables"), tables);
    o.insert(QLatin1String("levels"), QJsonArray::fromStringList(g.LevelRows()));
    QJsonArray chosen;
    // The chosen rows let the page mark the level list with what the last GraphLevel taps
    // produced.
    for (int row : g.ChosenLevelRows())
        chosen.append(row);
    o.insert(QLatin1String("chosen"), chosen);
    return o;
}

QByteArray WebSession::Frame() const
{
    QJsonObject o;
    // On the drill or end screen without its object, the frame carries only its type and the
    // session token.
    switch (Current) {
    case Screen::Names:
        o = NamesFrame();
        break;
    case Screen::Menu:
        o = MenuFrame();
        break;
    case Screen::Drill:
        if (Drill)
            o = DrillFrame::Of(*Drill, Overlay);
        break;
    case Screen::AttemptEnd:
        if (End)
            o = EndFrame::Of(End->Shown());
        break;
    }
    o.insert(QLatin1String("type"), QLatin1String("frame"));
    // Every frame carries the tab's token, the value a Hello sends back when the tab returns.
    o.insert(QLatin1String("session"), Key);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void WebSession::FrameLater()
{
    // The first request of a turn posts one send, and later requests in the same turn return here.
    // The frame is built only when the post runs, so it shows every change made in that turn.
    if (FramePending)
        return;
    FramePending = true;
    QTimer::singleShot(0, this, [this] {
        FramePending = false;
        emit Send(Frame());
    });
}

void WebSession::SendNotice(const QString& text)
{
    // Notices such as TeacherRefusal or a fatal error's message go out at once, outside the frame
    // coalescing.
    QJsonObject o;
    o.insert(QLatin1String("type"), QLatin1String("notice"));
    o.insert(QLatin1String("text"), text);
    emit Send(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
