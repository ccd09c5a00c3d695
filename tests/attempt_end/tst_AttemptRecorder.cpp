#include "attempt_end/AttemptRecorder.h"
#include "base/FatalError.h"
#include "records/LoadedScores.h"
#include "records/PendingAttempts.h"
#include "records/ResultTables.h"
#include "records/ScoreRecordCodec.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(AttemptResult::Place)

namespace {
ScoreRecord Attempt(qint32 seconds)
{
    ScoreRecord r;
    r.Date = 46366;
    r.TimeOfDay = 0.5;
    r.Pupil = 3;
    r.Level = 2;
    r.Seconds = seconds;
    return r;
}
} // namespace

// Where a finished attempt goes and what the end screen is told of it, with the share there or
// away, and the queue on this PC writable or not.
class TestAttemptRecorder : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> Dir;
    CriteriaTable Criteria{};
    std::unique_ptr<ResultTables> Results;
    std::unique_ptr<LoadedScores> Scores;

    QString Share() const { return Dir->path() + QStringLiteral("/share/"); }
    QString QueueFolder() const { return Dir->path() + QStringLiteral("/queue/"); }
    // A folder that cannot be made: its parent is a file (refused even to root).
    QString BlockedFolder() const { return Dir->path() + QStringLiteral("/file/queue/"); }

    AttemptRecorder::Inputs In(const QString& queueFolder) const
    {
        ScoreFile file(Share());
        file.TryOnce();
        std::optional<PendingAttempts> queue;
        if (!queueFolder.isEmpty())
            queue.emplace(queueFolder, Share());
        return AttemptRecorder::Inputs{file, &Criteria, Results.get(), Scores.get(), queue, {}};
    }
    QByteArray ScoreBytes() const
    {
        QFile f(ScoreFile(Share()).Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        Dir = std::make_unique<QTemporaryDir>();
        QVERIFY(Dir->isValid());
        QVERIFY(QDir().mkpath(Share()));
        QFile blocker(Dir->path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        Results = std::make_unique<ResultTables>();
        Scores = std::make_unique<LoadedScores>();
    }

    void whereTheAttemptGoes_data()
    {
        QTest::addColumn<bool>("shareThere");
        QTest::addColumn<QString>("queue");   // "", "writable" or "blocked"
        QTest::addColumn<AttemptResult::Place>("place");
        QTest::addColumn<QString>("noteStart");
        QTest::newRow("the share there") << true << "writable" << AttemptResult::Place::ScoreFile << "";
        QTest::newRow("the share there, no queue") << true << "" << AttemptResult::Place::ScoreFile << "";
        QTest::newRow("the share away") << false << "writable" << AttemptResult::Place::ThisPc
                                        << AttemptRecorder::QueuedNote;
        QTest::newRow("the share away, the queue blocked") << false << "blocked" << AttemptResult::Place::Nowhere
                                                           << AttemptRecorder::LostNote;
    }
    void whereTheAttemptGoes()
    {
        QFETCH(bool, shareThere);
        QFETCH(QString, queue);
        QFETCH(AttemptResult::Place, place);
        QFETCH(QString, noteStart);
        if (!shareThere)
            QVERIFY(QDir(Share()).removeRecursively());
        const QString queueFolder = queue == QLatin1String("writable") ? QueueFolder()
                                  : queue == QLatin1String("blocked")  ? BlockedFolder()
                                                                       : QString();
        const AttemptRecorder::Inputs in = In(queueFolder);
        const AttemptResult r = AttemptRecorder::Record(in, Attempt(41));
        QCOMPARE(r.StoredIn, place);
        QCOMPARE(r.Record.Seconds, 41);
        QCOMPARE(r.Note.left(noteStart.size()), noteStart);
        // The note names the problem as well as where the attempt is.
        QCOMPARE(r.Note.size() > noteStart.size(), place != AttemptResult::Place::ScoreFile);
        // A pupil without a time before: a new personal best, and the school's.
        QVERIFY(r.NewPersonalBest);
        QVERIFY(r.NewSchoolBest);

        const QByteArray expected = ScoreRecordCodec::Encode(Attempt(41));
        QCOMPARE(ScoreBytes(), place == AttemptResult::Place::ScoreFile ? expected : QByteArray());
        if (in.Queue) {
            const std::vector<ScoreRecord> waiting = in.Queue->Load();
            QCOMPARE(waiting.size(), std::size_t(place == AttemptResult::Place::ThisPc ? 1 : 0));
        }
    }

    // The records the append read under its lock, with the attempt at their end, are the window the
    // tables are rebuilt from: the file's last 20000 records, exactly as a load would read them.
    void windowAfterTheAppend_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("an empty file") << 0;
        QTest::newRow("a few records") << 3;
        QTest::newRow("one short of the window") << LoadedScores::Window - 1;
        QTest::newRow("the window full") << LoadedScores::Window;
        QTest::newRow("beyond the window") << LoadedScores::Window + 3;
    }
    void windowAfterTheAppend()
    {
        QFETCH(int, before);
        QByteArray bytes;
        for (int i = 0; i < before; ++i)
            bytes += ScoreRecordCodec::Encode(Attempt(100 + i % 500));
        {
            QFile f(ScoreFile(Share()).Path());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush());
        }
        AttemptRecorder::Inputs in = In(QueueFolder());
        std::vector<char> window;
        in.RebuildFromWindow = [&window](std::vector<char>&& w) { window = std::move(w); };
        const AttemptResult r = AttemptRecorder::Record(in, Attempt(41));
        QCOMPARE(r.StoredIn, AttemptResult::Place::ScoreFile);
        QVERIFY(r.TablesRebuilt);

        const QByteArray file = ScoreBytes();
        QCOMPARE(file.size(), bytes.size() + ScoreRecordCodec::Size);
        const qsizetype expected = std::min<qsizetype>(file.size(), qsizetype(LoadedScores::Window) * ScoreRecordCodec::Size);
        QCOMPARE(QByteArray(window.data(), qsizetype(window.size())), file.right(expected));
    }

    // Kept on the PC, the attempt is not in any window: the end screen reads the file itself.
    void noWindowWhenQueued()
    {
        QVERIFY(QDir(Share()).removeRecursively());
        AttemptRecorder::Inputs in = In(QueueFolder());
        bool rebuilt = false;
        in.RebuildFromWindow = [&rebuilt](std::vector<char>&&) { rebuilt = true; };
        const AttemptResult r = AttemptRecorder::Record(in, Attempt(41));
        QCOMPARE(r.StoredIn, AttemptResult::Place::ThisPc);
        QVERIFY(!rebuilt);
        QVERIFY(!r.TablesRebuilt);
    }

    // Without a queue, an attempt that cannot be written is not reported as recorded.
    void noQueueAndNoShareThrows()
    {
        QVERIFY(QDir(Share()).removeRecursively());
        QVERIFY_THROWS_EXCEPTION(FatalError, AttemptRecorder::Record(In(QString()), Attempt(41)));
    }

    // What waits on the PC goes to the share when it is back, in order, before the next attempt;
    // while the share is away the queue stays and nothing is thrown.
    void flushWhenTheShareIsBack()
    {
        const PendingAttempts queue(QueueFolder(), Share());
        QVERIFY(QDir(Share()).removeRecursively());
        queue.Add(Attempt(50));
        queue.Add(Attempt(51));
        AttemptRecorder::FlushQueue(queue, ScoreFile(Share()));
        QCOMPARE(queue.Load().size(), std::size_t(2));

        QVERIFY(QDir().mkpath(Share()));
        AttemptRecorder::FlushQueue(queue, ScoreFile(Share()));
        QCOMPARE(queue.Load().size(), std::size_t(0));
        const AttemptResult r = AttemptRecorder::Record(In(QueueFolder()), Attempt(52));
        QCOMPARE(r.StoredIn, AttemptResult::Place::ScoreFile);
        QCOMPARE(ScoreBytes(), ScoreRecordCodec::Encode(Attempt(50)) + ScoreRecordCodec::Encode(Attempt(51))
                                   + ScoreRecordCodec::Encode(Attempt(52)));
    }
};

QTEST_GUILESS_MAIN(TestAttemptRecorder)
#include "tst_AttemptRecorder.moc"
