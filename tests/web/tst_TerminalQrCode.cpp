#include "web/TerminalQrCode.h"
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The QR code the server prints reads back, with a real decoder, as the address it was made of.
class TestTerminalQrCode : public QObject {
    Q_OBJECT

    // The printed code as a picture: each character one module wide and two high, light modules
    // white, the rest black, eight pixels to a module.
    static QImage Picture(const QString& code)
    {
        const QStringList lines = code.split(u'\n', Qt::SkipEmptyParts);
        constexpr int Scale = 8;
        QImage image(int(lines.first().size()) * Scale, int(lines.size()) * 2 * Scale, QImage::Format_Grayscale8);
        image.fill(Qt::black);
        QPainter p(&image);
        for (int row = 0; row < lines.size(); ++row)
            for (int x = 0; x < lines[row].size(); ++x) {
                const QChar c = lines[row][x];
                const bool top = c == u'█' || c == u'▀';
                const bool bottom = c == u'█' || c == u'▄';
                if (top)
                    p.fillRect(x * Scale, row * 2 * Scale, Scale, Scale, Qt::white);
                if (bottom)
                    p.fillRect(x * Scale, (row * 2 + 1) * Scale, Scale, Scale, Qt::white);
            }
        // A margin of light around it, as a screen's background gives.
        QImage framed(image.width() + 16 * Scale, image.height() + 16 * Scale, QImage::Format_Grayscale8);
        framed.fill(Qt::white);
        QPainter(&framed).drawImage(8 * Scale, 8 * Scale, image);
        return framed;
    }

private slots:
    void readsBack_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("a school's Wi-Fi") << "http://192.168.1.20:8080/";
        QTest::newRow("TLS, another port") << "https://10.0.12.250:8443/";
        QTest::newRow("IPv6") << "http://[fd12:3456:789a::20]:8080/";
    }
    void readsBack()
    {
        QFETCH(QString, address);
        const QString code = TerminalQrCode::Render(address);
        QVERIFY(!code.isEmpty());
        const QStringList lines = code.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            QCOMPARE(line.size(), lines.first().size());

        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        QVERIFY2(!zbarimg.isEmpty(), "zbarimg (zbar-tools) is needed to read the code back");
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        QVERIFY(Picture(code).save(png));
        QProcess decoder;
        decoder.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(decoder.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(decoder.readAllStandardOutput()).trimmed(), address);
    }
};

QTEST_GUILESS_MAIN(TestTerminalQrCode)
#include "tst_TerminalQrCode.moc"
