#pragma once
#include <QByteArray>

// The 44 bytes of one record written out by hand: pupil 1234 timed out on level 3 at 18:00 on
// 10 December 2026, school code 12345.
inline QByteArray TimedOutRecordBytes()
{
    return QByteArray::fromHex(
        "00000000c0a3e640"   // Date 46366 (2026-12-10)
        "000000000000e83f"   // TimeOfDay 0.75 (18:00)
        "d204"               // Pupil 1234
        "0300"               // Level 3
        "9f860100"           // Seconds 99999
        "3132333435"         // "12345"
        "2020202020"         // five blanks
        "3020202020"         // "0" and four blanks
        "2020202020");       // blanks
}
