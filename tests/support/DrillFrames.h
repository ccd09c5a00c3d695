#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <functional>
#include <numeric>

// Reading the drill's frames as a pupil reads the screen: the problem, the cursor, and the right
// answer of every asked cell.
namespace DrillFrames {
// What the asked cells must hold, worked out from the two fractions the frame shows (cells 1–4:
// the first denominator and numerator, then the second's).
inline QMap<int, int> AnswersOf(const QJsonObject& frame)
{
    const QJsonArray cells = frame.value("cells").toArray();
    const auto value = [&cells](int cell) { return cells[cell - 1].toObject().value("text").toString().toInt(); };
    const int d1 = value(1), n1 = value(2), d2 = value(3), n2 = value(4);
    const int g = std::gcd(d1, d2);
    if (g == 0)
        return {};
    const int q1 = d1 / g, q2 = d2 / g;
    return {{5, g}, {6, q1}, {7, q2}, {8, g * q1 * q2}, {9, n1 * q2}, {11, n2 * q1}};
}

inline int CursorOf(const QJsonObject& frame)
{
    const QJsonArray cells = frame.value("cells").toArray();
    for (int i = 0; i < cells.size(); ++i)
        if (cells[i].toObject().value("cursor").toBool())
            return i + 1;
    return 0;
}

// What changes once a cell is done with (the space, the last key sent for it): the screen, the
// cursor, the problems left, the prompt, the overlay. A frame showing a change shows every key
// before it taken.
inline QString Progress(const QJsonObject& frame)
{
    return QStringList{frame.value("screen").toString(), QString::number(CursorOf(frame)), frame.value("remaining").toString(),
                       frame.value("promptShown").toBool() ? QStringLiteral("prompt") : QString(),
                       frame.value("overlay").toString()}.join(u'|');
}

// The keys that type `value` into a cell and leave it.
inline QStringList Typed(int value)
{
    QStringList keys;
    for (QChar c : QString::number(value))
        keys << QString(c);
    return keys << QStringLiteral(" ");
}

// Answers every asked cell of the problem shown, cell by cell: `shown` reads the drill as it is
// now, `keys` sends keys and returns once the drill has moved on (false when it did not).
inline bool Solve(const std::function<QJsonObject()>& shown, const std::function<bool(const QStringList&)>& keys)
{
    const QMap<int, int> answers = AnswersOf(shown());
    for (int guard = 0; guard < 8; ++guard) {
        const int cell = CursorOf(shown());
        if (!answers.contains(cell) || !keys(Typed(answers[cell])))
            return false;
        if (cell == 11)
            return true;
    }
    return false;
}
} // namespace DrillFrames
