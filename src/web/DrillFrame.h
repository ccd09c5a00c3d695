#pragma once
#include <QJsonObject>
#include <QString>

class DrillModel;

// The drill screen's state as the page renders it: the header, the time bar and its markers, the
// eleven cells with their colours and twins, the hint, the guide lines, the prompt and the overlay
// of the attempt's end, all as the drill computed them.
class DrillFrame {
public:
    // `overlay` is the text over the screen while the attempt ends ("成績記録中", "時間切れ"), or empty.
    static QJsonObject Of(const DrillModel& drill, const QString& overlay);
};
