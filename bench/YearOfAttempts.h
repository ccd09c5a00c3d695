#pragma once
// The score file the start-up benchmarks read: `records` attempts of pupils 1 … `pupils` on levels
// 1–3, spread over the 400 days before `today` and the hours of a school day.
#include "base/OleDate.h"
#include "records/ScoreRecord.h"
#include "records/ScoreRecordCodec.h"
#include <QDate>
#include <QFile>
#include <QTime>

namespace YearOfAttempts {
inline void Write(const QString& path, const QDate& today, int records, int pupils)
{
    QFile scores(path);
    if (!scores.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the score file %s", qPrintable(path));
    for (int i = 0; i < records; ++i) {
        ScoreRecord r;
        r.Date = OleDate::FromDate(today.addDays(-(i % 400)));
        r.TimeOfDay = OleDate::FromTime(QTime(9 + i % 8, i % 60));
        r.Pupil = qint16(1 + i % pupils);
        r.Level = qint16(1 + i % 3);
        r.Seconds = 40 + i % 200;
        r.SchoolCode = QByteArray("12345");
        if (scores.write(ScoreRecordCodec::Encode(r)) != ScoreRecordCodec::Size)
            qFatal("cannot write the score file %s", qPrintable(path));
    }
    if (!scores.flush())
        qFatal("cannot write the score file %s", qPrintable(path));
}
} // namespace YearOfAttempts
