#pragma once

// The two totals each row of the name screen shows after the name, in the order of the options
// above the list.
enum class NameTotals {
    CountsTodayAndAllTime,  // 回数(今日／今まで）: today's attempts / all attempts
    PointsTodayAndAllTime,  // ポイント（今日／今まで）: today's points / all points
    TodayPointsAndCount,    // 本日（ポイント／回数）: today's points / today's attempts
    AllTimePointsAndCount,  // 今まで（ポイント／回数）: all points / all attempts
};

inline constexpr int NameTotalsCount = 4;
