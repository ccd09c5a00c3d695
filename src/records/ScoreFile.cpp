/*
 * Keeps the shared score file of fixed-size records and every way it is read and changed. Each
 * operation takes the file through LockedScoreFile under a read or write lock, reads or writes at
 * whole-record offsets, syncs a write before unlocking, and keeps the lock until it is done.
 * Appends go after the last whole record, less what an interrupted append already landed (its
 * AppendNote, through LandedOf) and what the recent window already holds. Loads read the last
 * window in one read and give it, with pending records, to ScoreWindowLoader. Deletes and restores
 * build the whole new content in memory and hand it to RewriteKeepingBackup, which keeps a backup,
 * writes a journal and runs ScoreRewrite.
 */
#include "records/ScoreFile.h"
#include "base/Clock.h"
#include "base/Cp932.h"
#include "base/FileReplacement.h"
#include "base/OleDate.h"
#include "base/PosixFile.h"
#include "base/SystemError.h"
#include "records/BackupComparison.h"
#include "records/LoadedScores.h"
#include "records/ScoreBackups.h"
#include "records/ScoreRecordCodec.h"
#include "records/ScoreRewrite.h"
#include "records/ScoreWindowLoader.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Bytes per record (44 by the records' comments); every offset is a record index times this, and a
// file's size is floored to whole records.
constexpr int RecordSize = ScoreRecordCodec::Size;

// Joined straight onto the data folder, so the folder must already end with "/".
const QString FileName = QStringLiteral("成績累積データ.dat");

// Where the loader was when something failed; shown in its diagnostic message.
enum LoadStage { StageOpen = 3, StageRead = 5 };

using Access = LockedScoreFile::Access;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// PosixFile and its callers report errors as positive errno values; a negative size or read count
// is such a value negated.
QString ErrorDescription(int err) { return SystemError::Describe(err); }

// Whole records in a file of `bytes` bytes, or -1 when there are more than record numbers can count.
qint64 WholeRecords(qint64 bytes)
{
    // With 44-byte records, 880 bytes give 20 records and so do 900 bytes: the 20-byte partial
    // tail is not counted.
    const qint64 n = bytes / RecordSize;
    // -1 lets callers turn a count beyond record numbers into EFBIG instead of truncating it to
    // qint32.
    return n > std::numeric_limits<qint32>::max() ? -1 : n;
}

[[noreturn]] void RecordingFailed(const QString& path, int err)
{
    const QString message = QStringLiteral("成績ランダムファイル記録%1 (%2)\n%3").arg(ErrorDescription(err)).arg(err).arg(Native(path));
    // EFBIG means the file cannot take another record, so it is fatal; every other errno is
    // Unreachable, which lets an attempt wait on the PC and be appended later.
    if (err == EFBIG)
        throw FatalError(message);
    throw ScoreFile::Unreachable(message);
}

[[noreturn]] void EditFailed(const QString& path, const QString& what, int err)
{
    // Whatever the errno, an edit failure is always a plain FatalError, never Unreachable.
    throw FatalError(QStringLiteral("成績ファイルの%1に失敗しました: %2 (%3)\n%4")
                         .arg(what, ErrorDescription(err)).arg(err).arg(Native(path)));
}

[[noreturn]] void NoSuchRecord(const QString& path, qint32 n)
{
    throw FatalError(QStringLiteral("成績ファイルに%1番の記録がありません。\n%2").arg(n).arg(Native(path)));
}

[[noreturn]] void RecordChanged(const QString& path, qint32 n)
{
    // Thrown before anything is written, so the file stays as it was.
    throw ScoreFile::Changed(QStringLiteral("成績ファイルの%1番の記録が変わっています。何も書き込みませんでした。\n%2").arg(n).arg(Native(path)));
}

// `shown`: the record the failed read was meant to fill, as it stood before the read.
[[noreturn]] void LoadFailed(const QString& path, const ScoreRecord& shown, int stage, int err, qint64 recordNumber)
{
    // Put together piece by piece: a chain of arg() would read "%3" after an error number as "%23".
    const QString stageText = QString::number(stage);
    const QString errText = QString::number(err);
    const QString message = QStringLiteral("成績ランダムファイル表示") + stageText + errText + ErrorDescription(err) + errText
        + QStringLiteral("/date") + OleDate::ToDate(shown.Date).toString(QStringLiteral("yyyy/MM/dd"))
        + QStringLiteral("/i=") + QString::number(recordNumber)
        + QStringLiteral("/time=") + OleDate::ToTime(shown.TimeOfDay).toString(QStringLiteral("HH:mm:ss"))
        + QStringLiteral("/name=/Bangou=") + QString::number(shown.Pupil)
        + QStringLiteral("/level=") + QString::number(shown.Level)
        + QStringLiteral("/time=") + QString::number(shown.Seconds)
        + QStringLiteral("line") + stageText + u'\n' + Native(path);
    // Same split as RecordingFailed: EFBIG is fatal, any other error is Unreachable.
    if (err == EFBIG)
        throw FatalError(message);
    throw ScoreFile::Unreachable(message);
}

// The loader's slot 1, which its message shows.
ScoreRecord FirstSlot(const LoadedScores& s)
{
    // Only these five fields are copied; the rest keep ScoreRecord's defaults.
    ScoreRecord r;
    r.Date = s.LoadedDate[1];
    r.TimeOfDay = s.LoadedTimeOfDay[1];
    r.Pupil = s.LoadedPupil[1];
    r.Level = s.LoadedLevel[1];
    r.Seconds = s.LoadedSeconds[1];
    return r;
}

// Keeps `current` (the whole file, open as `fd` under the write lock) as a backup, then rewrites
// the file to `target` as `journal` says, and prunes the backups. `tails` has where the attempts
// appended after the older backups begin, in `current` (Before) and in `target` (After); the new
// backup's own start is added here. When the journal cannot be written, the file is as it was and
// what was made for it goes again.
void RewriteKeepingBackup(const ScoreFile& owner, int fd, const QByteArray& current, const QByteArray& target,
                          ScoreJournal journal, BackupTails tails)
{
    const QString folder = owner.Folder();
    struct stat st {};
    // The file's permission bits (st_mode & 07777) are given to the backup, so the backup is
    // readable the way the file is.
    if (::fstat(fd, &st) != 0)
        EditFailed(owner.Path(), QStringLiteral("書き換え"), errno);
    const ScoreBackups backups(folder);
    // Leftovers of an earlier cut-off rewrite are cleared before the new backup is written.
    backups.RemoveUnfinished();
    backups.RemoveOrphans(current);
    // The backup is dated by owner.BackupTime(), so a clock set with DateBackupsBy names it.
    journal.Backup = backups.Write(current, st.st_mode & 07777, owner.BackupTime());
    journal.BackupSize = current.size();
    // Record count of the new content; for example 4400 target bytes give 100.
    tails.Records = target.size() / RecordSize;
    // Records appended after this rewrite will start right after the target's last record, so the
    // new backup's start is that count.
    tails.After.insert(journal.Backup, tails.Records);
    journal.Tails = tails.Encode();
    // Undoes the files made for a failed rewrite, but only while no journal is there; once one
    // exists, the files it names must stay for the next operation to finish the rewrite.
    const auto unwind = [&] {
        // A journal that got there after all (its rename answered in error by a share) needs them.
        if (QStringList named; backups.JournalThere(&named))
            return;
        ::unlink(QFile::encodeName(folder + journal.Backup).constData());
        if (journal.What == ScoreJournal::Kind::Restore)
            ::unlink(QFile::encodeName(folder + journal.Source).constData());
    };
    // A restore writes its whole content to the source file, mode 0644, before the journal names
    // it, with SourceSize recorded so the journal can tell the source is whole.
    if (journal.What == ScoreJournal::Kind::Restore) {
        // The content to take, whole on the disk before the journal names it.
        journal.SourceSize = target.size();
        if (const int err = FileReplacement::Replace(folder + journal.Source, target, {.Mode = 0644}).Error) {
            unwind();
            EditFailed(folder + journal.Source, QStringLiteral("控えからの復元"), err);
        }
    }
    ScoreRewrite::PauseForTestAt("backed-up");
    try {
        // The write lock from the caller is still held through `fd` for the whole rewrite.
        ScoreRewrite(folder, owner.Path(), fd).Run(journal, target, current);
    } catch (const ScoreFile::Unreachable& e) {
        unwind();
        // The caller sees an unfinished rewrite as FatalError once the backup and source have been
        // undone.
        throw FatalError(e.Message);
    }
    // Older backups are pruned only after the rewrite has run, using the same clock as the new
    // backup's date.
    backups.Prune(owner.BackupTime());
}

} // namespace

ScoreFile::ScoreFile(const QString& dataFolder, WaitFunction wait) : DataFolder(dataFolder)
{
    // The wait function is kept in the patience that every Locked call passes to LockedScoreFile.
    Waiting.Wait = std::move(wait);
}

// Setters return *this so they can be chained on a fresh ScoreFile.
ScoreFile& ScoreFile::NoticeWaiting(std::function<void(int)> notice)
{
    Waiting.Notice = std::move(notice);
    return *this;
}

ScoreFile& ScoreFile::GiveUpAfter(int seconds)
{
    Waiting.GiveUpSeconds = seconds;
    return *this;
}

ScoreFile& ScoreFile::DateBackupsBy(const Clock& clock)
{
    BackupClock = &clock;
    return *this;
}

ScoreFile& ScoreFile::TryOnce()
{
    // One try instead of the default retries for a missing folder.
    Waiting.NotFoundTries = 1;
    return *this;
}

QString ScoreFile::Path() const { return DataFolder + FileName; }

QString ScoreFile::JournalPath() const { return DataFolder + ScoreJournal::FileName(); }

QStringList ScoreFile::BackupNames() const { return ScoreBackups(DataFolder).Names(); }

// Without a clock set by DateBackupsBy the current local time is used.
QDateTime ScoreFile::BackupTime() const { return BackupClock ? BackupClock->Now() : QDateTime::currentDateTime(); }

LockedScoreFile ScoreFile::Locked(Access access, const LockedScoreFile::Failure& fail, const QString& stageText) const
{
    // Every lock taken by this object uses the same patience (wait function, notice, give-up time,
    // tries).
    return LockedScoreFile(DataFolder, Path(), Waiting, access, stageText, fail);
}

qint64 ScoreFile::ReadLastWhole(qint64 wanted, qint64 mostRecords, std::vector<char>& buffer, const LoadFailure& fail) const
{
    const LockedScoreFile locked = Locked(Access::Read, [&fail](int err) { fail(StageOpen, err, 0); },
                                          QString::number(StageOpen));
    const PosixFile& file = locked.File();
    const qint64 size = file.Size();
    // Size() failing gives a negative errno; it is reported as an open-stage failure with record
    // number 0.
    if (size < 0)
        fail(StageOpen, int(-size), 0);
    const qint64 records = size / RecordSize;
    // With mostRecords at qint32's maximum (the loader), a larger file fails as EFBIG, which
    // LoadFailed makes fatal.
    if (records > mostRecords)
        fail(StageOpen, EFBIG, 0);
    // For 25000 records and wanted 20000, first is 5000 and count 20000; wanted 30000 clamps to
    // 25000 and reads from record 0; a negative wanted reads nothing.
    const qint64 first = records - std::clamp<qint64>(wanted, 0, records);
    const qint64 count = records - first;
    // The buffer only grows, so a reused ReadBuffer keeps its size; the return value, not the
    // buffer's size, tells how many bytes are valid.
    if (qint64(buffer.size()) < count * RecordSize)
        buffer.resize(size_t(count * RecordSize));
    const qint64 got = file.ReadAt(buffer.data(), count * RecordSize, first * RecordSize);
    if (got < 0)
        fail(StageRead, int(-got), first + 1);
    locked.Unlock();
    return got / RecordSize; // shorter only if the file shrank meanwhile
}

// Opens the file and lets it go; a failure that LockedScoreFile names no case for becomes
// EditFailed.
void ScoreFile::OpenScoreFile() const
{
    const QString path = Path();
    LockedScoreFile::Open(DataFolder, path, Waiting, Access::Read, QString(),
                          [&path](int err) { EditFailed(path, QStringLiteral("作成"), err); });
}

ScoreRecord ScoreFile::AttemptRecord(const QDateTime& now, qint16 pupil, qint16 level, qint32 seconds,
                                     const QString& schoolCode)
{
    ScoreRecord r;
    r.Date = OleDate::FromDate(now.date());
    r.TimeOfDay = OleDate::FromTime(now.time());
    r.Pupil = pupil;
    r.Level = level;
    r.Seconds = seconds;
    // The school code becomes exactly 5 CP932 bytes; the spare texts get fixed 5-byte values.
    r.SchoolCode = Cp932::EncodeFixed(schoolCode, 5);
    r.SpareText2 = QByteArray(5, ' ');
    r.SpareText3 = QByteArray("0    ");
    r.SpareText4 = QByteArray(5, ' ');
    return r;
}

void ScoreFile::AppendScoreRecord(const ScoreRecord& record) const
{
    const QString path = Path();
    const auto RecordingFailed = [&path](int err) { ::RecordingFailed(path, err); };
    // Encoded before the lock is taken, so only the file work happens under it.
    const QByteArray bytes = ScoreRecordCodec::Encode(record);
    LockedScoreFile locked = Locked(Access::Write, RecordingFailed);
    const PosixFile& file = locked.File();
    // Positioned under the lock: right after the last whole record, over any partial tail.
    const qint64 size = file.Size();
    if (size < 0)
        RecordingFailed(int(-size));
    const qint64 records = WholeRecords(size);
    // The new record would be number records + 1, which must still fit a qint32.
    if (records < 0 || records >= std::numeric_limits<qint32>::max())
        RecordingFailed(EFBIG);
    // A 900-byte file has 20 whole records, so the record goes at byte 880 and covers the 20
    // partial bytes.
    if (const int err = file.WriteAt(bytes, records * RecordSize))
        RecordingFailed(err);
    // Synced before the lock is released, so another machine reading after us sees it on the disk.
    if (const int err = file.Sync())
        RecordingFailed(err);
    locked.Unlock();
    // A failure reported by close still counts as a failed recording.
    if (const int err = locked.Close())
        RecordingFailed(err);
}

int ScoreFile::AppendRecords(const std::vector<ScoreRecord>& records) const
{
    if (records.empty())
        return 0;
    QByteArray bytes;
    for (const ScoreRecord& r : records)
        bytes += ScoreRecordCodec::Encode(r);
    QueueSteps steps;
    // A fixed queue: no cut-off note, and Note and Done do nothing, so only the recent-window
    // check leaves out repeats.
    steps.Gather = [&bytes](QByteArray& queued, std::optional<AppendNote>&) { queued = bytes; };
    steps.Note = [](const AppendNote&) {};
    steps.Done = [](const QByteArray&) {};
    // Returns AppendOnce's count of the queued records given, not of those written.
    return AppendOnce(steps);
}

namespace {
// The records of the note's append that are in the file: the file as it stood right after that
// append is the file now when no delete or restore came since, else the first backup made after it.
// The append wrote its records in order from the note's place, so those that landed are the ones
// found there, from the first on. Only when that backup is gone, any record of the whole file now
// that is the same attempt counts.
QByteArray LandedOf(const AppendNote& note, const PosixFile& file, const QString& folder)
{
    const qint64 count = note.Records.size() / RecordSize;
    // Backups whose order key is above the note's newest backup were made after the append;
    // BackupNames lists them oldest first, so the first such name is the earliest one.
    const QString after = ScoreBackups::OrderKey(note.NewestBackup);
    QString firstLater;
    for (const QString& name : ScoreBackups(folder).Names())
        if (ScoreBackups::OrderKey(name) > after) {
            firstLater = name;
            break;
        }
    QByteArray then;
    bool known = true;
    // No later backup: the file still holds the append at its place; a failed read (negative got)
    // counts as nothing there.
    if (firstLater.isEmpty()) {
        then.resize(qsizetype(count * RecordSize));
        const qint64 got = file.ReadAt(then.data(), then.size(), note.At * RecordSize);
        then.truncate(qsizetype(std::max<qint64>(got, 0) / RecordSize * RecordSize));
    } else {
        QByteArray backup;
        // When the backup cannot be read, `known` is false and the whole-file count below is used
        // instead.
        known = PosixFile::ReadFile(folder + firstLater, backup) == 0;
        // mid() past the backup's end gives fewer bytes, and the loop then stops there.
        then = backup.mid(qsizetype(note.At * RecordSize), qsizetype(count * RecordSize));
    }
    QByteArray landed;
    if (known) {
        // Records are checked in order and the first mismatch ends the run; with a note of 3
        // records where the first 2 are found, those 2 count as landed.
        for (qint64 i = 0; (i + 1) * RecordSize <= then.size(); ++i) {
            const QByteArray mine = note.Records.mid(i * RecordSize, RecordSize);
            if (ScoreRecordCodec::AttemptOf(then.mid(i * RecordSize, RecordSize)) != ScoreRecordCodec::AttemptOf(mine))
                break;
            landed += mine;
        }
        return landed;
    }
    // Counting by attempt: each note record uses up one occurrence, so if the file holds attempt A
    // twice and the note has it three times, only two count as landed.
    QByteArray whole;
    // If the file cannot be read, nothing counts as landed and nothing is left out.
    if (file.ReadRest(whole) != 0)
        return landed;
    QHash<QByteArray, int> attempts;
    for (qint64 at = 0; at + RecordSize <= whole.size(); at += RecordSize)
        ++attempts[ScoreRecordCodec::AttemptOf(whole.mid(at, RecordSize))];
    for (qint64 at = 0; at < note.Records.size(); at += RecordSize) {
        const QByteArray mine = note.Records.mid(at, RecordSize);
        if (auto it = attempts.find(ScoreRecordCodec::AttemptOf(mine)); it != attempts.end() && it.value() > 0) {
            --it.value();
            landed += mine;
        }
    }
    return landed;
}
} // namespace

int ScoreFile::AppendOnce(const QueueSteps& queue, const ScoreRecord* next, std::vector<char>* windowAfter) const
{
    const QString path = Path();
    const auto RecordingFailed = [&path](int err) { ::RecordingFailed(path, err); };
    LockedScoreFile locked = Locked(Access::Write, RecordingFailed);
    const PosixFile& file = locked.File();
    // Measured under the write lock, so no other writer can move the end before the records go
    // there.
    const qint64 size = file.Size();
    if (size < 0)
        RecordingFailed(int(-size));
    QByteArray queued;
    std::optional<AppendNote> cutOff;
    // The queue is gathered under the same lock, so a queue shared by windows of this PC cannot be
    // appended twice.
    queue.Gather(queued, cutOff);
    const qint64 whole = WholeRecords(size);
    const qint64 queuedCount = queued.size() / RecordSize;
    // The + 1 makes room for `next`, so the last record number still fits a qint32.
    if (whole < 0 || whole + queuedCount + 1 >= std::numeric_limits<qint32>::max())
        RecordingFailed(EFBIG);
    // `next` always goes after the queued records.
    QByteArray records = queued + (next ? ScoreRecordCodec::Encode(*next) : QByteArray());
    if (cutOff)
        records = BackupComparison::Without(records, LandedOf(*cutOff, file, DataFolder));
    // A record of an older queue that has no note may have landed all the same.
    const qint64 window = std::min<qint64>(whole, LoadedScores::Window);
    QByteArray recent(qsizetype(window * RecordSize), Qt::Uninitialized);
    const qint64 got = file.ReadAt(recent.data(), recent.size(), (whole - window) * RecordSize);
    if (got < 0)
        RecordingFailed(int(-got));
    // A short read leaves only what was read for the check below.
    recent.truncate(qsizetype(got));
    records = BackupComparison::Without(records, recent);
    if (!records.isEmpty()) {
        const QStringList backups = BackupNames();
        try {
            // The note records where the records go (whole), the newest backup before them (empty
            // when there is none) and the exact bytes, so LandedOf can find them after a cut-off
            // append.
            queue.Note({whole, backups.isEmpty() ? QString() : backups.last(), records});
        } catch (const FatalError&) {
            // Without the note a cut-off append is still found among the last records.
        }
        // Written after the last whole record, over any partial tail.
        if (const int err = file.WriteAt(records, whole * RecordSize))
            RecordingFailed(err);
        if (const int err = file.Sync())
            RecordingFailed(err);
    }
    ScoreRewrite::PauseForTestAt("appended");
    // Called even when every record was already there, since then they are all in the file.
    queue.Done(queued);
    if (windowAfter) {
        // With a window of 20000, 20000 recent records and 3 appended, keep is 20000 records'
        // bytes, taken as the last 19997 recent records followed by the 3.
        const qsizetype all = recent.size() + records.size();
        const qsizetype keep = std::min<qsizetype>(all, qsizetype(LoadedScores::Window) * RecordSize);
        windowAfter->resize(std::size_t(keep));
        // The window's end: the records appended, after the end of what was there.
        const qsizetype fromRecords = std::min(keep, records.size());
        const qsizetype fromRecent = keep - fromRecords;
        std::copy(recent.constEnd() - fromRecent, recent.constEnd(), windowAfter->data());
        std::copy(records.constEnd() - fromRecords, records.constEnd(), windowAfter->data() + fromRecent);
    }
    locked.Unlock();
    // Synced already: what close might still report was never in doubt.
    locked.Close();
    // The count of queued records gathered, before any were left out as already landed.
    return int(queuedCount);
}

void ScoreFile::LoadScoreRecords(LoadedScores& scores, const std::vector<ScoreRecord>& pending, bool shareAway) const
{
    const QString path = Path();
    std::vector<char>& buffer = scores.ReadBuffer;
    qint64 count = 0;
    // A copy, so TryOnce affects only this load and not the caller's ScoreFile.
    ScoreFile attempt = *this;
    if (shareAway)
        attempt.TryOnce();
    try {
        count = attempt.ReadLastWhole(LoadedScores::Window, std::numeric_limits<qint32>::max(), buffer,
                                      [&path, &scores](int stage, int err, qint64 recordNumber) {
                                          ::LoadFailed(path, FirstSlot(scores), stage, err, recordNumber);
                                      });
        // Remembered so that a later load with the share away can fall back on this window.
        scores.WindowRecords = count;
    } catch (const Unreachable&) {
        // This PC's attempts wait for the share: the last window read stands in for the file.
        if (!shareAway)
            throw;
        // ReadBuffer still holds the last window that was read, since LoadBuffer writes pending
        // records only after its first WindowRecords records.
        count = scores.WindowRecords;
    }
    LoadBuffer(scores, count, pending);
}

void ScoreFile::LoadWindow(LoadedScores& scores, std::vector<char>&& window, const std::vector<ScoreRecord>& pending)
{
    // A partial record at the end of `window` is not counted.
    const qint64 count = qint64(window.size()) / RecordSize;
    scores.ReadBuffer = std::move(window);
    scores.WindowRecords = count;
    LoadBuffer(scores, count, pending);
}

void ScoreFile::LoadBuffer(LoadedScores& scores, qint64 count, const std::vector<ScoreRecord>& pending)
{
    std::vector<char>& buffer = scores.ReadBuffer;
    if (!pending.empty()) {
        // Pending records go right after the window, at byte offset (count + i) * RecordSize; the
        // buffer grows to fit them and never shrinks.
        const qint64 all = count + qint64(pending.size());
        buffer.resize(std::max<size_t>(buffer.size(), size_t(all * RecordSize)));
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const QByteArray b = ScoreRecordCodec::Encode(pending[i]);
            std::copy(b.constData(), b.constData() + RecordSize, buffer.data() + (count + qint64(i)) * RecordSize);
        }
        count = all;
    }
    // The file's window itself stays as read, for the next time.
    ScoreWindowLoader::Load(scores, buffer.data(), count * RecordSize);
}

std::vector<char> ScoreFile::ReadLastRecordBytes(qint64 count) const
{
    const QString path = Path();
    std::vector<char> buffer;
    // No record limit here, so any file size is read and EFBIG is never raised for the count.
    const qint64 got = ReadLastWhole(count, std::numeric_limits<qint64>::max(), buffer,
                                     [&path](int stage, int err, qint64 recordNumber) {
                                         ::LoadFailed(path, ScoreRecord(), stage, err, recordNumber);
                                     });
    // Trims the buffer to the records actually read.
    buffer.resize(std::size_t(got) * RecordSize);
    return buffer;
}

std::vector<ScoreRecord> ScoreFile::ReadLastRecords(qint64 count) const
{
    const std::vector<char> buffer = ReadLastRecordBytes(count);
    std::vector<ScoreRecord> records;
    records.reserve(buffer.size() / RecordSize);
    // A trailing partial record, if any, is not decoded.
    for (std::size_t at = 0; at + RecordSize <= buffer.size(); at += RecordSize)
        records.push_back(ScoreRecordCodec::Decode(buffer.data() + at));
    return records;
}

qint32 ScoreFile::RecordCount() const
{
    const QString path = Path();
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("読み込み"), err); };
    const LockedScoreFile locked = Locked(Access::Read, fail);
    const PosixFile& file = locked.File();
    const qint64 size = file.Size();
    if (size < 0)
        fail(int(-size));
    const qint64 records = WholeRecords(size);
    // Only a count beyond qint32 fails, so the cast below cannot overflow.
    if (records < 0)
        fail(EFBIG);
    locked.Unlock();
    return qint32(records);
}

ScoreRecord ScoreFile::ReadRecord(qint32 n) const
{
    const QString path = Path();
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("読み込み"), err); };
    const LockedScoreFile locked = Locked(Access::Read, fail);
    const PosixFile& file = locked.File();
    char bytes[RecordSize];
    // A number below 1 reads nothing and so is reported as no such record; record 3 is read at 2 *
    // RecordSize.
    const qint64 got = n >= 1 ? file.ReadAt(bytes, RecordSize, qint64(n - 1) * RecordSize) : 0;
    if (got < 0)
        fail(int(-got));
    // A short read means record n is past the end or only partly there.
    if (got < RecordSize)
        NoSuchRecord(path, n);
    locked.Unlock();
    return ScoreRecordCodec::Decode(bytes);
}

void ScoreFile::WriteRecord(qint32 n, const ScoreRecord& record, const ScoreRecord& expected) const
{
    const QString path = Path();
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("書き込み"), err); };
    const QByteArray bytes = ScoreRecordCodec::Encode(record);
    LockedScoreFile locked = Locked(Access::Write, fail);
    const PosixFile& file = locked.File();
    const qint64 size = file.Size();
    if (size < 0)
        fail(int(-size));
    // Only whole records count: in a 900-byte file with 44-byte records, n may be 1 to 20.
    if (n < 1 || n > size / RecordSize)
        NoSuchRecord(path, n);
    QByteArray now(RecordSize, Qt::Uninitialized);
    const qint64 got = file.ReadAt(now.data(), RecordSize, qint64(n - 1) * RecordSize);
    if (got < 0)
        fail(int(-got));
    // Compared byte for byte under the same write lock, so a change by another PC since the
    // teacher chose the record stops the write.
    if (now != ScoreRecordCodec::Encode(expected))
        RecordChanged(path, n);
    if (const int err = file.WriteAt(bytes, qint64(n - 1) * RecordSize))
        fail(err);
    if (const int err = file.Sync())
        fail(err);
    locked.Unlock();
    if (const int err = locked.Close())
        fail(err);
}

void ScoreFile::RemoveRecord(qint32 n, const ScoreRecord& expected) const
{
    const QString path = Path();
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("記録の削除"), err); };
    const LockedScoreFile locked = Locked(Access::Write, fail);
    const PosixFile& file = locked.File();
    ScoreRewrite::PauseForTestAt("locked");
    QByteArray old;
    if (const int err = file.ReadRest(old))
        fail(err);
    // Floors the content to whole records; any partial tail is dropped from the new content.
    const qint64 whole = old.size() / RecordSize * RecordSize;
    // In a file of 10 whole records, n = 10 is accepted and n = 11 is not.
    if (n < 1 || qint64(n) * RecordSize > whole)
        NoSuchRecord(path, n);
    const qint64 at = qint64(n - 1) * RecordSize;
    const QByteArray removed = old.mid(at, RecordSize);
    if (removed != ScoreRecordCodec::Encode(expected))
        RecordChanged(path, n);
    ScoreJournal journal;
    journal.What = ScoreJournal::Kind::Delete;
    journal.Record = n;
    journal.Removed = removed;
    BackupTails tails;
    // Append starts are carried only when every backup's start is known in the current content;
    // otherwise tails stay empty.
    if (const std::optional<BackupTails::Starts> starts = ScoreBackups(DataFolder).AppendStarts(old)) {
        tails.Before = *starts;
        // Starts past the removed record move up by one in the new content.
        tails.After = BackupTails::AfterRemoving(*starts, n - 1);
    }
    RewriteKeepingBackup(*this, file.Get(), old, old.left(at) + old.mid(at + RecordSize, whole - at - RecordSize), journal,
                         tails);
    locked.Unlock();
}

std::vector<ScoreFile::BackupInfo> ScoreFile::DescribeBackups() const
{
    const QString path = Path();
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("読み込み"), err); };
    QByteArray current;
    {
        // Read under the read lock in its own block, so the lock is released before the backups
        // are read.
        const LockedScoreFile locked = Locked(Access::Read, fail);
        const PosixFile& file = locked.File();
        if (const int err = file.ReadRest(current))
            fail(err);
        locked.Unlock();
    }
    std::vector<BackupInfo> infos;
    const ScoreBackups backups(DataFolder);
    const std::optional<BackupTails::Starts> starts = backups.AppendStarts(current);
    const QStringList names = BackupNames();
    // Backup names come oldest first and are walked in reverse, giving newest first.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        BackupInfo info;
        info.Name = *it;
        info.Made = ScoreBackups::MadeAt(*it);
        QByteArray bytes;
        if (const int err = PosixFile::ReadFile(DataFolder + *it, bytes)) {
            // An unreadable backup gets only a damage text; its Records, Differing and
            // KnowsAppended keep their defaults.
            info.Damage = QStringLiteral("読めません（%1）").arg(ErrorDescription(err));
        } else {
            info.Records = bytes.size() / RecordSize;
            info.Damage = BackupComparison::Damage(bytes);
            info.Differing = BackupComparison::Differing(current, bytes);
            // True only when the current content has a start for this backup and the backup's own
            // tails can be read.
            info.KnowsAppended = starts && starts->contains(*it) && backups.ReadTails(*it);
        }
        infos.push_back(info);
    }
    return infos;
}

void ScoreFile::RestoreBackup(const QString& name) const
{
    const QString path = Path();
    const QString backupPath = DataFolder + name;
    const auto fail = [&path](int err) { EditFailed(path, QStringLiteral("控えからの復元"), err); };
    const auto refuse = [&backupPath](const QString& why) {
        throw FatalError(QStringLiteral("この控えには戻せません（%1）。成績ファイルはそのままです。\n%2").arg(why, Native(backupPath)));
    };
    // Checked before taking the lock, so only a backup's name is ever joined to the data folder.
    if (!ScoreBackups::IsBackupName(name))
        refuse(QStringLiteral("控えの名前ではありません"));
    const LockedScoreFile locked = Locked(Access::Write, fail);
    const PosixFile& file = locked.File();
    ScoreRewrite::PauseForTestAt("locked");
    QByteArray current;
    if (const int err = file.ReadRest(current))
        fail(err);
    QByteArray chosen;
    if (const int err = PosixFile::ReadFile(backupPath, chosen))
        refuse(QStringLiteral("読めません: %1").arg(ErrorDescription(err)));
    // A damaged backup is refused before anything is written.
    if (const QString damage = BackupComparison::Damage(chosen); !damage.isEmpty())
        refuse(damage);
    // No pupil's attempt is lost to an undo: what was appended after the backup stays, at the end.
    ScoreJournal journal;
    journal.What = ScoreJournal::Kind::Restore;
    journal.Source = ScoreBackups::RestoreSource();
    const ScoreBackups backups(DataFolder);
    const std::optional<BackupTails::Starts> starts = backups.AppendStarts(current);
    const std::optional<BackupTails> chosenTails = backups.ReadTails(name);
    const qint64 whole = current.size() / RecordSize * RecordSize;
    BackupTails tails;
    QByteArray target;
    // Exact case: the backup's start lies inside the current whole records; with a start of 80 and
    // 100 whole records, the target is the backup followed by the last 20 records.
    if (starts && chosenTails && starts->contains(name) && starts->value(name) * RecordSize <= whole) {
        const qint64 from = starts->value(name) * RecordSize;
        // A partial tail in the current content is not carried over.
        target = chosen + current.mid(from, whole - from);
        tails.Before = *starts;
        tails.After = BackupTails::AfterRestoring(*starts, name, chosen.size() / RecordSize, *chosenTails);
    } else {
        // A backup of an older version, or one whose note is lost: the records it does not hold.
        target = chosen + BackupComparison::AppendedAfter(current, chosen);
        if (starts)
            tails.Before = *starts;
    }
    // The current content becomes a backup of its own, so the restore itself can be undone.
    RewriteKeepingBackup(*this, file.Get(), current, target, journal, tails);
    locked.Unlock();
}
