/*
 * Pins down how passwords are turned into their stored digits, read back and compared at login. A
 * character becomes its Windows-1252 code plus an offset, written as three digits, and the offset
 * itself follows as the last group. Reading back therefore starts from the end of the text and
 * subtracts the offset from each group before it. An optional result keeps a damaged form (no
 * value) apart from an empty password (an empty value). Writing refuses what it cannot represent
 * by throwing db::Error.
 */
#include "bas_cvcrypt.h"
#include "error.h"
#include "types.h"

#include <QSet>
#include <QTest>

using namespace bas_cvcrypt;

class TestBasCvcrypt : public QObject {
    Q_OBJECT

private slots:
    // The stored form: three digits per character (code plus offset), then the offset.
    void storedForm_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("stored");
        // a, b and c are 97, 98 and 99; plus 5 they give 102, 103 and 104, and 005 closes the
        // form.
        QTest::newRow("abc, offset 5") << QStringLiteral("abc") << 5 << QStringLiteral("102103104005");
        // 255 plus 100 is the largest possible sum, 355, so a group never needs a fourth digit.
        QTest::newRow("code 255 with offset 100") << QStringLiteral("\u00ff") << 100 << QStringLiteral("355100");
        // A is 65, so the sum 66 is padded to 066; the padding keeps the groups aligned.
        QTest::newRow("offset 1") << QStringLiteral("A") << 1 << QStringLiteral("066001");
        // The blanks are encoded like other characters: 32 plus 10 gives 042 at both ends.
        QTest::newRow("outer blanks kept") << QStringLiteral(" pw ") << 10 << QStringLiteral("042122129042010");
        // Windows-1252 codes: "€" is 128, as the workstations always wrote it.
        QTest::newRow("euro, offset 5") << QStringLiteral("\u20ac1") << 5 << QStringLiteral("133054005");
        // The two signs have the Windows-1252 codes 153 and 159, which become 154 and 160,
        // although their Unicode values lie far above 255.
        QTest::newRow("typographic signs") << QStringLiteral("\u2122\u0178") << 1 << QStringLiteral("154160001");
    }
    void storedForm()
    {
        QFETCH(QString, password);
        QFETCH(int, offset);
        QFETCH(QString, stored);
        // The stored form is a QVariant because it can also be Null, hence toString before
        // comparing.
        QCOMPARE(scramblePassword(password, offset).toString(), stored);
        QCOMPARE(unscramblePassword(stored), std::optional<QString>(password));
    }

    // Every offset gives a form of whole groups that reads back as the password, blanks
    // at either end included.
    void everyOffsetReadsBack_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("letters") << QStringLiteral("Secret");
        QTest::newRow("fifteen characters") << QStringLiteral("a1!B2@c3#D4$e5%");
        QTest::newRow("leading blank") << QStringLiteral(" admin");
        QTest::newRow("trailing blank") << QStringLiteral("admin ");
        QTest::newRow("blank only") << QStringLiteral(" ");
        QTest::newRow("Latin-1 extremes") << QStringLiteral("\u0001\u00ff\u00e9");
        // These signs have codes between 128 and 159 in Windows-1252, where Latin-1 has control
        // characters instead.
        QTest::newRow("Windows-1252 signs") << QStringLiteral("\u20ac\u201c\u2026\u0152");
    }
    void everyOffsetReadsBack()
    {
        QFETCH(QString, password);
        // 1 to 100 is the whole accepted range; 0 and 101 are refused further down.
        for (int offset = 1; offset <= 100; ++offset) {
            const QString stored = scramblePassword(password, offset).toString();
            // One group per character plus one for the offset: Secret has 6 characters, so its
            // form has 3 * 7 = 21 digits.
            QCOMPARE(stored.size(), 3 * (password.size() + 1));
            QCOMPARE(unscramblePassword(stored), std::optional<QString>(password));
            QVERIFY(passwordMatches(password, stored));
        }
    }

    // Each scrambling draws its own offset, so one password gets different stored forms.
    void offsetsAreDrawnAnew()
    {
        QSet<QString> forms;
        // With offsets drawn evenly from a hundred values, 30 equal draws in a row are practically
        // impossible, so the size check on the set does not fail by chance.
        for (int i = 0; i < 30; ++i) {
            const QString stored = scramblePassword(QStringLiteral("letmein")).toString();
            // The last three digits are the offset group.
            const int offset = stored.right(3).toInt();
            QVERIFY2(offset >= 1 && offset <= 100, qPrintable(stored));
            QCOMPARE(unscramblePassword(stored), std::optional<QString>(QStringLiteral("letmein")));
            forms.insert(stored);
        }
        QVERIFY(forms.size() > 1);
    }

    void noPassword()
    {
        // A missing password and an empty one are both stored as Null. Reading back Null or empty
        // text gives an empty password that is present, not the missing value that marks damage.
        QVERIFY(db::isNull(scramblePassword(QVariant())));
        QVERIFY(db::isNull(scramblePassword(QStringLiteral(""))));
        QCOMPARE(unscramblePassword(QVariant()), std::optional<QString>(QString()));
        QCOMPARE(unscramblePassword(QStringLiteral("")), std::optional<QString>(QString()));
    }

    // A password that cannot be written in the stored form is refused rather than stored
    // as a form that reads back as something else.
    void refusedPasswords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("offset");
        QTest::newRow("character outside Windows-1252") << QStringLiteral("pa\u0142ss") << 5;
        // This character takes two UTF-16 units, so a check that looks at single units must refuse
        // it as well.
        QTest::newRow("character beyond 16 bits") << QStringLiteral("pa\U0001F600") << 5;
        // 0 and 101 lie just outside the accepted range on either side.
        QTest::newRow("offset 0") << QStringLiteral("abc") << 0;
        QTest::newRow("offset 101") << QStringLiteral("abc") << 101;
    }
    // The windows name the first character the stored form cannot hold.
    void unstorableCharacters_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("character");
        // An empty expected character stands for no offending character at all, which value_or
        // produces from the missing result.
        QTest::newRow("all storable") << QStringLiteral("\u20acuro \u00e9t\u00e9") << QString();
        // Two characters are unstorable here, but the first one alone is reported.
        QTest::newRow("one outside") << QStringLiteral("\u20ac\u0142\u0107") << QStringLiteral("\u0142");
        // The whole surrogate pair comes back, not its first half, so that the character can be
        // shown in a message.
        QTest::newRow("beyond 16 bits") << QStringLiteral("a\U0001F600") << QStringLiteral("\U0001F600");
    }
    void unstorableCharacters()
    {
        QFETCH(QString, password);
        QFETCH(QString, character);
        QCOMPARE(unstorableCharacter(password).value_or(QString()), character);
    }

    void refusedPasswords()
    {
        QFETCH(QString, password);
        QFETCH(int, offset);
        // Stays 0 if nothing is thrown, so a password that is wrongly accepted fails the
        // comparison with 5.
        long number = 0;
        try {
            scramblePassword(password, offset);
        } catch (const db::Error &e) {
            number = e.number();
        }
        QCOMPARE(number, 5L);
    }

    // Stored forms as they may be found in the tables, and what the login makes of them.
    // A damaged form holds no password at all: neither the empty nor any other typed
    // password gets through.
    void login_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        // readable tells whether the form can be decoded, accepted whether the typed text gets
        // through. A wrong password against a sound form is readable but not accepted.
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("accepted");

        // Fixed offsets keep the stored forms the same in each run.
        const QVariant secret = scramblePassword(QStringLiteral("Secret"), 42);
        const QVariant blanked = scramblePassword(QStringLiteral(" pw "), 7);
        QTest::newRow("same password") << secret << QStringLiteral("Secret") << true << true;
        // The login comparison ignores letter case, unlike the check of the two boxes in the
        // change password window.
        QTest::newRow("other letter case") << secret << QStringLiteral("sECRET") << true << true;
        QTest::newRow("wrong password") << secret << QStringLiteral("Secrets") << true << false;
        QTest::newRow("empty typed, password stored") << secret << QString() << true << false;
        QTest::newRow("outer blanks typed") << blanked << QStringLiteral(" pw ") << true << true;
        QTest::newRow("outer blanks left out") << blanked << QStringLiteral("pw") << true << false;
        QTest::newRow("Null stored, empty typed") << QVariant() << QString() << true << true;
        QTest::newRow("Null stored, password typed") << QVariant() << QStringLiteral("x") << true << false;
        QTest::newRow("empty stored, empty typed") << QVariant(QStringLiteral("")) << QString() << true << true;
        // The last three digits give offset 5, which leaves 102, 103 and a short group 10. Less 5
        // these are a, b and code 5, so a two-digit final group still counts as readable.
        QTest::newRow("shorter last group") << QVariant(QStringLiteral("10210310005")) << QStringLiteral("ab\u0005")
                                            << true << true;
        QTest::newRow("damaged: two digits") << QVariant(QStringLiteral("12")) << QString() << false << false;
        // An offset with no character before it is not an empty password, since that is stored as
        // Null.
        QTest::newRow("damaged: offset alone") << QVariant(QStringLiteral("005")) << QString() << false << false;
        QTest::newRow("damaged: letter") << QVariant(QStringLiteral("10210x104005")) << QStringLiteral("abc") << false
                                         << false;
        // The leading blank is not trimmed away, although the digits after it would read as abc.
        QTest::newRow("damaged: blank") << QVariant(QStringLiteral(" 102103104005")) << QStringLiteral("abc") << false
                                        << false;
        // 999 less 5 is 994, beyond the highest code.
        QTest::newRow("damaged: code above 255") << QVariant(QStringLiteral("999005")) << QString() << false << false;
        // 2 less 5 is -3, so the group cannot have come from this offset.
        QTest::newRow("damaged: code below 0") << QVariant(QStringLiteral("002005")) << QString() << false << false;
    }
    void login()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, readable);
        QFETCH(bool, accepted);
        QCOMPARE(unscramblePassword(stored).has_value(), readable);
        QCOMPARE(passwordMatches(typed, stored), accepted);
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestBasCvcrypt)
#include "tst_bas_cvcrypt.moc"
