#pragma once
#include "sound/SoundTable.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The school's wave files, read into memory when the server starts and served at /sound/N.wav, so
// that a browser plays the cues the desktop program would play. A request names only a number in
// this list: nothing a browser sends reaches the sound folder.
class WebSounds {
public:
    // A larger wave file is not served (a cue is a second or two).
    static constexpr qint64 MaxFileBytes = 8 << 20;
    static constexpr qint64 MaxTotalBytes = 128 << 20;

    // Reads the sound list in `folder` (ending with "/"), the files it names and the fixed cues
    // beside them. What cannot be read is left out, with a line in `problems`; that cue stays silent.
    void Load(const QString& folder, QStringList* problems);
    // The sound list as read by Load, which every tab's cues draw from.
    const SoundTable& Table() const { return List; }
    // The address the page plays the wave file at `wavePath` from; empty when it is not served.
    QString UrlOf(const QString& wavePath) const;
    // The wave file served at `urlPath`, or nothing.
    std::optional<QByteArray> Find(const QString& urlPath) const;

private:
    SoundTable List;
    QStringList Paths;
    QList<QByteArray> Bytes;
};
