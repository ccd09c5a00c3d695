#pragma once
#include "attempt_end/AttemptEndPresenter.h"
#include "drill/DrillModel.h"
#include "menu/LevelMenuPresenter.h"
#include "roster/NameScreenPresenter.h"
#include "sound/SoundCues.h"
#include "state/Environment.h"
#include "state/Session.h"
#include "web/WebCuePlayer.h"
#include "web/WebMessage.h"
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <memory>

struct School;
class WebSounds;

// One browser tab's pupil: the session and the presenters of the screens it shows, driven by the
// page's messages. Every change goes out as a frame of the screen's whole state (JSON), which the
// page renders without deciding anything itself. The attempt is timed by the server's clock and
// recorded by the server, as on a PC; its sound cues go to the page to be played there.
class WebSession : public QObject {
    Q_OBJECT
public:
    enum class Screen { Names, Menu, Drill, AttemptEnd };

    // `sounds` are the sound list and the wave files the page can play; they outlive the session.
    WebSession(School& school, Environment& env, const WebSounds& sounds, QString token, QObject* parent = nullptr);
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
    // The graph's page on the tab, in pixels of the 1024 × 768 form.
    static constexpr QSizeF GraphSize{752, 648};

signals:
    // A frame or a message for the page.
    void Send(const QByteArray& json);
    // Something to log: a sign-in, an attempt recorded or queued.
    void Log(const QString& line);

private:
    void ShowNames();
    void ShowMenu();
    void StartDrill();
    void TakeKey(const QString& key);
    void EndAttempt();
    void RecordAttempt();
    void ShowAttemptEnd();
    void SendSound(const QString& wavePath);
    // Leaves the drill and the end screen behind (timers stopped, presenters gone).
    void CloseDrill();
    // One frame for whatever changed during this turn of the event loop.
    void FrameLater();
    void SendNotice(const QString& text);
    // False (and the page told) when the pupil the name screen has chosen is the teacher.
    bool MayChooseChosenPupil();
    QJsonObject NamesFrame() const;
    QJsonObject MenuFrame() const;
    QJsonObject GraphFrame() const;

    School& TheSchool;
    Environment& Env;
    Session TheSession;
    QString Key;
    Screen Current = Screen::Names;
    std::unique_ptr<NameScreenPresenter> Names;
    std::unique_ptr<LevelMenuPresenter> Menu;
    std::unique_ptr<DrillModel> Drill;
    std::unique_ptr<AttemptEndPresenter> End;
    // Over the drill while its attempt ends: "成績記録中" or "時間切れ".
    QString Overlay;
    QTimer OneSecond;
    QTimer TenSeconds;
    QTimer RecordingWait;
    // The cues go to the page; the session's own environment names them.
    const WebSounds& Sounds;
    WebCuePlayer CuePlayer;
    SoundCues Cues;
    Environment SessionEnv;
    bool FramePending = false;
    // The graph's picture, drawn again only when its bands are.
    mutable quint64 PictureVersion = 0;
    mutable QString Picture;
};
