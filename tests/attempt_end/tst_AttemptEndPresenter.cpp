/*
 * Tests an AttemptEndPresenter without widgets by building it over a factory that turns the
 * fixture's fields into fresh Inputs. Each test changes fields such as Level, Seconds, Attempt and
 * the tables, then calls Activate, EndPause or a choice method, and checks Shown(), the sounds the
 * RecordingPlayer recorded and the signals it caught. The tests change these fields after P is
 * built and expect the presenter to use them, so the factory is read at activation. The
 * ReloadResults callback in the Inputs counts its calls and can throw, which lets the tests check
 * when the tables are read again and what a read failure does.
 */
#include "attempt_end/AttemptEndPresenter.h"
#include "base/FatalError.h"
#include "drill/LevelCatalogue.h"
#include "records/ResultTables.h"
#include "sound/SoundCues.h"
#include "support/RecordingPlayer.h"
#include "support/ScriptedRandom.h"
#include "support/TestInstallation.h"
#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// The pupil number is used both as Inputs.Pupil and as the row index in SetPassed and TodayCount,
// so the presenter only finds the rows the tests fill if the two match.
constexpr int Pupil = 7;
} // namespace

// The attempt end screen's state and its steps, without widgets: the lines, the record message and
// its sound, the pass line and the final-level picture, the ways on after the pause, and an
// activation that stops when the screen goes.
class TestAttemptEndPresenter : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> Inst;
    ScriptedRandom Random;
    RecordingPlayer Player;
    SoundCues Cues;
    LevelCatalogue Catalogue;
    // Value-initialised; init fills levels 1 to 3 only, and the rows treat level 3 as the final
    // level.
    CriteriaTable Criteria{};
    std::unique_ptr<ResultTables> Results;
    // Handed to the presenter by pointer, and the presenter writes back to it: activation clears
    // NewPersonalBest, NewSchoolBest and TablesRebuilt, which the tests check afterwards.
    AttemptResult Attempt;
    int Level = 1;
    qint32 Seconds = 30;
    bool TimedOut = false;
    // Counts the calls to ReloadResults, so a test can tell whether activation read the tables
    // again.
    int Reloads = 0;
    QString ReloadFailure;
    std::unique_ptr<AttemptEndPresenter> P;

    // Pointer fields point into the fixture, so the fixture must outlive P. Value fields are
    // copied each time this runs, so a change to Level or Seconds made after P is built still
    // reaches the next activation.
    AttemptEndPresenter::Inputs In()
    {
        AttemptEndPresenter::Inputs in;
        in.Catalogue = &Catalogue;
        in.Criteria = &Criteria;
        in.Results = Results.get();
        in.ProgramTitle = QStringLiteral("ゾメ２");
        in.Pupil = Pupil;
        // Padded with spaces on both sides; the screen is expected to show the name trimmed.
        in.PupilName = QStringLiteral(" 山田太郎  ");
        in.Level = Level;
        in.RecordedSeconds = Seconds;
        in.TimedOut = TimedOut;
        in.Attempt = &Attempt;
        in.Cues = &Cues;
        // Throws FatalError with ReloadFailure whenever that text is non-empty, which is how
        // damagedScoreFile makes the reload fail.
        in.ReloadResults = [this] {
            ++Reloads;
            if (!ReloadFailure.isEmpty())
                throw FatalError(ReloadFailure);
        };
        return in;
    }
    // The pupil's tables on `level` as a rebuild leaves them: passed with 20 points in 2 attempts.
    void SetPassed(int level, bool passed, qint16 banWindowCount = 0)
    {
        // Against ClearCount 2 and ClearPoints 20 from init, 20 points reaches the pass and 19 is
        // one short.
        Results->JudgeCount(level, Pupil) = 2;
        Results->JudgePoints(level, Pupil) = passed ? 20 : 19;
        // Compared with BanCount 3 from init: 3 counts as overdoing the level, and the default 0
        // does not.
        Results->BanWindowCount(level, Pupil) = banWindowCount;
    }
    // The player records full paths, so the expected names are prefixed with the sound folder.
    QStringList Files(const QStringList& names) const
    {
        QStringList paths;
        for (const QString& n : names)
            paths << Cues.Folder + n;
        return paths;
    }
    const AttemptEndPresenter::Screen& Shown() const { return P->Shown(); }

private slots:
    void init()
    {
        Inst = std::make_unique<TestInstallation>();
        // The folder must exist before the sound table is written into it and loaded.
        QVERIFY(QDir().mkpath(Inst->SoundFolder));
        // Only two cues get names from this table; the rows expect those names with ".wav"
        // appended.
        TestInstallation::WriteText(Inst->SoundFolder + QStringLiteral("新音ファイル.txt"),
                                    QStringLiteral("自己最高音2,jiko2,*\n不合格音1,fu1,*\n"));
        // QtTest runs init before every test function and every data row on the same object, so
        // each field is reset here.
        Player = RecordingPlayer();
        Cues = SoundCues();
        Cues.Folder = Inst->SoundFolder;
        // Loaded after Folder is set, since the table is read from that folder.
        Cues.Table = SoundCues::LoadSoundTable(Cues.Folder);
        Cues.Player = &Player;
        Cues.Random = &Random;
        Catalogue = LevelCatalogue();
        Catalogue.Build();
        for (int l = 1; l <= 3; ++l) {
            PassCriteria& c = Criteria[std::size_t(l)];
            c.TargetTime = 60;
            c.LowestTime = 90;
            c.PointRate = 1.0f;
            c.ClearPoints = 20;
            c.ClearCount = 2;
            // Used by the waysOn rows: a ban window count of 3 reaches it.
            c.BanCount = CriteriaValue::FromNumber(3);
        }
        Results = std::make_unique<ResultTables>();
        Attempt = AttemptResult();
        Level = 1;
        Seconds = 30;
        TimedOut = false;
        Reloads = 0;
        ReloadFailure.clear();
        // Built last, so the factory lambda reads fields that are already reset.
        P = std::make_unique<AttemptEndPresenter>([this] { return In(); });
    }

    // The rows set the attempt's flags and time, and expect the screen's lines, the message, the
    // sounds played in order and whether the final-level picture shows. The ordinary cue plays
    // only at or under the lowest time of 90: 30 s plays it, 95 s plays nothing. A first pass of
    // level 3 adds the pass cue after the ordinary one.
    void activation_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("personalBest");
        QTest::addColumn<bool>("schoolBest");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<bool>("passedBefore");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("played");
        QTest::addColumn<bool>("picture");
        QTest::newRow("ordinary, under the lowest time") << 1 << 30 << false << false << false << false << false
                                                        << "今の成績：30秒" << "" << QStringList{"fu1.wav"} << false;
        QTest::newRow("ordinary, slower than the lowest time") << 1 << 95 << false << false << false << false << false
                                                               << "今の成績：95秒" << "" << QStringList{} << false;
        QTest::newRow("time-out") << 1 << 99999 << true << false << false << false << false << "記録なし" << "時間切れ"
                                  << QStringList{} << false;
        QTest::newRow("personal best") << 1 << 30 << false << true << false << false << false << "今の成績：30秒"
                                       << "新記録おめでとう" << QStringList{"jiko2.wav"} << false;
        QTest::newRow("both bests") << 1 << 30 << false << true << true << false << false << "今の成績：30秒"
                                    << "！！！最高新記録！！！" << QStringList{"最高1.wav"} << false;
        QTest::newRow("the final level passed for the first time") << 3 << 30 << false << false << false << true << false
                                                                   << "今の成績：30秒" << ""
                                                                   << QStringList{"fu1.wav", "合格.wav"} << true;
        QTest::newRow("the final level passed again") << 3 << 30 << false << false << false << true << true
                                                      << "今の成績：30秒" << "" << QStringList{"fu1.wav"} << true;
        QTest::newRow("another level passed") << 2 << 30 << false << false << false << true << false
                                              << "今の成績：30秒" << "" << QStringList{"fu1.wav"} << false;
    }
    void activation()
    {
        QFETCH(int, level);
        QFETCH(int, seconds);
        QFETCH(bool, passed);
        QFETCH(QString, message);
        QFETCH(QStringList, played);
        QFETCH(bool, picture);
        Level = level;
        Seconds = seconds;
        QFETCH(bool, timedOut);
        TimedOut = timedOut;
        QFETCH(bool, personalBest);
        Attempt.NewPersonalBest = personalBest;
        QFETCH(bool, schoolBest);
        Attempt.NewSchoolBest = schoolBest;
        QFETCH(bool, passedBefore);
        Attempt.PassedBefore = passedBefore;
        SetPassed(level, passed);
        // Two attempts today on this level gives the expected count lines.
        Results->TodayCount(level, Pupil) = 2;

        // What the screen sees at each of its pauses: the picture before the sounds.
        bool pictureAtFirstPause = false;
        int pauses = 0;
        // Counts ShowNow signals and samples the picture only at the first one, to check that the
        // picture is already up before any sound plays.
        connect(P.get(), &AttemptEndPresenter::ShowNow, this, [&] {
            if (++pauses == 1)
                pictureAtFirstPause = Shown().FinalPictureShown;
        });
        QSignalSpy pauseStarted(P.get(), &AttemptEndPresenter::PauseStarted);
        QSignalSpy activated(P.get(), &AttemptEndPresenter::Activated);
        P->Activate();

        QCOMPARE(Reloads, 1);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(pauseStarted.size(), 1);
        // The pause length travels as the signal's first argument.
        QCOMPARE(pauseStarted.at(0).at(0).toInt(), AttemptEndPresenter::PauseMs);
        QCOMPARE(pictureAtFirstPause, picture);
        QCOMPARE(Shown().Title, QStringLiteral("ゾメ２"));
        QCOMPARE(Shown().Level, Catalogue.LevelName[std::size_t(level)]);
        QCOMPARE(Shown().Pupil, QStringLiteral("山田太郎"));
        QTEST(Shown().Time, "time");
        QCOMPARE(Shown().TodayLevel, QStringLiteral(" (このレベル　2回目)"));
        QCOMPARE(Shown().TodayTotal, QStringLiteral("（2回目)"));
        QCOMPARE(Shown().Message, message);
        QCOMPARE(Player.Played, Files(played));
        QCOMPARE(Shown().PassLineShown, passed);
        QCOMPARE(Shown().PassLine, QStringLiteral("このレベルクリア"));
        // The picture stays until the pause is over, on the final level only.
        QCOMPARE(Shown().FinalPictureShown, picture);
        QVERIFY(!Shown().MenuShown);
        QVERIFY(!Shown().RetryShown);
        // Activation consumes the best flags, so a later activation does not tell the same record
        // again.
        QVERIFY(!Attempt.NewPersonalBest);
        QVERIFY(!Attempt.NewSchoolBest);

        // Ending the pause hides the picture, shows the menu and asks for focus exactly once.
        P->EndPause();
        QVERIFY(!Shown().FinalPictureShown);
        QVERIFY(Shown().MenuShown);
        QCOMPARE(Shown().MenuFocusRequests, quint64(1));
    }

    // Coming back to the screen reads the tables again but tells no record twice.
    void secondActivationTellsNoRecord()
    {
        // The first activation shows the school record and clears the flag. The second one, with
        // 30 s under the lowest time of 90, shows no message and plays only the ordinary cue.
        Attempt.NewSchoolBest = true;
        P->Activate();
        QCOMPARE(Shown().Message, QStringLiteral("！！！最高新記録！！！"));
        Player.Played.clear();
        P->Activate();
        QCOMPARE(Reloads, 2);
        QCOMPARE(Shown().Message, QString());
        QCOMPARE(Player.Played, Files({"fu1.wav"}));
    }

    void waysOn_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("banWindowCount");
        QTest::addColumn<bool>("finalCleared");
        QTest::addColumn<QString>("passLine");  // empty: hidden
        QTest::addColumn<bool>("retry");
        // The pass line shows when the level is passed. Overdoing a passed level while the final
        // level is still open swaps it for the next-level line and hides retry. Overdoing the
        // passed final level hides the pass line but still offers retry.
        QTest::newRow("not passed") << 1 << false << 0 << false << "" << true;
        QTest::newRow("passed") << 1 << true << 0 << false << "このレベルクリア" << true;
        QTest::newRow("overdoing, not passed") << 1 << false << 3 << false << "" << true;
        QTest::newRow("overdoing a passed level, the final one open") << 1 << true << 3 << false
                                                                     << "次のレベルへ進みましょう" << false;
        QTest::newRow("overdoing a passed level, the final one cleared") << 1 << true << 3 << true
                                                                        << "このレベルクリア" << true;
        QTest::newRow("overdoing the passed final level") << 3 << true << 3 << true << "" << true;
    }
    void waysOn()
    {
        QFETCH(int, level);
        QFETCH(bool, passed);
        QFETCH(int, banWindowCount);
        QFETCH(bool, finalCleared);
        QFETCH(QString, passLine);
        Level = level;
        // For a non-final level, the final level's own tables decide whether the course is
        // cleared. For level 3 itself, the next call sets those rows.
        if (level != 3)
            SetPassed(3, finalCleared);
        SetPassed(level, passed, qint16(banWindowCount));
        P->Activate();
        P->EndPause();
        QCOMPARE(Shown().PassLineShown, !passLine.isEmpty());
        if (!passLine.isEmpty())
            QCOMPARE(Shown().PassLine, passLine);
        QTEST(Shown().RetryShown, "retry");
        QVERIFY(Shown().MenuShown);
        QVERIFY(Shown().MenuEnabled);
    }

    // Tables the recording rebuilt from its append are not read again the first time; coming back to
    // the screen reads them.
    void tablesRebuiltByTheRecording()
    {
        // A rebuilt flag makes the first activation skip the reload and clear the flag, so the
        // second activation reloads as usual.
        Attempt.TablesRebuilt = true;
        P->Activate();
        QCOMPARE(Reloads, 0);
        QVERIFY(!Attempt.TablesRebuilt);
        P->Activate();
        QCOMPARE(Reloads, 1);
    }

    // An attempt kept on this PC, or lost, is said so; one in the score file says nothing.
    void noteOfWhereTheAttemptWent()
    {
        P->Activate();
        QCOMPARE(Shown().Note, QString());
        // Only this stored place is paired with a note here. The first activation, with the
        // default place and an empty note, shows nothing.
        Attempt.StoredIn = AttemptResult::Place::ThisPc;
        Attempt.Note = QStringLiteral("成績はこのパソコンに一時保存しました。");
        P->Activate();
        QCOMPARE(Shown().Note, Attempt.Note);
    }

    void damagedScoreFile()
    {
        // The reload throws during activation. The presenter has to turn that into
        // FatalErrorRaised with the same text, still emit Activated once, leave the activating
        // state, and play and show nothing.
        ReloadFailure = QStringLiteral("Seisekikiroku 成績ファイルが壊れています");
        Attempt.NewSchoolBest = true;
        QSignalSpy fatal(P.get(), &AttemptEndPresenter::FatalErrorRaised);
        QSignalSpy activated(P.get(), &AttemptEndPresenter::Activated);
        P->Activate();
        QCOMPARE(fatal.size(), 1);
        QCOMPARE(fatal.at(0).at(0).toString(), ReloadFailure);
        QCOMPARE(activated.size(), 1);
        QVERIFY(!P->IsActivating());
        QVERIFY(Player.Played.isEmpty());
        QCOMPARE(Shown().Message, QString());
    }

    // The screen closed at a pause (a fatal error elsewhere): nothing more plays, and a later
    // activation is not held off.
    void abandonedAtAPause()
    {
        Attempt.NewSchoolBest = true;
        // Abandon runs at the first pause, before any sound. Activation must stop there, still
        // emit Activated, and not stay marked as activating.
        connect(P.get(), &AttemptEndPresenter::ShowNow, P.get(), &AttemptEndPresenter::Abandon);
        QSignalSpy activated(P.get(), &AttemptEndPresenter::Activated);
        P->Activate();
        QCOMPARE(activated.size(), 1);
        QVERIFY(Player.Played.isEmpty());
        QVERIFY(!P->IsActivating());
    }

    // The presenter deleted by what runs at a pause (the screen closed and gone).
    void deletedAtAPause()
    {
        Attempt.NewSchoolBest = true;
        // Released so the unique_ptr does not delete the presenter a second time. The slot deletes
        // it at the first pause, and Activate must return without playing anything afterwards. P
        // stays null until the next init.
        AttemptEndPresenter* raw = P.release();
        connect(raw, &AttemptEndPresenter::ShowNow, this, [raw] { delete raw; });
        raw->Activate();
        QVERIFY(Player.Played.isEmpty());
    }

    void choices()
    {
        QSignalSpy menu(P.get(), &AttemptEndPresenter::MenuChosen);
        QSignalSpy retry(P.get(), &AttemptEndPresenter::RetryChosen);
        // Choosing the menu emits MenuChosen once and disables the menu, so a second press is not
        // taken.
        P->ChooseMenu();
        QCOMPARE(menu.size(), 1);
        QVERIFY(!Shown().MenuEnabled);
        // A fresh presenter is needed because the first one has already disabled its menu. The old
        // spy, taken on the first presenter, shows that ChooseMenu emitted no RetryChosen.
        P = std::make_unique<AttemptEndPresenter>([this] { return In(); });
        QSignalSpy retry2(P.get(), &AttemptEndPresenter::RetryChosen);
        P->ChooseRetry();
        QCOMPARE(retry2.size(), 1);
        QVERIFY(!Shown().MenuEnabled);
        QCOMPARE(retry.size(), 0);
    }
};

// Runs with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAttemptEndPresenter)
#include "tst_AttemptEndPresenter.moc"
