#pragma once
#include "menu/LevelMenuPresenter.h"
#include "roster/NameScreenPresenter.h"
#include "state/Session.h"
#include "web/WebMessage.h"
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

struct Environment;
struct School;

// One browser tab's pupil: the session and the presenters of the screens it shows, driven by the
// page's messages. Every change goes out as a frame of the screen's whole state (JSON), which the
// page renders without deciding anything itself.
class WebSession : public QObject {
    Q_OBJECT
public:
    enum class Screen { Names, Menu, Drill };

    WebSession(School& school, Environment& env, QString token, QObject* parent = nullptr);
    ~WebSession() override;

    const QString& Token() const { return Key; }
    Screen Showing() const { return Current; }
    const Session& PupilSession() const { return TheSession; }

    // Acts on one message of the page.
    void Take(const WebMessage& message);
    // The state of the screen shown now, as the page renders it.
    QByteArray Frame() const;

    // What the page shows when the teacher's name is tapped: the teacher's screens stay on the PCs.
    static const QString TeacherRefusal;

signals:
    // A frame or a message for the page.
    void Send(const QByteArray& json);
    // Something to log: a sign-in.
    void Log(const QString& line);

private:
    void ShowNames();
    void ShowMenu();
    // One frame for whatever changed during this turn of the event loop.
    void FrameLater();
    void SendNotice(const QString& text);
    // False (and the page told) when the pupil the name screen has chosen is the teacher.
    bool MayChooseChosenPupil();
    QJsonObject NamesFrame() const;
    QJsonObject MenuFrame() const;

    School& TheSchool;
    Environment& Env;
    Session TheSession;
    QString Key;
    Screen Current = Screen::Names;
    std::unique_ptr<NameScreenPresenter> Names;
    std::unique_ptr<LevelMenuPresenter> Menu;
    bool FramePending = false;
};
