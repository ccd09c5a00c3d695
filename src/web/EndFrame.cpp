/*
 * Copies the attempt end presenter's Screen, field by field, into a JSON object tagged "end" for
 * the page.
 */
#include "web/EndFrame.h"

QJsonObject EndFrame::Of(const AttemptEndPresenter::Screen& s)
{
    QJsonObject o;
    o.insert(QLatin1String("screen"), QLatin1String("end"));
    o.insert(QLatin1String("title"), s.Title);
    o.insert(QLatin1String("level"), s.Level);
    o.insert(QLatin1String("pupil"), s.Pupil);
    o.insert(QLatin1String("time"), s.Time);
    o.insert(QLatin1String("points"), s.Points);
    o.insert(QLatin1String("todayTotal"), s.TodayTotal);
    o.insert(QLatin1String("todayLevel"), s.TodayLevel);
    o.insert(QLatin1String("note"), s.Note);
    o.insert(QLatin1String("message"), s.Message);
    // A hidden pass line or final picture goes as an empty string, so the page learns both whether
    // to show it and what to show from one field.
    o.insert(QLatin1String("passLine"), s.PassLineShown ? s.PassLine : QString());
    o.insert(QLatin1String("finalPicture"), s.FinalPictureShown ? AttemptOutcome::FinalLevelText : QString());
    o.insert(QLatin1String("menuShown"), s.MenuShown);
    o.insert(QLatin1String("menuEnabled"), s.MenuEnabled);
    o.insert(QLatin1String("retryShown"), s.RetryShown);
    // The focus requests go as a count rather than a flag, so each new request gives the page a
    // different value.
    o.insert(QLatin1String("focus"), double(s.MenuFocusRequests));
    return o;
}
