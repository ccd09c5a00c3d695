/*
 * Runs the pupil program's screens one after another: the splash screen, then the configuration
 * and the name screen, the level menu, the drill, the attempt end screen, and the teacher screens
 * reached from the menu. Each screen is created new, wired by signals to the next step and shown,
 * and the screen it replaces is closed after that. All of them share the School, Session and
 * Environment passed in. For its lifetime this object puts its own sound cues and wait notice into
 * the Environment, and removes them again in the destructor. A timer flushes queued attempts now
 * and then, and each fatal error from a screen goes to Fatal, which emits Stopped and closes every
 * top-level window.
 */
#include "app/ScreenFlow.h"
#include "app/LockNotice.h"
#include "attempt_end/AttemptRecorder.h"
#include "attempt_end/ui/AttemptEndScreen.h"
#include "base/Clock.h"
#include "base/FatalError.h"
#include "base/ui/ScaledMessageBoxes.h"
#include "drill/Attempt.h"
#include "drill/ui/DrillScreen.h"
#include "menu/ui/LevelMenu.h"
#include "records/PassCriteriaFile.h"
#include "records/PendingAttempts.h"
#include "records/ScoreFile.h"
#include "roster/ui/NameScreen.h"
#include "setup/Configuration.h"
#include "setup/ShareSafety.h"
#include "setup/ui/WaitScreen.h"
#include "setup/ui/SplashScreen.h"
#include "setup/ui/VersionDialog.h"
#include "sound/SoundCues.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/Session.h"
#include "state/StateViews.h"
#include "teacher/ui/RecordBrowser.h"
#include "teacher/ui/ClassOverviewScreen.h"
#include "teacher/ui/CriteriaEditor.h"
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <initializer_list>
#include <utility>

ScreenFlow::ScreenFlow(School& school, Session& session, Environment& env, QObject* parent)
    : QObject(parent), TheSchool(school), TheSession(session), Env(env), Notice(new LockNotice), OwnCues(new SoundCues), FlushTimer(new QTimer(this)),
      MessageBoxes(new ScaledMessageBoxes(this))
{
    // Every message box of the screens at their scale, readable on a large screen.
    qApp->installEventFilter(MessageBoxes);
    // The timer is only started in OpenNameSelection, once the configuration has loaded; until
    // then no flush runs.
    FlushTimer->setInterval(FlushIntervalMs);
    connect(FlushTimer, &QTimer::timeout, this, &ScreenFlow::FlushPendingAttempts);
    Env.Cues = OwnCues;
    // The lambda holds a QPointer, so a wait reported after Notice is deleted does nothing.
    Env.WaitNotice = [notice = QPointer<LockNotice>(Notice)](int seconds) {
        if (notice)
            notice->Waited(seconds);
    };
}

ScreenFlow::~ScreenFlow()
{
    // Cues are cleared only if they are still this object's own, so cues another owner has set
    // since are left alone.
    if (Env.Cues == OwnCues)
        Env.Cues = nullptr;
    Env.WaitNotice = nullptr;
    delete Notice.data();
    delete OwnCues;
}

SoundCues& ScreenFlow::Cues()
{
    return *OwnCues;
}

void ScreenFlow::CloseScreen(QWidget* screen)
{
    if (screen)
        screen->close();
}

void ScreenFlow::Start()
{
    Splash = new SplashScreen(TheSchool, Env);
    // The name screen is opened before the splash closes. Closing the only window first would let
    // Qt quit the application on its last window closing.
    connect(Splash, &SplashScreen::HandOver, this, [this] {
        OpenNameSelection();
        CloseScreen(Splash);
    });
    Splash->Start();
}

void ScreenFlow::LoadConfiguration(School& school)
{
    const QString programFolder = Configuration::ProgramFolderPath(school.ProgramFolderOverride);
    // Only the Installation base part of the School is replaced. The rest of the School (roster,
    // session data, overrides) stays as it was.
    static_cast<Installation&>(school) = Configuration::LoadPathsAndConfiguration(programFolder, school.DevelopmentLayout);
    // Every level the menu will offer needs its row.
    LevelCatalogue offered;
    offered.Build();
    // Criteria get one row per level of a freshly built catalogue. The school's own Catalogue is
    // built only at sign-in, in BuildLevelCatalogue.
    PassCriteriaFile::LoadPassCriteria(school.DataFolder, school.Criteria, offered.LevelCount);
}

void ScreenFlow::OpenNameSelection()
{
    try {
        LoadConfiguration(TheSchool);
    } catch (const FatalError& e) {
        // A configuration that cannot be loaded stops the program before any name screen exists.
        Fatal(e.Message);
        return;
    }
    // The wave files assigned to each cue, from the sound folder.
    OwnCues->Table = SoundCues::LoadSoundTable(TheSchool.SoundFolder);
    OwnCues->Folder = TheSchool.SoundFolder;
    OwnCues->Player = Env.Player;
    OwnCues->Random = Env.Random;
    // Once a run: a PC that cannot record attempts, or whose share lets two PCs write at once,
    // is told before the first pupil works, not when an attempt is lost.
    const QString warning = TheSchool.CheckShareAtStart ? ShareSafety::StartupWarning(TheSchool.DataFolder, TheSchool.MountTablePath) : QString();
    ShowNameSelection();
    if (!warning.isEmpty())
        QTimer::singleShot(0, Names, [screen = Names, warning] {
            if (screen)
                screen->ShowShareWarning(warning);
        });
    // One flush straight after start-up, then one each FlushIntervalMs from the timer.
    QTimer::singleShot(0, this, &ScreenFlow::FlushPendingAttempts);
    FlushTimer->start();
}

void ScreenFlow::FlushPendingAttempts()
{
    const std::optional<PendingAttempts> queue = StateViews::Queue(TheSchool);
    // Skipped with no queue, while a flush is already running (a nested event loop can fire the
    // timer again), or while the drill is on screen.
    if (!queue || Flushing || (Drill && Drill->isVisible()))
        return;
    Flushing = true;
    if (!StateViews::PendingRecords(TheSchool, Env).empty())
        AttemptRecorder::FlushQueue(*queue, StateViews::Scores(TheSchool, Env));
    Flushing = false;
    ShowPendingCount();
    TellQueueProblem();
}

void ScreenFlow::ShowPendingCount()
{
    if (Names)
        Names->ShowPendingAttempts(int(StateViews::PendingRecords(TheSchool, Env).size()));
}

void ScreenFlow::TellQueueProblem()
{
    if (TheSchool.QueueProblem.isEmpty())
        return;
    // The problem is taken and the field emptied, so each problem is told once.
    const QString problem = std::exchange(TheSchool.QueueProblem, QString());
    QWidget* over = nullptr;
    // The box goes over the last visible of names, menu and end screen, in that order. If none is
    // visible it has no parent.
    for (QWidget* screen : std::initializer_list<QWidget*>{Names, Menu, EndScreen})
        if (screen && screen->isVisible())
            over = screen;
    QMessageBox::warning(over, QStringLiteral("注意"), problem);
}

void ScreenFlow::ShowNameSelection()
{
    auto* screen = new NameScreen(TheSchool, TheSession, Env);
    Names = screen;
    // Nothing is connected and the failed screen is handed straight to Fatal.
    if (!screen->OpeningFailure().isEmpty()) {
        // The score file could not be read for the list: no pupil works on tables without it.
        Fatal(screen->OpeningFailure());
        return;
    }
    connect(screen, &NameScreen::FatalErrorRaised, this, &ScreenFlow::Fatal);
    connect(screen, &NameScreen::PupilSignedIn, this, [this] {
        // Queued attempts are written before the catalogue and menu are built for the new pupil.
        FlushPendingAttempts();
        BuildLevelCatalogue();
    });
    connect(screen, &NameScreen::VersionRequested, screen, [this, screen] {
        VersionDialog dialog(TheSchool, screen);
        dialog.adjustSize();
        dialog.move(screen->frameGeometry().center() - dialog.rect().center());
        dialog.exec();
        // Back to the name screen, which runs its activation again.
        screen->activateWindow();
    });
    // Leaving closes every top-level window and ends the event loop.
    connect(screen, &NameScreen::LeaveRequested, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::quit();
    });
    screen->ShowScreen();
    ShowPendingCount();
}

void ScreenFlow::BuildLevelCatalogue()
{
    TheSchool.Catalogue.Build();
    ShowLevelMenu();
}

void ScreenFlow::ShowLevelMenu()
{
    auto* menu = new LevelMenu(TheSchool, TheSession, Env);
    Menu = menu;
    connect(menu, &LevelMenu::FatalErrorRaised, this, &ScreenFlow::Fatal);
    // The menu's own wait panel stands while the drill opens; the drill closes the menu.
    connect(menu, &LevelMenu::LevelChosen, this, [this](int level) {
        // The chosen level is stored in the session before StartDrill, which reads the session.
        TheSession.CurrentLevel = qint16(level);
        StartDrill();
    });
    connect(menu, &LevelMenu::BackChosen, this, [this, menu] {
        // The new screen is shown before the old one closes, here and in the other Back handlers,
        // so a window is always open.
        ShowNameSelection();
        CloseScreen(menu);
    });
    connect(menu, &LevelMenu::RecordBrowserChosen, this, [this, menu] {
        ShowRecordBrowser();
        CloseScreen(menu);
    });
    connect(menu, &LevelMenu::CriteriaEditorChosen, this, [this, menu] {
        ShowCriteriaEditor();
        CloseScreen(menu);
    });
    connect(menu, &LevelMenu::ClassOverviewChosen, this, [this, menu](const QString& gradeFilter) {
        ShowClassOverview(gradeFilter);
        CloseScreen(menu);
    });
    menu->ShowScreen();
    // The menu replaces the name screen.
    CloseScreen(Names);
}

void ScreenFlow::ShowRecordBrowser()
{
    auto* browser = new RecordBrowser(TheSchool, Env);
    Browser = browser;
    connect(browser, &RecordBrowser::BackChosen, this, [this, browser] {
        ShowLevelMenu();
        CloseScreen(browser);
    });
    browser->ShowScreen();
}

void ScreenFlow::ShowCriteriaEditor()
{
    auto* editor = new CriteriaEditor(TheSchool, Env);
    Editor = editor;
    connect(editor, &CriteriaEditor::BackChosen, this, [this, editor] {
        ShowLevelMenu();
        CloseScreen(editor);
    });
    editor->ShowScreen();
}

void ScreenFlow::ShowClassOverview(const QString& gradeFilter)
{
    auto* overview = new ClassOverviewScreen(TheSchool, TheSession, Env, gradeFilter);
    Overview = overview;
    connect(overview, &ClassOverviewScreen::BackChosen, this, [this, overview] {
        ShowLevelMenu();
        CloseScreen(overview);
    });
    overview->ShowScreen();
}

void ScreenFlow::ShowWaitScreen()
{
    // One WaitScreen is made and reused. processEvents lets it paint before the work that follows
    // blocks the loop.
    if (!Waiting)
        Waiting = new WaitScreen;
    Waiting->ShowCentred();
    Waiting->raise();
    QCoreApplication::processEvents();
}

void ScreenFlow::CloseWaitScreen()
{
    CloseScreen(Waiting);
}

void ScreenFlow::Fatal(const QString& message)
{
    // Stopped goes out before the windows close, so its receivers still find them.
    emit Stopped(message);
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
}

void ScreenFlow::ShowMessageAndExit(const QString& message)
{
    QMessageBox::critical(nullptr, QStringLiteral("ゾメ２"), message);
    // Closing the last screen must not end the program with status 0.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // loopLevel above 0 means an event loop is running and exit(1) can end it now.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);
    else // Before exec(): end as soon as the event loop starts.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
}

void ScreenFlow::StartDrill()
{
    // The attempt is started on the session and pending events are handled before the drill screen
    // shows it.
    Attempt::Start(TheSession);
    QCoreApplication::processEvents();
    ShowDrill();
}

void ScreenFlow::ShowDrill()
{
    // A new DrillScreen is made only when there is none or the old one is hidden; a visible one is
    // shown again.
    if (!Drill || Drill->isHidden()) {
        auto* drill = new DrillScreen(TheSchool, TheSession, Env);
        Drill = drill;
        connect(drill, &DrillScreen::AttemptStarted, this, [this] {
            // The menu and wait screen close only once the attempt has started, so something stays
            // on screen while the drill opens.
            CloseScreen(Menu);
            CloseWaitScreen();
        });
        connect(drill, &DrillScreen::AttemptEnded, this, &ScreenFlow::EndAttempt);
    }
    Drill->ShowScreen();
    Drill->activateWindow();
}

void ScreenFlow::EndAttempt()
{
    QCoreApplication::processEvents();
    // Nothing more happens when Attempt::BeginEnding refuses.
    if (!Attempt::BeginEnding(TheSession))
        return;
    // A QPointer, since the processEvents calls below may delete the drill.
    QPointer<DrillScreen> drill = Drill;
    if (drill)
        drill->ShowEndOverlay(TheSession.TimedOut);
    QCoreApplication::processEvents();

    const Attempt::Ending ending = Attempt::Decide(TheSession, TheSchool.Catalogue, TheSession.CurrentLevel);
    switch (ending.What) {
    // Back to the menu records nothing: wait screen up, drill closed, menu shown.
    case Attempt::Outcome::BackToMenu:
        ShowWaitScreen();
        CloseScreen(drill);
        ShowLevelMenu();
        QCoreApplication::processEvents();
        return;
    // Nothing leaves the drill as it is.
    case Attempt::Outcome::Nothing:
        return;
    case Attempt::Outcome::Record:
        break;
    }
    if (drill)
        drill->StopClock();
    TheSession.RecordedSeconds = ending.RecordedSeconds;
    try {
        // The record takes the clock's current time, pupil, level, recorded seconds and school
        // code. A FatalError while recording goes to Fatal and no end screen follows.
        const ScoreRecord record = ScoreFile::AttemptRecord(Env.TheClock->Now(), TheSession.CurrentPupil, TheSession.CurrentLevel,
                                                            TheSession.RecordedSeconds, TheSchool.SchoolCode);
        TheSession.LastAttempt = AttemptRecorder::Record(StateViews::RecorderInputs(TheSchool, Env), record);
    } catch (const FatalError& e) {
        Fatal(e.Message);
        return;
    }
    ShowWaitScreen();
    QCoreApplication::processEvents();
    // One second, that is Env.Wait(1000), before the drill closes and the end screen opens.
    WaitSeconds(1);
}

void ScreenFlow::WaitSeconds(double seconds)
{
    // A timer-driven wait: the screen stays responsive, and the drill ignores what arrives meanwhile.
    Env.Wait(int(seconds * 1000));
    CloseScreen(Drill);
    auto* end = new AttemptEndScreen(TheSchool, TheSession, Env);
    EndScreen = end;
    connect(end, &AttemptEndScreen::FatalErrorRaised, this, &ScreenFlow::Fatal);
    // The wait screen stays up until the end screen is activated.
    connect(end, &AttemptEndScreen::Activated, this, &ScreenFlow::CloseWaitScreen);
    connect(end, &AttemptEndScreen::MenuChosen, this, [this, end] {
        ShowLevelMenu();
        CloseScreen(end);
        QCoreApplication::processEvents();
    });
    connect(end, &AttemptEndScreen::RetryChosen, this, [this, end] {
        ShowWaitScreen();
        CloseScreen(end);
        QCoreApplication::processEvents();
        // Retry goes through StartDrill again, which reuses the drill screen only if it is still
        // visible.
        StartDrill();
    });
    end->ShowScreen();
}
