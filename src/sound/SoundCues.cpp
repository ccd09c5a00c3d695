/*
 * Loads a list of wave file names for each cue and plays one picked at random. In the table, row 0
 * of columns 1 to 10 holds the cue name, rows 1 to 20 hold the file names and row 21 holds their
 * count. PickFile draws a row from that count. PlayCounted counts failures in a row of the correct
 * and wrong cues, so a lasting fault reaches RepeatedFailure.
 */
#include "sound/SoundCues.h"
#include "base/ItemReader.h"
#include "base/RandomSource.h"
#include "sound/SoundPlayer.h"

// Index 0 stays empty so that a column number indexes its cue name directly.
const char16_t* const SoundCues::CueNames[11] = {
    u"", u"正解音1", u"正解音2", u"間違い音1", u"間違い音2", u"最高音1",
    u"最高音2", u"自己最高音1", u"自己最高音2", u"自己最高音3", u"不合格音1"};

namespace {
enum CueColumn { CorrectColumn = 2, WrongColumn = 4, PersonalBestColumn = 8, OrdinaryFinishColumn = 10 };
// The cues that always play the same file.
const QString SchoolBestFile = QStringLiteral("最高1.wav");
const QString PassFile = QStringLiteral("合格.wav");
const QString WarningFile = QStringLiteral("警告1.wav");
}

SoundTable SoundCues::LoadSoundTable(const QString& soundFolder)
{
    SoundTable table;
    for (int column = 1; column <= 10; ++column)
        table.Cell[column][0] = QString::fromUtf16(CueNames[column]);

    auto reader = ItemReader::FromFile(soundFolder + QStringLiteral("新音ファイル.txt"));
    if (!reader)
        return table;
    while (auto item = reader->Next()) {
        for (int column = 1; column <= 10; ++column) {
            // Only an item equal to a cue name opens a group; other items are skipped.
            if (table.Cell[column][0] != *item)
                continue;
            for (int j = 1; j <= 21; ++j) {
                // After twenty names only a closing "*" belongs to the group; anything else is left
                // for the next group.
                if (j == 21) {
                    // The lookahead reads from a copy, which replaces reader only when the item is
                    // "*". Otherwise row 21 stays empty and the cue plays nothing.
                    ItemReader ahead = *reader;
                    const auto next = ahead.Next();
                    if (next && *next == u"*") {
                        reader = std::move(ahead);
                        table.Cell[column][21] = QString::number(20);
                    }
                    break;
                }
                const auto name = reader->Next();
                if (!name)
                    break;
                if (*name == u"*") {
                    // Example: "a", "b", "*" fills rows 1 and 2 and meets "*" at j = 3, giving a
                    // count of 2.
                    table.Cell[column][21] = QString::number(j - 1);
                    break;
                }
                table.Cell[column][j] = *name;
            }
            break; // the group's items are consumed; go on with the next item
        }
    }
    return table;
}

QString SoundCues::PickFile(int column) const
{
    const SoundTable& table = Table;
    const int n = table.Cell[column][21].toInt();
    if (n <= 0 || n > 20)
        return QString();
    const double r = Random ? Random->Next() : 0.0;
    // Example with a count of 3: r = 0.5 gives int(2.5), which is row 2. Without Random, r is 0
    // and row 1 always plays.
    const int j = qBound(1, int(r * n + 1), n);
    if (table.Cell[column][j].isEmpty())
        return QString();
    return Folder + table.Cell[column][j] + QStringLiteral(".wav");
}

QStringList SoundCues::WaveFiles(const SoundTable& table, const QString& soundFolder)
{
    QStringList files;
    for (int column = 1; column <= 10; ++column)
        for (int row = 1; row <= 20; ++row)
            if (!table.Cell[column][row].isEmpty())
                files << soundFolder + table.Cell[column][row] + QStringLiteral(".wav");
    files << soundFolder + SchoolBestFile << soundFolder + PassFile << soundFolder + WarningFile;
    files.removeDuplicates();
    return files;
}

int SoundCues::PlayFile(const QString& path) const
{
    // An empty path or a missing player returns 0, which PlayCounted treats as a success.
    if (path.isEmpty() || !Player)
        return 0;
    return Player->Play(path);
}

void SoundCues::PlayCounted(int column)
{
    const int code = PlayFile(PickFile(column));
    if (code == 0) {
        Failures = 0;
        return;
    }
    // Failures stops at 3, so the fourth failure in a row and each one after it reach
    // RepeatedFailure until a success resets the count.
    if (Failures < 3) {
        ++Failures;
        return;
    }
    const QString text = QStringLiteral("音声がでません。先生を呼びなさい。\r\n") + Player->ErrorText(code);
    if (RepeatedFailure)
        RepeatedFailure(QStringLiteral("音声エラー"), text);
}

void SoundCues::Correct() { PlayCounted(CorrectColumn); }
void SoundCues::Wrong() { PlayCounted(WrongColumn); }
void SoundCues::PersonalBest() { PlayFile(PickFile(PersonalBestColumn)); }
void SoundCues::OrdinaryFinish() { PlayFile(PickFile(OrdinaryFinishColumn)); }
void SoundCues::SchoolBest() { PlayFile(Folder + SchoolBestFile); }
void SoundCues::Pass() { PlayFile(Folder + PassFile); }
void SoundCues::Warning() { PlayFile(Folder + WarningFile); }
