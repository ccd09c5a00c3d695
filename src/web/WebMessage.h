#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// One message a pupil's page sends: what the pupil did, as JSON of a few hundred bytes at most. Any
// other text (not JSON, not an object, an unknown type, a field of the wrong kind or out of range)
// is no message at all.
struct WebMessage {
    enum class Type {
        Hello,    // {"type":"hello","session":"<token or empty>"}: a tab opens or comes back
        Totals,   // {"type":"totals","value":0…3}: the name list's totals option
        Grade,    // {"type":"grade","text":"中１"}: the grade selector's choice
        Row,      // {"type":"row","index":n,"double":false}: a row of the name list tapped
        SignIn,   // {"type":"signIn"}: "O.K."
        View,     // {"type":"view","value":0…5}: one of the menu's lists (MenuView)
        Display,  // {"type":"display","value":0…2}: the menu's display strip (MenuDisplay)
        Period,   // {"type":"period","value":1…5}: the menu's period (ListPeriod)
        Start,    // {"type":"start","level":n}: a level's start button
        Back,     // {"type":"back"}: the way back to the name screen
        Key,      // {"type":"key","key":"ArrowLeft"}: a key of the drill, as KeyboardEvent.key names it
        Menu,     // {"type":"menu"}: the attempt end screen's "メニューへ"
        Retry,    // {"type":"retry"}: the attempt end screen's "もう一度"
        Graph,    // {"type":"graph","value":1}: the menu's time graph opened (1) or closed (0)
        GraphLevel, // {"type":"graphLevel","value":row}: a row of the graph's level list tapped
    };
    static constexpr int MaxBytes = 4096;

    Type What = Type::Hello;
    QString Text;     // Hello's session, Grade's text, Key's key
    int Number = 0;   // the value of Totals, View, Display, Period, Graph and GraphLevel; Row's index, Start's level
    bool Double = false;

    static std::optional<WebMessage> Parse(const QByteArray& json);
};
