/*
 * Turns a DrillModel's current state into one JSON object tagged "drill" for the page to render.
 * It holds the header texts, the time bar as fractions of its track, one flag per marker, one
 * object per answer cell, the hint, the guide lines, the prompt and the overlay text. Each call
 * reads the model afresh, so a frame is only as current as the model was when it was built.
 */
#include "web/DrillFrame.h"
#include "drill/DrillModel.h"
#include <QJsonArray>

QJsonObject DrillFrame::Of(const DrillModel& d, const QString& overlay)
{
    QJsonObject o;
    o.insert(QLatin1String("screen"), QLatin1String("drill"));
    o.insert(QLatin1String("title"), d.Title());
    o.insert(QLatin1String("titleSize"), d.TitlePointSize());
    o.insert(QLatin1String("pupil"), d.PupilText());
    o.insert(QLatin1String("level"), d.LevelText());
    o.insert(QLatin1String("school"), d.SchoolText());
    o.insert(QLatin1String("minutes"), d.MinutesText());
    o.insert(QLatin1String("today"), d.TodayText());
    o.insert(QLatin1String("thisLevel"), d.ThisLevelText());
    o.insert(QLatin1String("remaining"), d.RemainingText());
    o.insert(QLatin1String("seconds"), d.SecondsFigure());
    // The bar's parts as shares of the track, which the page draws at its own size.
    const double track = d.TrackWidth() > 0 ? d.TrackWidth() : 1;
    o.insert(QLatin1String("elapsed"), d.ElapsedBarWidth() / track);
    o.insert(QLatin1String("target"), d.TargetZoneWidth() / track);
    // A hidden lowest zone is sent as 0 rather than its width, so the page can draw it
    // unconditionally.
    o.insert(QLatin1String("lowest"), d.LowestZoneShown() ? d.LowestZoneWidth() / track : 0.0);
    QJsonArray markers;
    // Index 0 of the array is FirstMarker, and the array runs through LastMarker inclusive.
    for (int n = TimeBar::FirstMarker; n <= TimeBar::LastMarker; ++n)
        markers.append(d.MarkerShown(n));
    o.insert(QLatin1String("markers"), markers);
    QJsonArray cells;
    // Cells are numbered from 1, so array index i holds cell i + 1. Colours go as QColor::name()
    // text, and "cursor" is true on the cursor's cell alone.
    for (int cell = 1; cell <= DrillModel::CellCount; ++cell)
        cells.append(QJsonObject{
            {"text", d.CellText(cell)},
            {"colour", d.CellColour(cell).name()},
            {"digit", d.CellDigitColour(cell).name()},
            {"shown", d.CellShown(cell)},
            {"cursor", d.CursorCell() == cell},
            {"twin", d.TwinText(cell)},
            {"twinShown", d.TwinShown(cell)},
        });
    o.insert(QLatin1String("cells"), cells);
    o.insert(QLatin1String("hint"), d.HintLabelText());
    o.insert(QLatin1String("hintShown"), d.HintShown());
    QJsonArray guides;
    for (int line = 1; line <= AnswerCells::GuideLineCount; ++line)
        guides.append(d.GuideLineShown(line));
    o.insert(QLatin1String("guides"), guides);
    o.insert(QLatin1String("promptShown"), d.ConfirmPromptShown());
    o.insert(QLatin1String("acceptCaption"), d.AcceptKeyCaption());
    o.insert(QLatin1String("overlay"), overlay);
    return o;
}
