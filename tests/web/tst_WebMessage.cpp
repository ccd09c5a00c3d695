/*
 * Data-driven Qt tests check that WebMessage::Parse accepts only a fixed set of JSON message
 * shapes and refuses everything else. Each accepted row gives raw bytes and the expected What,
 * Text, Number and Double values. Each refused row gives only bytes, and Parse must return an
 * empty optional for it.
 */
#include "web/WebMessage.h"
#include <QtTest>

// QTest columns need a registered metatype, so the enum can only be used as a column after this
// declaration.
Q_DECLARE_METATYPE(WebMessage::Type)

// What a page may send, and everything else refused.
class TestWebMessage : public QObject {
    Q_OBJECT
private slots:
    // Fields a type does not carry are expected to read as an empty string, 0 and false, so every
    // row fills all four columns.
    void accepted_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<WebMessage::Type>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("twice");
        QTest::newRow("hello, new tab") << QByteArray(R"({"type":"hello","session":""})") << WebMessage::Type::Hello << "" << 0 << false;
        QTest::newRow("hello, back") << QByteArray(R"({"type":"hello","session":"ab12"})") << WebMessage::Type::Hello << "ab12" << 0 << false;
        QTest::newRow("totals") << QByteArray(R"({"type":"totals","value":3})") << WebMessage::Type::Totals << "" << 3 << false;
        // The full-width digit and the full-width plus below check that non-ASCII text passes
        // through unchanged.
        QTest::newRow("grade") << QByteArray(R"({"type":"grade","text":"中１"})") << WebMessage::Type::Grade << "中１" << 0 << false;
        // The JSON "double" field is expected in Double, and "index" in Number.
        QTest::newRow("row") << QByteArray(R"({"type":"row","index":12,"double":true})") << WebMessage::Type::Row << "" << 12 << true;
        QTest::newRow("sign-in") << QByteArray(R"({"type":"signIn"})") << WebMessage::Type::SignIn << "" << 0 << false;
        QTest::newRow("a digit key") << QByteArray(R"({"type":"key","key":"7"})") << WebMessage::Type::Key << "7" << 0 << false;
        QTest::newRow("an arrow key") << QByteArray(R"({"type":"key","key":"ArrowRight"})") << WebMessage::Type::Key << "ArrowRight" << 0 << false;
        QTest::newRow("a full-width key") << QByteArray(R"({"type":"key","key":"＋"})") << WebMessage::Type::Key << "＋" << 0 << false;
        QTest::newRow("to the menu") << QByteArray(R"({"type":"menu"})") << WebMessage::Type::Menu << "" << 0 << false;
        QTest::newRow("the graph opened") << QByteArray(R"({"type":"graph","value":1})") << WebMessage::Type::Graph << "" << 1 << false;
        QTest::newRow("a graph level") << QByteArray(R"({"type":"graphLevel","value":4})") << WebMessage::Type::GraphLevel << "" << 4 << false;
        QTest::newRow("once more") << QByteArray(R"({"type":"retry"})") << WebMessage::Type::Retry << "" << 0 << false;
    }
    void accepted()
    {
        QFETCH(QByteArray, json);
        const std::optional<WebMessage> m = WebMessage::Parse(json);
        // The check stops the row before the optional is dereferenced below.
        QVERIFY(m);
        // QTEST compares against the named column of the current row.
        QTEST(m->What, "type");
        QTEST(m->Text, "text");
        QTEST(m->Number, "number");
        QTEST(m->Double, "twice");
    }

    // Rows cover broken or non-object JSON, a missing, unknown or non-string type, extra or
    // missing fields, and values of the wrong kind or out of range.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("hello");
        QTest::newRow("cut off") << QByteArray(R"({"type":"signIn")");
        QTest::newRow("an array") << QByteArray(R"([{"type":"signIn"}])");
        QTest::newRow("a string") << QByteArray(R"("signIn")");
        QTest::newRow("no type") << QByteArray(R"({"value":1})");
        QTest::newRow("unknown type") << QByteArray(R"({"type":"deleteRecord","index":1})");
        QTest::newRow("type of the wrong kind") << QByteArray(R"({"type":1})");
        QTest::newRow("a field too many") << QByteArray(R"({"type":"signIn","pupil":5})");
        QTest::newRow("a field missing") << QByteArray(R"({"type":"row","index":1})");
        // Totals of 3 pass above, while 4, -1, 1.5 and "1" must all fail.
        QTest::newRow("totals out of range") << QByteArray(R"({"type":"totals","value":4})");
        QTest::newRow("totals negative") << QByteArray(R"({"type":"totals","value":-1})");
        QTest::newRow("totals a fraction") << QByteArray(R"({"type":"totals","value":1.5})");
        QTest::newRow("totals a string") << QByteArray(R"({"type":"totals","value":"1"})");
        // 1e300 is valid JSON but far beyond an int.
        QTest::newRow("row huge") << QByteArray(R"({"type":"row","index":1e300,"double":false})");
        QTest::newRow("double not a bool") << QByteArray(R"({"type":"row","index":1,"double":1})");
        // A 65-character grade fails, while the short grade above passes.
        QTest::newRow("grade too long") << QByteArray(R"({"type":"grade","text":")") + QByteArray(65, 'a') + "\"}";
        QTest::newRow("graph neither open nor closed") << QByteArray(R"({"type":"graph","value":2})");
        // Level 4 passes above, while 36 must fail.
        QTest::newRow("graph level beyond the levels") << QByteArray(R"({"type":"graphLevel","value":36})");
        QTest::newRow("key empty") << QByteArray(R"({"type":"key","key":""})");
        // "ArrowRight" (10 characters) passes, but this 20-character key fails, as does an empty
        // one.
        QTest::newRow("key too long") << QByteArray(R"({"type":"key","key":"ArrowRightArrowRight"})");
        QTest::newRow("key a number") << QByteArray(R"({"type":"key","key":5})");
        QTest::newRow("retry with a level") << QByteArray(R"({"type":"retry","level":3})");
        // A 5000-byte session string must fail, even though the same hello shape passes with
        // "ab12".
        QTest::newRow("too many bytes") << QByteArray(R"({"type":"hello","session":")") + QByteArray(5000, 'a') + "\"}";
    }
    void refused()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!WebMessage::Parse(json));
    }
};

// The runner needs no GUI. The moc include is required because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(TestWebMessage)
#include "tst_WebMessage.moc"
