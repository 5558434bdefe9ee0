#include "engine.h"

#include <QTest>

// Stored text is decoded from UTF-8 by the layer's own decoder, which reads the
// common letters itself and leaves the rest to Qt: whatever the bytes, the text
// must be the one Qt's decoder gives, and a cell appended after other cells must
// leave those as they were.
class TestTextDecoding : public QObject {
    Q_OBJECT

private slots:
    void decodesAsQtDoes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("short ASCII") << QByteArray("PC-1") << true;
        QTest::newRow("ASCII longer than a word") << QByteArray("Hewlett-Packard ProDesk 400 G7") << true;
        QTest::newRow("a zero byte") << QByteArray("a\0b", 3) << true;
        QTest::newRow("two-byte letters") << QByteArray("Zürich Ærøskøbing") << false;
        QTest::newRow("letter right after a word of ASCII") << QByteArray("Abcdefghé") << false;
        QTest::newRow("three-byte dash and letters") << QByteArray("Bât. A – 3 Plzeň Ψ") << false;
        QTest::newRow("four-byte sign") << QByteArray("PC \xF0\x9F\x96\xA5 desk") << false;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFtext") << false;
        QTest::newRow("lone continuation byte") << QByteArray("ab\x80""cd") << false;
        QTest::newRow("two-byte sequence cut at the end") << QByteArray("ab\xC3") << false;
        QTest::newRow("three-byte sequence cut at the end") << QByteArray("ab\xE2\x80") << false;
        QTest::newRow("leader without its continuation") << QByteArray("\xC3""abc") << false;
        QTest::newRow("overlong two-byte") << QByteArray("a\xC0\x80z") << false;
        QTest::newRow("overlong three-byte") << QByteArray("a\xE0\x80\xAFz") << false;
        QTest::newRow("encoded surrogate") << QByteArray("a\xED\xA0\x80z") << false;
        QTest::newRow("Latin-1 text") << QByteArray("caf\xE9 cr\xE8me") << false;
        // ASCII is widened sixteen, then eight bytes at a time: letters at the edges of
        // those blocks, and texts a byte shorter and longer than a block.
        QTest::newRow("fifteen ASCII bytes") << QByteArray("x").repeated(15) << true;
        QTest::newRow("seventeen ASCII bytes") << QByteArray("x").repeated(17) << true;
        QTest::newRow("letter as the sixteenth byte") << QByteArray("x").repeated(15) + "é" + "yz" << false;
        QTest::newRow("letter right after a block of sixteen") << QByteArray("x").repeated(16) + "é" << false;
        QTest::newRow("letters between blocks") << QByteArray("Håkon Ångström – Ærøskøbing Šimůne ").repeated(3) << false;
        QTest::newRow("accented text of 256 bytes") << QByteArray("é").repeated(128) << false;
        QTest::newRow("accented text one byte longer") << "a" + QByteArray("é").repeated(128) << false;
        QTest::newRow("ASCII text one byte longer") << QByteArray("x").repeated(257) << true;
        QTest::newRow("four-byte sign in a long text") << QByteArray("ü").repeated(200) + "\xF0\x9F\x96\xA5" << false;
    }
    void decodesAsQtDoes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ascii);
        const QString expected = QString::fromUtf8(bytes);
        const QString text = db::detail::textOf(bytes.constData(), int(bytes.size()));
        QCOMPARE(text, expected);
        QVERIFY(!text.isNull()); // an empty text is not a Null
        QCOMPARE(text.utf16()[text.size()], u'\0'); // ends as every string does
        QString cells = QStringLiteral("Ünit|");
        QCOMPARE(db::detail::appendUtf8(cells, bytes.constData(), int(bytes.size())), ascii);
        QCOMPARE(cells, QStringLiteral("Ünit|") + expected);
    }
};

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_text_decoding.moc"
