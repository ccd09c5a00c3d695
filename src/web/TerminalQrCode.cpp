/*
 * Encodes the text as a QR code with libqrencode (automatic version, level M, 8-bit mode,
 * case-sensitive). It then draws the code with half-block characters, two module rows per text
 * line, inside a quiet zone of two modules.
 */
#include "web/TerminalQrCode.h"
#include <qrencode.h>
#include <memory>

namespace {
constexpr int QuietZone = 2;
} // namespace

QString TerminalQrCode::Render(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The unique_ptr frees the code with QRcode_free on every return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return {};
    const int size = code->width;
    const int side = size + 2 * QuietZone;
    // Positions in the quiet zone count as light; inside the code, the low bit of each data byte
    // is the module's colour.
    const auto dark = [&](int x, int y) {
        x -= QuietZone;
        y -= QuietZone;
        return x >= 0 && y >= 0 && x < size && y < size && (code->data[y * size + x] & 1);
    };
    QString out;
    for (int y = 0; y < side; y += 2) {
        for (int x = 0; x < side; ++x) {
            // A light module is drawn. With a width of 21 the side is 25, giving 13 lines, and the
            // last line has only a top row, so its bottom counts as dark.
            const bool top = !dark(x, y);
            const bool bottom = y + 1 < side && !dark(x, y + 1);
            out += top && bottom ? u'█' : top ? u'▀' : bottom ? u'▄' : u' ';
        }
        out += u'\n';
    }
    return out;
}
