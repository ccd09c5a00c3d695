/*
 * A Qt form that shows the name screen by drawing NameScreenPresenter's state and feeding the
 * user's actions back to it. Widget signals become presenter calls, and Render redraws every
 * control from Shown() on each Changed. Presenter signals become a message box, the wrong cue, the
 * program menu started, or this form's own signals. The constructor opens the presenter and
 * activates it once. Later, coming back to the front after being inactive activates it again.
 * Every child's key presses pass through eventFilter first, so the form's keys win over its
 * controls.
 */
#include "roster/ui/NameScreen.h"
#include "sound/SoundCues.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/StateViews.h"
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace {
constexpr double ListPointSize = 14.25;
} // namespace

NameScreen::NameScreen(School& school, Session& session, Environment& env, QWidget* parent)
    : ScaledForm(parent), TheSchool(school), Env(env),
      ThePresenter([&school, &session, &env] { return StateViews::NameScreenInputs(school, session, env); })
{
    Windowed = env.Windowed;
    // Closing the form also deletes it, presenter included.
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    Connect();
    // Only the first fatal message raised while the constructor runs is kept here; Connect has
    // already forwarded the signal as well.
    connect(&ThePresenter, &NameScreenPresenter::FatalErrorRaised, this, [this](const QString& message) {
        if (!Activated && FailureAtOpening.isEmpty())
            FailureAtOpening = message;
    });
    SetBackColour(this, TheSchool.SeasonColour);
    SetBackColour(WaitPanel, TheSchool.SeasonColour);
    ThePresenter.Open();
    ShowScreen();
    SetPointSize(TitleLabel, 48);
    // The list itself is built on activation, in the totals the screen opens with.
    Activate();
    Activated = true;
}

void NameScreen::BuildControls()
{
    setObjectName(QStringLiteral("namesel"));
    setWindowTitle(TheSchool.ProgramTitle);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("Label4"));
    Place(TitleLabel, 90, 45, 13140, 1245);

    DevelopmentMark = new QLabel(QStringLiteral("開発中"), this);
    DevelopmentMark->setObjectName(QStringLiteral("Picture8"));
    DevelopmentMark->setAlignment(Qt::AlignCenter);
    DevelopmentMark->setStyleSheet(QStringLiteral("color: red; background: white;"));
    Place(DevelopmentMark, 9600, 300, 3400, 700, 20);

    ChosenNameLabel = new QLabel(this);
    ChosenNameLabel->setObjectName(QStringLiteral("Label1"));
    Place(ChosenNameLabel, 90, 1410, 13830, 990, 26);

    TotalsStrip = new QWidget(this);
    TotalsStrip->setObjectName(QStringLiteral("OptionStrip"));
    Place(TotalsStrip, 90, 2430, 15060, 375);
    const QString captions[4] = {QStringLiteral("回数(今日／今まで）"), QStringLiteral("ポイント（今日／今まで）"),
                                 QStringLiteral("本日（ポイント／回数）"), QStringLiteral("今まで（ポイント／回数）")};
    for (int i = 0; i < 4; ++i) {
        TotalsChoice[i] = new QRadioButton(captions[i], TotalsStrip);
        TotalsChoice[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Place(TotalsChoice[i], i * 3390, 0, 3390, 375, 10.5);
        // The buttons are made in the enum's order, so index i converts straight to NameTotals.
        connect(TotalsChoice[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                ThePresenter.ChooseTotals(NameTotals(i));
        });
    }

    GradeSelector = new QComboBox(this);
    GradeSelector->setObjectName(QStringLiteral("Combo1"));
    GradeSelector->setEditable(true);
    // Typed text is never added to the items.
    GradeSelector->setInsertPolicy(QComboBox::NoInsert);
    GradeSelector->setToolTip(QStringLiteral("表示する学年を選びなさい"));
    GradeSelector->setEditText(QStringLiteral("全学年"));
    Place(GradeSelector, 14070, 2460, 1005, 300, 9);
    connect(GradeSelector, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ThePresenter.EditGrade(text); });
    connect(GradeSelector, &QComboBox::textActivated, this, [this] { ChooseGrade(); });
    // Typed text outside the list is not "activated" by the combo box; Enter applies it all the same.
    connect(GradeSelector->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        // Text found among the items already arrives through textActivated, so only other text is
        // applied here, which keeps the grade from being chosen twice.
        if (GradeSelector->findText(GradeSelector->currentText()) < 0)
            ChooseGrade();
    });

    NameListBox = new QListWidget(this);
    NameListBox->setObjectName(QStringLiteral("List1"));
    NameListBox->setFont(FixedFont());
    NameListBox->setUniformItemSizes(true);
    Place(NameListBox, 90, 2790, 15090, 8295, ListPointSize);
    // Both signals lead to ClickRow, so clicking the current row again still reaches the
    // presenter.
    connect(NameListBox, &QListWidget::currentRowChanged, this, [this] { ThePresenter.ClickRow(NameListBox->currentRow()); });
    connect(NameListBox, &QListWidget::itemClicked, this, [this] { ThePresenter.ClickRow(NameListBox->currentRow()); });
    connect(NameListBox, &QListWidget::itemDoubleClicked, this,
            [this] { ThePresenter.DoubleClickRow(NameListBox->currentRow()); });

    OkButton = new QPushButton(QStringLiteral("O.K."), this);
    OkButton->setObjectName(QStringLiteral("Command14"));
    Place(OkButton, 13950, 1395, 1140, 1005, 14);
    connect(OkButton, &QPushButton::clicked, this, [this] { ThePresenter.Confirm(); });

    ProgramMenuButton = new QPushButton(QStringLiteral("ﾌﾟﾟﾛｸﾞﾗﾑメニューへ(0)"), this);
    ProgramMenuButton->setObjectName(QStringLiteral("Command7"));
    Place(ProgramMenuButton, 13320, 45, 1860, 1245, 9);
    connect(ProgramMenuButton, &QPushButton::clicked, this, [this] { ThePresenter.Leave(); });

    WaitPanel = new QLabel(QStringLiteral("Just a moment, please."), this);
    WaitPanel->setObjectName(QStringLiteral("Picture5"));
    WaitPanel->setAlignment(Qt::AlignCenter);
    Place(WaitPanel, 0, 0, 6000, 1500, 20);

    PendingLabel = new QLabel(this);
    PendingLabel->setObjectName(QStringLiteral("PendingAttempts"));
    PendingLabel->setStyleSheet(QStringLiteral("color: rgb(200, 40, 40);"));
    Place(PendingLabel, 90, 11115, 15090, 375, 10.5);
    PendingLabel->hide();

    // The form sees keys before its controls; TitleLabel answers clicks.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void NameScreen::Connect()
{
    connect(&ThePresenter, &NameScreenPresenter::Changed, this, &NameScreen::Render);
    connect(&ThePresenter, &NameScreenPresenter::MessageRaised, this, &NameScreen::ShowMessage);
    connect(&ThePresenter, &NameScreenPresenter::FatalErrorRaised, this, &NameScreen::FatalErrorRaised);
    connect(&ThePresenter, &NameScreenPresenter::NobodyChosen, this, [this] {
        if (Env.Cues)
            Env.Cues->Wrong();
    });
    connect(&ThePresenter, &NameScreenPresenter::PupilSignedIn, this, &NameScreen::AfterSignIn);
    connect(&ThePresenter, &NameScreenPresenter::LeaveChosen, this, &NameScreen::LeaveForProgramMenu);
}

void NameScreen::Render()
{
    const NameScreenPresenter::Screen& s = ThePresenter.Shown();
    TitleLabel->setText(s.Title);
    DevelopmentMark->setVisible(s.DevelopmentMarkShown);
    ChosenNameLabel->setText(s.ChosenName);

    QStringList choices;
    for (int i = 0; i < GradeSelector->count(); ++i)
        choices << GradeSelector->itemText(i);
    // Signals are blocked so that setting the selector does not call EditGrade or ChooseGrade
    // back.
    if (choices != s.GradeChoices || GradeSelector->currentText() != s.GradeText) {
        GradeSelector->blockSignals(true);
        if (choices != s.GradeChoices) {
            GradeSelector->clear();
            GradeSelector->addItems(s.GradeChoices);
        }
        const int index = GradeSelector->findText(s.GradeText);
        if (index >= 0)
            GradeSelector->setCurrentIndex(index);
        GradeSelector->setEditText(s.GradeText);
        GradeSelector->blockSignals(false);
    }

    // TotalsChoice is indexed by the enum value; blocking stops toggled from calling ChooseTotals
    // and rebuilding the list again.
    QRadioButton* totals = TotalsChoice[int(s.Totals)];
    if (!totals->isChecked()) {
        totals->blockSignals(true);
        totals->setChecked(true);
        totals->blockSignals(false);
    }

    // The list's own signals would come back as clicks: the rows and the current row are the
    // presenter's already.
    NameListBox->blockSignals(true);
    // The items are replaced only when the presenter made a new set of rows, and are left as they
    // are otherwise.
    if (RenderedRows != s.RowsVersion) {
        RenderedRows = s.RowsVersion;
        NameListBox->setUpdatesEnabled(false);
        NameListBox->clear();
        NameListBox->addItems(s.Rows);
        NameListBox->setUpdatesEnabled(true);
    }
    // A current row past the list's end is not set.
    if (NameListBox->currentRow() != s.CurrentRow && s.CurrentRow < NameListBox->count())
        NameListBox->setCurrentRow(s.CurrentRow);
    NameListBox->blockSignals(false);

    OkButton->setVisible(s.OkButtonShown);
    if (s.WaitPanelShown) {
        WaitPanel->raise();
        if (WaitPanel->isHidden()) {
            WaitPanel->show();
            // repaint draws the panel at once, before the work that follows returns to the event
            // loop.
            WaitPanel->repaint();
        }
    } else {
        WaitPanel->hide();
    }
    PendingLabel->setText(s.PendingText);
    PendingLabel->setVisible(s.PendingShown);
}

void NameScreen::Activate()
{
    ThePresenter.Refresh();
    ChosenNameLabel->hide();
    ChosenNameLabel->show();
    // Focus on the list lets Return, Enter and Space confirm at once.
    NameListBox->setFocus();
}

void NameScreen::changeEvent(QEvent* event)
{
    ScaledForm::changeEvent(event);
    // Activation changes are ignored until the constructor has finished.
    if (event->type() != QEvent::ActivationChange || !Activated)
        return;
    // Coming back to the front (after the version dialog, say) runs the activation again.
    if (!isActiveWindow()) {
        WasInactive = true;
    } else if (WasInactive) {
        WasInactive = false;
        Activate();
    }
}

void NameScreen::ChooseGrade()
{
    ThePresenter.ChooseGrade(GradeSelector->currentText());
    NameListBox->setFocus();
}

void NameScreen::AfterSignIn()
{
    // Whoever handles the signal may delete this screen; the QPointer is then null, and the screen
    // is not touched.
    QPointer<NameScreen> self(this);
    emit PupilSignedIn();
    // The level menu closes this screen as it opens. Should nothing have opened, stay usable
    // rather than leave the pupil without a window.
    if (self && self->isVisible())
        ThePresenter.StayAfterSignIn();
}

void NameScreen::LeaveForProgramMenu()
{
    const QString program = ThePresenter.ProgramMenuPath();
    // Started directly, never through a shell: the path comes from where the program is installed.
    if (!QProcess::startDetached(program, ThePresenter.ProgramMenuArguments(), QFileInfo(program).absolutePath()))
        ShowMessage(ThePresenter.ProgramMenuFailure());
    // Emitted whether or not the menu started, after any failure message was closed.
    emit LeaveRequested();
}

void NameScreen::ShowMessage(const QString& message)
{
    QMessageBox::warning(this, TheSchool.ProgramTitle, message);
}

void NameScreen::ShowPendingAttempts(int count)
{
    ThePresenter.ShowPendingAttempts(count);
}

void NameScreen::ShowShareWarning(const QString& message)
{
    QMessageBox::warning(this, QStringLiteral("注意"), message);
}

bool NameScreen::HandleFormKey(QKeyEvent* event)
{
    return ThePresenter.TakeKey(event->text());
}

bool NameScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Form keys come first, so "1" and "0" act whichever control has focus.
        if (HandleFormKey(key))
            return true;
        // On the list, Return, Enter and Space confirm the chosen row.
        if (watched == NameListBox && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                    || key->key() == Qt::Key_Space)) {
            ThePresenter.Confirm();
            return true;
        }
    } else if (watched == TitleLabel && event->type() == QEvent::MouseButtonRelease) {
        emit VersionRequested();
        return true;
    }
    return ScaledForm::eventFilter(watched, event);
}

void NameScreen::keyPressEvent(QKeyEvent* event)
{
    // Keys sent to the form itself go through the same check before the base class sees them.
    if (!HandleFormKey(event))
        ScaledForm::keyPressEvent(event);
}
