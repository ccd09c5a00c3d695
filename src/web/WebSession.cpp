#include "web/WebSession.h"
#include "menu/ListPeriod.h"
#include "menu/MenuDisplay.h"
#include "menu/MenuView.h"
#include "roster/RosterFile.h"
#include "state/Environment.h"
#include "state/School.h"
#include "state/StateViews.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

const QString WebSession::TeacherRefusal = QStringLiteral("先生の画面は、パソコンのゾメ２で開いてください。");

WebSession::WebSession(School& school, Environment& env, QString token, QObject* parent)
    : QObject(parent), TheSchool(school), Env(env), Key(std::move(token))
{
    ShowNames();
}

WebSession::~WebSession() = default;

void WebSession::ShowNames()
{
    Menu.reset();
    Current = Screen::Names;
    Names = std::make_unique<NameScreenPresenter>([this] { return StateViews::NameScreenInputs(TheSchool, TheSession, Env); });
    connect(Names.get(), &NameScreenPresenter::Changed, this, &WebSession::FrameLater);
    connect(Names.get(), &NameScreenPresenter::MessageRaised, this, &WebSession::SendNotice);
    connect(Names.get(), &NameScreenPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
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
    Current = Screen::Menu;
    Menu = std::make_unique<LevelMenuPresenter>([this] { return StateViews::MenuInputs(TheSchool, TheSession, Env); });
    connect(Menu.get(), &LevelMenuPresenter::Changed, this, &WebSession::FrameLater);
    connect(Menu.get(), &LevelMenuPresenter::FatalErrorRaised, this, &WebSession::SendNotice);
    connect(Menu.get(), &LevelMenuPresenter::LevelChosen, this, [this](int level) {
        TheSession.CurrentLevel = qint16(level);
        Current = Screen::Drill;
        FrameLater();
    });
    connect(Menu.get(), &LevelMenuPresenter::BackChosen, this, [this] { QTimer::singleShot(0, this, &WebSession::ShowNames); });
    Menu->Refresh();
    FrameLater();
}

void WebSession::Take(const WebMessage& m)
{
    switch (m.What) {
    case WebMessage::Type::Hello:
        break;
    case WebMessage::Type::Totals:
        if (Current == Screen::Names)
            Names->ChooseTotals(NameTotals(m.Number));
        break;
    case WebMessage::Type::Grade:
        if (!RosterFile::SelectorTexts().contains(m.Text))
            break;
        if (Current == Screen::Names)
            Names->ChooseGrade(m.Text);
        else if (Current == Screen::Menu)
            Menu->ChooseGrade(m.Text);
        break;
    case WebMessage::Type::Row:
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
        if (Current == Screen::Menu && m.Number <= Menu->LevelCount())
            Menu->StartLevel(m.Number);
        break;
    case WebMessage::Type::Back:
        if (Current == Screen::Menu)
            Menu->GoBack();
        break;
    }
    FrameLater();
}

bool WebSession::MayChooseChosenPupil()
{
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
    o.insert(QLatin1String("display"), s.DisplayChecked ? int(*s.DisplayChecked) : -1);
    QJsonArray orders;
    for (const LevelMenuPresenter::OrderOption& order : s.Orders)
        orders.append(QJsonObject{{"text", order.Text}, {"view", int(order.View)}, {"checked", order.Checked}});
    o.insert(QLatin1String("orders"), orders);
    o.insert(QLatin1String("ordersEnabled"), s.OrderPanelEnabled);
    o.insert(QLatin1String("gradeChoices"), QJsonArray::fromStringList(LevelMenuPresenter::GradeChoices()));
    o.insert(QLatin1String("gradeText"), s.GradeFilter);
    QJsonArray periods;
    for (const LevelMenuPresenter::PeriodChoice& p : LevelMenuPresenter::PeriodChoices())
        periods.append(QJsonObject{{"text", p.Text}, {"period", int(p.Period)}});
    o.insert(QLatin1String("periods"), periods);
    o.insert(QLatin1String("period"), int(Menu->Period()));
    o.insert(QLatin1String("periodShown"), s.PeriodSelectorShown);
    o.insert(QLatin1String("backEnabled"), s.BackEnabled);
    o.insert(QLatin1String("waitShown"), s.WaitPanelShown || s.ListWaitPanelShown);
    QJsonArray columns;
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
    return o;
}

QByteArray WebSession::Frame() const
{
    QJsonObject o;
    switch (Current) {
    case Screen::Names:
        o = NamesFrame();
        break;
    case Screen::Menu:
        o = MenuFrame();
        break;
    case Screen::Drill:
        o.insert(QLatin1String("screen"), QLatin1String("drill"));
        o.insert(QLatin1String("level"), int(TheSession.CurrentLevel));
        break;
    }
    o.insert(QLatin1String("type"), QLatin1String("frame"));
    o.insert(QLatin1String("session"), Key);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void WebSession::FrameLater()
{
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
    QJsonObject o;
    o.insert(QLatin1String("type"), QLatin1String("notice"));
    o.insert(QLatin1String("text"), text);
    emit Send(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
