#pragma once
#include "attempt_end/AttemptEndPresenter.h"
#include <QJsonObject>

// The attempt end screen's state as the page renders it.
class EndFrame {
public:
    static QJsonObject Of(const AttemptEndPresenter::Screen& shown);
};
