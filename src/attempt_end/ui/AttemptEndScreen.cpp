/*
 * Builds the attempt end screen's labels and buttons in design coordinates and leaves every
 * decision to its AttemptEndPresenter. When the presenter signals Changed, the screen copies its
 * Shown() state onto the widgets. The first show starts ShowOutcome through a zero-delay timer,
 * and so does each return to the front after the screen lost it. The presenter's PauseStarted
 * starts a single-shot timer whose timeout calls EndPause. The presenter's outward signals are
 * passed on as this screen's own, and Enter clicks the focused button.
 */
#include "attempt_end/ui/AttemptEndScreen.h"
#include "attempt_end/AttemptOutcome.h"
#include "attempt_end/ui/AttemptEndBackground.h"
#include "attempt_end/ui/FinalLevelPicture.h"
#include "base/FatalError.h"
#include "sound/SoundCues.h"
#include "state/School.h"
#include "state/Session.h"
#include "state/Environment.h"
#include "state/StateViews.h"
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int PauseMs = 500;

// Labels draw their text in the WindowText role, so that is the only palette role changed here.
void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    widget->setPalette(pal);
}

void Bold(QWidget* widget)
{
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}
} // namespace

// The presenter's lambda builds its inputs from the current school, session and environment each
// time it is called. This works only because those reference members come before ThePresenter in
// the class, so they are bound before the presenter is built.
AttemptEndScreen::AttemptEndScreen(School& school, Session& session, Environment& env, QWidget* parent)
    : ScaledForm(parent), TheSchool(school), TheSession(session), Env(env),
      ThePresenter([this] { return StateViews::AttemptEndInputs(TheSchool, TheSession, Env); })
{
    Windowed = env.Windowed;
    // Closing deletes the screen, so any handler that lets events run must check that the screen
    // still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    connect(&ThePresenter, &AttemptEndPresenter::Changed, this, &AttemptEndScreen::Render);
    // processEvents can run a close that deletes the screen; the QPointer is then null and nothing
    // is touched. If the screen is still there but hidden, the presenter is told to drop the rest
    // of the run.
    connect(&ThePresenter, &AttemptEndPresenter::ShowNow, this, [this] {
        // Pending events may close the screen (a fatal error elsewhere); then the rest is left undone.
        QPointer<AttemptEndScreen> self(this);
        QCoreApplication::processEvents();
        if (self && !self->isVisible())
            self->ThePresenter.Abandon();
    });
    // PauseStarted carries the pause in milliseconds, and qOverload picks QTimer::start(int) to
    // receive it.
    connect(&ThePresenter, &AttemptEndPresenter::PauseStarted, HalfSecondTimer, qOverload<int>(&QTimer::start));
    connect(&ThePresenter, &AttemptEndPresenter::Activated, this, &AttemptEndScreen::Activated);
    connect(&ThePresenter, &AttemptEndPresenter::MenuChosen, this, &AttemptEndScreen::MenuChosen);
    connect(&ThePresenter, &AttemptEndPresenter::RetryChosen, this, &AttemptEndScreen::RetryChosen);
    connect(&ThePresenter, &AttemptEndPresenter::FatalErrorRaised, this, &AttemptEndScreen::FatalErrorRaised);
}

// Each result line gets one dark text colour here. Callers that want another colour set it
// afterwards.
QLabel* AttemptEndScreen::AddLine(const char* name, int left, int top, int width, int height, double pointSize,
                             Qt::Alignment alignment)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    SetTextColour(label, QColor(40, 60, 90));
    Place(label, left, top, width, height, pointSize);
    return label;
}

void AttemptEndScreen::BuildControls()
{
    setObjectName(QStringLiteral("FrmSyuuryou"));
    setWindowTitle(QStringLiteral("終了"));
    // Outside the 4:3 design area (wide screens) the sky colour goes on.
    SetBackColour(this, QColor(216, 236, 248));

    // The background is created first, so the sibling widgets created after it are stacked above
    // it.
    Background = new AttemptEndBackground(this);
    Background->setObjectName(QStringLiteral("Background"));
    Place(Background, 0, 0, DesignWidth, DesignHeight);

    TitleLine = AddLine("TitleLine", 600, 300, 9000, 1200, 36);
    Bold(TitleLine);
    TodayTotalLine = AddLine("TodayTotalLine", 9720, 300, 5280, 750, 18, Qt::AlignRight | Qt::AlignVCenter);
    TodayLevelLine = AddLine("TodayLevelLine", 9720, 1050, 5280, 750, 18, Qt::AlignRight | Qt::AlignVCenter);

    // Where the attempt went when it is not in the score file (the share away).
    RecordingNote = AddLine("RecordingNote", 900, 1500, 13560, 750, 11, Qt::AlignLeft | Qt::AlignVCenter);
    RecordingNote->setWordWrap(true);
    SetTextColour(RecordingNote, QColor(200, 40, 40));
    RecordingNote->hide();

    LevelLine = AddLine("LevelLine", 900, 2250, 13560, 1050, 28);
    PupilLine = AddLine("PupilLine", 900, 3300, 13560, 1050, 28);
    TimeLine = AddLine("TimeLine", 900, 4500, 13560, 1200, 36);
    Bold(TimeLine);
    PointsLine = AddLine("PointsLine", 900, 5850, 13560, 1050, 28);

    MessageLine = AddLine("MessageLine", 900, 7050, 13560, 1200, 36, Qt::AlignCenter);
    Bold(MessageLine);
    SetTextColour(MessageLine, QColor(210, 60, 40));
    MessageLine->hide();

    PassLine = AddLine("PassLine", 900, 8400, 13560, 1050, 32, Qt::AlignCenter);
    Bold(PassLine);
    SetTextColour(PassLine, QColor(30, 130, 60));
    PassLine->hide();

    MenuButton = new QPushButton(QStringLiteral("メニューへ"), this);
    MenuButton->setObjectName(QStringLiteral("MenuButton"));
    Place(MenuButton, 2880, 9900, 4320, 1260, 24);
    MenuButton->hide();
    connect(MenuButton, &QPushButton::clicked, &ThePresenter, &AttemptEndPresenter::ChooseMenu);

    RetryButton = new QPushButton(QStringLiteral("もう一度"), this);
    RetryButton->setObjectName(QStringLiteral("RetryButton"));
    Place(RetryButton, 8160, 9900, 4320, 1260, 24);
    RetryButton->hide();
    connect(RetryButton, &QPushButton::clicked, &ThePresenter, &AttemptEndPresenter::ChooseRetry);

    // Over the result lines while it is shown.
    FinalPicture = new FinalLevelPicture(AttemptOutcome::FinalLevelText, this);
    FinalPicture->setObjectName(QStringLiteral("FinalLevelPicture"));
    Place(FinalPicture, 1920, 3000, 11520, 4800, 32);
    Bold(FinalPicture);
    FinalPicture->hide();

    HalfSecondTimer = new QTimer(this);
    HalfSecondTimer->setObjectName(QStringLiteral("Timer1"));
    HalfSecondTimer->setSingleShot(true);
    // The timer is single-shot, so each PauseStarted gives exactly one EndPause.
    connect(HalfSecondTimer, &QTimer::timeout, this, [this] {
        HalfSecondTimer->stop();
        ThePresenter.EndPause();
    });
}

// Only the first show runs the outcome. The zero delay lets the show finish before the presenter
// starts.
void AttemptEndScreen::showEvent(QShowEvent* event)
{
    ScaledForm::showEvent(event);
    if (!Shown) {
        Shown = true;
        QTimer::singleShot(0, this, [this] { ShowOutcome(); });
    }
}

// Nothing happens before the first run. Losing the front sets LeftActive, and regaining it runs
// ShowOutcome once more, unless the presenter is still in the middle of activating. The deferred
// call checks visibility because the screen may have been hidden by then.
void AttemptEndScreen::changeEvent(QEvent* event)
{
    ScaledForm::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !HasRun)
        return;
    if (!isActiveWindow()) {
        LeftActive = true;
    } else if (LeftActive && !ThePresenter.IsActivating()) {
        LeftActive = false;
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                ShowOutcome();
        });
    }
}

// Enter goes to the menu and retry buttons only; on any other widget it reaches the base class.
// When one of those buttons has the focus, Enter is consumed even if the button is hidden or
// disabled. An auto-repeated Enter never clicks, so holding the key down gives one click.
void AttemptEndScreen::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the button that has the focus, as space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && (button == MenuButton || button == RetryButton)) {
            if (button->isVisible() && button->isEnabled() && !event->isAutoRepeat())
                button->click();
            return;
        }
    }
    ScaledForm::keyPressEvent(event);
}

// HasRun is set before Activate, so a loss of the front during activation already counts for
// changeEvent.
void AttemptEndScreen::ShowOutcome()
{
    HasRun = true;
    ThePresenter.Activate();
}

void AttemptEndScreen::Render()
{
    const AttemptEndPresenter::Screen& s = ThePresenter.Shown();
    TitleLine->setText(s.Title);
    LevelLine->setText(s.Level);
    PupilLine->setText(s.Pupil);
    TimeLine->setText(s.Time);
    PointsLine->setText(s.Points);
    TodayTotalLine->setText(s.TodayTotal);
    TodayLevelLine->setText(s.TodayLevel);
    RecordingNote->setText(s.Note);
    // The note and the message are visible exactly when they have text.
    RecordingNote->setVisible(!s.Note.isEmpty());
    MessageLine->setText(s.Message);
    MessageLine->setVisible(!s.Message.isEmpty());
    PassLine->setText(s.PassLine);
    PassLine->setVisible(s.PassLineShown);
    // The picture is raised only when it goes from hidden to shown, which puts it over the result
    // lines once.
    if (s.FinalPictureShown && FinalPicture->isHidden()) {
        FinalPicture->show();
        FinalPicture->raise();
    }
    FinalPicture->setVisible(s.FinalPictureShown);
    MenuButton->setVisible(s.MenuShown);
    MenuButton->setEnabled(s.MenuEnabled);
    RetryButton->setVisible(s.RetryShown);
    // Focus moves only when the presenter's request count has changed. Example: with a count of 1
    // and 0 seen so far, the menu button takes focus and 1 is stored; later renders at 1 leave the
    // focus where the pupil put it.
    if (s.MenuFocusRequests != MenuFocusRequests) {
        MenuFocusRequests = s.MenuFocusRequests;
        MenuButton->setFocus();
    }
}
