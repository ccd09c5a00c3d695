/*
 * Checks one JSON text from the page and turns it into a WebMessage, or gives nothing. The size is
 * checked first, then the JSON must parse to an object with a known "type". That type must come
 * with exactly its own keys, each of the right kind and range.
 */
#include "web/WebMessage.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Limits free text fields, counted in UTF-16 units.
constexpr int MaxTextLength = 64;
constexpr int MaxRow = 10000;
// "ArrowRight" is the longest key the drill takes.
constexpr int MaxKeyLength = 16;

bool ReadInt(const QJsonValue& v, int low, int high, int& out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // Only whole numbers in [low, high] pass: 2.5 fails, 4 fails for 0 to 3, and the string "2"
    // fails the isDouble test.
    if (d != double(qint64(d)) || d < low || d > high)
        return false;
    out = int(d);
    return true;
}

bool ReadText(const QJsonValue& v, QString& out)
{
    if (!v.isString() || v.toString().size() > MaxTextLength)
        return false;
    out = v.toString();
    return true;
}
} // namespace

std::optional<WebMessage> WebMessage::Parse(const QByteArray& json)
{
    // Checked before parsing, so an oversized text is never parsed.
    if (json.size() > MaxBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-string type reads as empty, matches no branch and gives nothing.
    const QString type = o.value(QLatin1String("type")).toString();
    WebMessage m;
    // Since an object's keys are unique, an equal count plus every named key present means exactly
    // these keys; one extra or missing key refuses the message.
    const auto only = [&o](std::initializer_list<const char*> keys) {
        if (o.size() != qsizetype(keys.size()))
            return false;
        for (const char* k : keys)
            if (!o.contains(QLatin1String(k)))
                return false;
        return true;
    };
    if (type == QLatin1String("hello")) {
        m.What = Type::Hello;
        if (!only({"type", "session"}) || !ReadText(o.value(QLatin1String("session")), m.Text))
            return std::nullopt;
    } else if (type == QLatin1String("totals")) {
        m.What = Type::Totals;
        if (!only({"type", "value"}) || !ReadInt(o.value(QLatin1String("value")), 0, 3, m.Number))
            return std::nullopt;
    } else if (type == QLatin1String("grade")) {
        m.What = Type::Grade;
        if (!only({"type", "text"}) || !ReadText(o.value(QLatin1String("text")), m.Text))
            return std::nullopt;
    } else if (type == QLatin1String("row")) {
        m.What = Type::Row;
        if (!only({"type", "index", "double"}) || !ReadInt(o.value(QLatin1String("index")), 0, MaxRow, m.Number)
            || !o.value(QLatin1String("double")).isBool())
            return std::nullopt;
        m.Double = o.value(QLatin1String("double")).toBool();
    } else if (type == QLatin1String("signIn")) {
        m.What = Type::SignIn;
        if (!only({"type"}))
            return std::nullopt;
    } else if (type == QLatin1String("view") || type == QLatin1String("display") || type == QLatin1String("period")) {
        const bool view = type == QLatin1String("view");
        const bool display = type == QLatin1String("display");
        m.What = view ? Type::View : display ? Type::Display : Type::Period;
        const int low = view || display ? 0 : 1;
        const int high = view ? 5 : display ? 2 : 5;
        if (!only({"type", "value"}) || !ReadInt(o.value(QLatin1String("value")), low, high, m.Number))
            return std::nullopt;
    } else if (type == QLatin1String("graph") || type == QLatin1String("graphLevel")) {
        const bool open = type == QLatin1String("graph");
        m.What = open ? Type::Graph : Type::GraphLevel;
        // graph takes 0 or 1, graphLevel 0 to 35; start below takes a level from 1 to 35.
        if (!only({"type", "value"}) || !ReadInt(o.value(QLatin1String("value")), 0, open ? 1 : 35, m.Number))
            return std::nullopt;
    } else if (type == QLatin1String("start")) {
        m.What = Type::Start;
        if (!only({"type", "level"}) || !ReadInt(o.value(QLatin1String("level")), 1, 35, m.Number))
            return std::nullopt;
    } else if (type == QLatin1String("back") || type == QLatin1String("menu") || type == QLatin1String("retry")) {
        m.What = type == QLatin1String("back") ? Type::Back : type == QLatin1String("menu") ? Type::Menu : Type::Retry;
        if (!only({"type"}))
            return std::nullopt;
    } else if (type == QLatin1String("key")) {
        m.What = Type::Key;
        // A key must be non-empty and at most MaxKeyLength characters, stricter than other texts.
        if (!only({"type", "key"}) || !ReadText(o.value(QLatin1String("key")), m.Text) || m.Text.isEmpty()
            || m.Text.size() > MaxKeyLength)
            return std::nullopt;
    } else {
        // An unknown type refuses the message.
        return std::nullopt;
    }
    return m;
}
