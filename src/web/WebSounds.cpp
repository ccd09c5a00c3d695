/*
 * Reads the school's wave files into memory once and maps between their paths and the /sound/N.wav
 * addresses the pages play. N is a file's position in Paths and Bytes, which Load appends to
 * together.
 */
#include "web/WebSounds.h"
#include "sound/SoundCues.h"
#include <QFile>

void WebSounds::Load(const QString& folder, QStringList* problems)
{
    List = SoundCues::LoadSoundTable(folder);
    // Only files that are kept add to the total, so MaxTotalBytes caps the served set rather than
    // the folder.
    qint64 total = 0;
    for (const QString& path : SoundCues::WaveFiles(List, folder)) {
        QFile file(path);
        if (!file.exists())
            continue; // a cue the school has no file for is silent on the PCs too
        if (!file.open(QIODevice::ReadOnly)) {
            problems->append(QStringLiteral("音声ファイル「%1」を読めません: %2").arg(path, file.errorString()));
            continue;
        }
        // Size is checked before reading, so an oversized file is never loaded into memory.
        if (file.size() > MaxFileBytes || total + file.size() > MaxTotalBytes) {
            problems->append(QStringLiteral("音声ファイル「%1」は大きすぎるので、ブラウザーでは鳴らしません").arg(path));
            continue;
        }
        const QByteArray bytes = file.readAll();
        // A short read is treated like an unreadable file.
        if (bytes.size() != file.size()) {
            problems->append(QStringLiteral("音声ファイル「%1」を読めません: %2").arg(path, file.errorString()));
            continue;
        }
        total += bytes.size();
        Paths << path;
        Bytes << bytes;
    }
}

QString WebSounds::UrlOf(const QString& wavePath) const
{
    const qsizetype i = Paths.indexOf(wavePath);
    // For example, the third path kept is served at "/sound/2.wav".
    return i < 0 ? QString() : QStringLiteral("/sound/%1.wav").arg(i);
}

std::optional<QByteArray> WebSounds::Find(const QString& urlPath) const
{
    if (!urlPath.startsWith(QLatin1String("/sound/")) || !urlPath.endsWith(QLatin1String(".wav")))
        return std::nullopt;
    // Strips the seven characters of "/sound/" and the four of ".wav": "/sound/12.wav" yields
    // "12".
    const QStringView number = QStringView(urlPath).mid(7, urlPath.size() - 11);
    // At most four digits keeps the index between 0 and 9999, so toInt cannot overflow and the
    // index is never negative.
    if (number.isEmpty() || number.size() > 4)
        return std::nullopt;
    for (QChar c : number)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int i = number.toInt();
    if (i >= Bytes.size())
        return std::nullopt;
    return Bytes[i];
}
