#pragma once
#include <QString>

// A QR code of a short text (the address pupils type) drawn with block characters for a terminal,
// so that a tablet's camera can open it: two rows of modules to a line, light modules as blocks (a
// dark terminal's background is the code's dark), with the quiet zone around it.
class TerminalQrCode {
public:
    // The lines of the code, each ending in "\n"; empty when the text cannot be encoded.
    static QString Render(const QString& text);
};
