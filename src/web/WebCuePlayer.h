#pragma once
#include "sound/SoundPlayer.h"
#include <functional>

// A tab's sound player: a cue is not played on the server but handed on, by its wave file, to be
// played by the browser. It returns at once and never fails, so the drill never waits for it.
class WebCuePlayer : public SoundPlayer {
public:
    explicit WebCuePlayer(std::function<void(const QString& wavePath)> handOn) : HandOn(std::move(handOn)) {}
    int Play(const QString& wavePath) override
    {
        if (HandOn)
            HandOn(wavePath);
        return 0;
    }
    QString ErrorText(int) const override { return QString(); }

private:
    std::function<void(const QString&)> HandOn;
};
