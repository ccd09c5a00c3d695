/*
 * Turns the roster and the result tables into the rows of the name screen. Build makes one hidden
 * row per listed pupil: reference year, grade, name padded to a fixed field, two total columns,
 * "*" and the pupil number. It then sorts those rows in Japanese collation. Select must follow
 * Build: it walks the sorted rows backwards and keeps those the grade selector passes. Each kept
 * row drops its year prefix and gives a visible text ending before "*" and a pupil text that keeps
 * it. PupilNumber reads the number back from a pupil text.
 */
#include "roster/NameList.h"
#include "roster/RosterEntry.h"
#include "records/ResultTables.h"
#include "roster/RosterFile.h"
#include "roster/RosterTables.h"
#include <QCollator>
#include <algorithm>

const QString NameList::DashRow = QStringLiteral("－－－－－－");

namespace {
// The last `width` characters of blanks followed by the number.
QString RightAligned(qint64 n, int width)
{
    // Example: n = 42, width 3 gives " 42".
    const QString digits = QString::number(n);
    return (QString(width, u' ') + digits).right(width);
}
} // namespace

QString NameList::TodayCountColumn(qint64 n)
{
    // A zero prints blanks in place of the digits and 回; the other three columns do the same.
    return n == 0 ? QStringLiteral("     ") : RightAligned(n, 3) + QStringLiteral("回");
}

QString NameList::TodayPointsColumn(qint64 n)
{
    return n == 0 ? QStringLiteral("  　") : RightAligned(n, 4);
}

QString NameList::AllCountColumn(qint64 n)
{
    return n == 0 ? QStringLiteral("     　") : RightAligned(n, 5) + QStringLiteral("回");
}

QString NameList::AllPointsColumn(qint64 n)
{
    return n == 0 ? QStringLiteral("       ") : RightAligned(n, 7);
}

QString NameList::HiddenRow(const RosterEntry& entry, int gradeIndex, NameTotals totals, qint64 todayCount,
                            qint64 todayPoints, qint64 allCount, qint64 allPoints)
{
    QString first;
    QString second;
    // The chosen option decides which two columns appear and in what order, as the enum's comments
    // list.
    switch (totals) {
    case NameTotals::CountsTodayAndAllTime:
        first = TodayCountColumn(todayCount);
        second = AllCountColumn(allCount);
        break;
    case NameTotals::PointsTodayAndAllTime:
        first = TodayPointsColumn(todayPoints);
        second = AllPointsColumn(allPoints);
        break;
    case NameTotals::TodayPointsAndCount:
        first = TodayPointsColumn(todayPoints);
        second = TodayCountColumn(todayCount);
        break;
    case NameTotals::AllTimePointsAndCount:
        first = AllPointsColumn(allPoints);
        second = AllCountColumn(allCount);
        break;
    default:
        // Build drops a row that comes back empty.
        return {};
    }
    // The name field is 11 characters wide for a grade index of 0 or less, except under
    // today/all-time points; it is 9 otherwise.
    const int k = (gradeIndex <= 0 && totals != NameTotals::PointsTodayAndAllTime) ? 11 : 9;
    const QString grade = RosterFile::RowGradeText(gradeIndex);
    QString name = RosterFile::TrimBlanks(entry.Name);
    // A long name is cut so that the totals still start in the same column.
    const qsizetype room = std::max<qsizetype>(0, k - grade.size() - 1);
    if (name.size() > room)
        name = name.left(room);
    // Example: k 9 and a 2-character grade leave room 6; a 3-character name gets 9 − (2 + 1 + 3) =
    // 3 ideographic spaces, and an 8-character name is cut to 6 and gets none.
    const qsizetype filler = std::max<qsizetype>(0, k - (grade.size() + 1 + name.size()));
    QString row;
    row.reserve(64);
    // The year digits lead the text, so the whole-text sort compares them first; Select strips
    // them again using PrefixLength.
    row += QString::number(entry.RefYear);
    row += grade;
    row += u' ';
    row += name;
    row += QString(filler, QChar(0x3000));
    row += first;
    row += u'/';
    row += second;
    row += u'*';
    // PupilNumber finds this number after the last "*".
    row += QString::number(entry.Number);
    return row;
}

void NameList::Build(const RosterTables& r, const ResultTables& t, NameTotals totals)
{
    SchoolYear = r.SchoolYear;
    SortedRows.clear();
    SortedRows.reserve(std::size_t(r.ListedCount));
    // RosterTable is read from index 1 through ListedCount inclusive.
    for (int p = 1; p <= r.ListedCount; ++p) {
        const RosterEntry& e = r.RosterTable[p];
        const int n = e.Number;
        qint64 todayPoints = 0;
        qint64 allCount = 0;
        qint64 allPoints = 0;
        for (int level = Limits::FirstLevel; level <= Limits::LastLevel; ++level) {
            todayPoints += t.TodayPoints(level, n);
            allCount += t.AttemptCount(level, n);
            allPoints += t.TotalPoints(level, n);
        }
        // Today's count comes from TodayTotal, while the other three totals are sums over every
        // level.
        const QString text = HiddenRow(e, RosterFile::GradeIndex(e.RefYear, SchoolYear), totals,
                                       t.TodayTotal(n), todayPoints, allCount, allPoints);
        if (text.isEmpty())
            continue;
        SortedRows.push_back({text, e.RefYear, QString::number(e.RefYear).size()});
    }
    // The list control sorts its rows ascending by their whole text as Japanese text is sorted,
    // ignoring case; the keys are made once rather than in every comparison.
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(SortedRows.size());
    for (const Row& row : SortedRows)
        keys.push_back(collator.sortKey(row.Text));
    std::vector<std::size_t> order(SortedRows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorting indices with stable_sort keeps rows whose keys compare equal in roster order.
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<Row> sorted;
    sorted.reserve(SortedRows.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(SortedRows[i]));
    SortedRows = std::move(sorted);
}

void NameList::Select(const QString& selectorText)
{
    VisibleTexts.clear();
    PupilTexts.clear();
    VisibleTexts.reserve(qsizetype(SortedRows.size()) + 1);
    PupilTexts.reserve(qsizetype(SortedRows.size()));
    // The dash row comes first, so visible row r lines up with PupilTexts at r − 1.
    VisibleTexts << DashRow;
    // Read from the back, the rows come out in descending text order.
    for (auto it = SortedRows.rbegin(); it != SortedRows.rend(); ++it) {
        if (!RosterFile::SelectorPasses(selectorText, RosterFile::GradeIndex(it->RefYear, SchoolYear)))
            continue;
        // The pupil number follows the last "*": a name may hold one of its own.
        const qsizetype star = it->Text.lastIndexOf(u'*');
        // Example: for "2023…name 3/12*17" with a 4-digit prefix, the visible text runs from after
        // "2023" up to "/12", and the pupil text goes on through "*17".
        VisibleTexts << it->Text.mid(it->PrefixLength, star - it->PrefixLength);
        PupilTexts << it->Text.mid(it->PrefixLength);
    }
}

QStringList NameList::HiddenRows() const
{
    QStringList rows;
    rows.reserve(qsizetype(SortedRows.size()));
    for (const Row& r : SortedRows)
        rows << r.Text;
    return rows;
}

int NameList::PupilNumber(const QString& pupilRow)
{
    const qsizetype star = pupilRow.lastIndexOf(u'*');
    if (star < 0)
        return -1;
    bool ok = false;
    // Anything after the "*" that is not a whole number gives -1.
    const int n = pupilRow.mid(star + 1).toInt(&ok);
    return ok ? n : -1;
}
