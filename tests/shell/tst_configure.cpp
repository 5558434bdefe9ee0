/*
 * Drives the settings dialog the way a user does and compares three places: the boxes on screen,
 * the CVInit row in the back-end and the copy of the settings held by the session. A typical test
 * plants values in CVInit, opens the dialog, types or clicks, closes it by Change/Close or Cancel,
 * and then reads the row and the session again. Answers to message boxes and file prompts are
 * queued before the click that raises them. The layout test needs a screen of known size, which
 * main sets up before the application object exists.
 */
#include "admin_session.h"
#include "bas_cvSQL.h"
#include "shell_fixture.h"
#include "color_combo.h"
#include "frm_configureCorvane.h"
#include "recordset.h"
#include "window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ctl::MsgAnswer;

namespace {

// Reads the column through a new recordset on the back-end, so the result is what was really
// stored, not what the dialog or the session still holds.
QVariant setting(AdminSession &a, const char *column)
{
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM CVInit"), a.backEnd(), db::adOpenForwardOnly, db::adLockReadOnly);
    return rs.value(QLatin1String(column));
}

// While a dialog is open, open returns that same one, so a test that wants a new dialog has to
// close the old one first.
frm_configureCorvane &openDialog(AdminSession &a)
{
    frm_configureCorvane &w = frm_configureCorvane::open(a.session());
    w.ShowMe();
    return w;
}

bool isOpen()
{
    return ctl::isFormLoaded(QStringLiteral("frm_configureCorvane"));
}

// The user picks the colour at a position of a colour box's list.
void pick(ctl::ColorCombo *box, int index)
{
    box->setCurrentIndex(index);
    // Qt emits activated for a choice made by the user but not for setCurrentIndex, so the signal
    // is sent by hand to make the dialog see a pick.
    emit box->activated(index);
}

// Writes a plain red square and returns its path. The format is given explicitly, so a file named
// logo.gif still holds BMP data and can be refused for its ending alone. Tests use different sizes
// to tell by the side length which picture they are looking at.
QString bitmap(const QTemporaryDir &dir, const QString &name, int size = 10)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    image.save(path, "BMP");
    return path;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The session's numeric settings, by the CVInit column each comes from.
const std::pair<const char *, QString SessionState::*> numericSettings[] = {
    {"PODefaultTax", &SessionState::txt_PODefaultTax},
    {"CVEventWarnDays", &SessionState::txt_eventWarnDays},
    {"CVEventLateDays", &SessionState::txt_eventLateDays},
    {"CVPoWarnDays", &SessionState::txt_PoWarnDays},
    {"CVPoLateDays", &SessionState::txt_PoLateDays},
    {"CVLineItemDropDownDays", &SessionState::txt_CVLineItemDropDownDays},
    {"CVeventWarnColor", &SessionState::txt_warn},
    {"CVeventLateColor", &SessionState::txt_late},
    {"CVpoWarnColor", &SessionState::txt_poWarn},
    {"CVpoLateColor", &SessionState::txt_poLate},
    {"CVsftFlagColor", &SessionState::txt_sftFlag},
};

}

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. The
// engine column picks the database for the row. Behaviour that touches storage is mostly run on
// each engine, while checks of the boxes alone take the first engine. The one test without a _data
// slot names its engine itself.
class TestConfigure : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheStoredSettings_data() { testdb::addEngineRows(); }
    void opensOnTheStoredSettings();
    void changeCloseSavesAndCopiesIntoTheSession_data() { testdb::addEngineRows(); }
    void changeCloseSavesAndCopiesIntoTheSession();
    void cancelDropsTheEdits_data();
    void cancelDropsTheEdits();
    void everyPageFitsTheWorkspace_data();
    void everyPageFitsTheWorkspace();
    void numberBoxesAreRequired_data();
    void numberBoxesAreRequired();
    void leavingAnEmptyBoxKeepsTheFocus();
    void webSessionIsAtMostADay_data();
    void webSessionIsAtMostADay();
    void plusAndMinusStepTheNumber_data();
    void plusAndMinusStepTheNumber();
    void browseTakesBitmapsOnly_data();
    void browseTakesBitmapsOnly();
    void clearLogo_data() { testdb::addEngineRows(); }
    void clearLogo();
    void aRefusedSaveAsksWhetherToClose_data() { testdb::addEngineRows(); }
    void aRefusedSaveAsksWhetherToClose();
    void logoStaysOutOfSharedFiles_data();
    void logoStaysOutOfSharedFiles();
    void sessionTakesTheNumbersAsTheStartUpDoes_data();
    void sessionTakesTheNumbersAsTheStartUpDoes();
};

// Opens the dialog on planted values and checks what the boxes, captions, colour lists and logo
// show, then that opening it again keeps the same window.
void TestConfigure::opensOnTheStoredSettings()
{
    CV_ADMIN_SESSION(a);
    // The three colours cover the three cases: 255 is in the palette, 123 is not, and Null is no
    // colour at all.
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET CVeventLateColor = 255, CVsftFlagColor = NULL, CVpoWarnColor = 123, "
                                       "CVEventLateDays = 3, POCompanyName = 'Acme', CVpoXMLFile = 'Landscape'"));
    // The 12 by 12 picture is put into the session and not into the row, so its size proves below
    // where the dialog took its logo from.
    QPixmap sessionLogo(12, 12);
    sessionLogo.fill(Qt::blue);
    a.session().state.pic_companyLogo = sessionLogo;
    frm_configureCorvane &w = openDialog(a);
    QVERIFY(isOpen());
    QCOMPARE(w.windowTitle(), QStringLiteral("Configure Corvane"));
    QCOMPARE(w.tab_configure->currentIndex(), 0);
    QCOMPARE(w.tab_po->currentIndex(), 0);
    QStringList pages;
    for (int i = 0; i < w.tab_configure->count(); ++i)
        pages << w.tab_configure->tabText(i);
    QCOMPARE(pages, QStringList({"Administrative", "Inventory", "Help Desk", "Purchasing", "IIS Help Desk Interface"}));
    // Every colour box offers the palette in its order.
    for (ctl::ColorCombo *box : w.findChildren<ctl::ColorCombo *>()) {
        QList<long> colours;
        for (int i = 0; i < box->count(); ++i)
            colours << box->colorAt(i);
        QCOMPARE(colours, frm_configureCorvane::palette());
    }
    // Without this count the loop above would also pass on a dialog that has no colour boxes.
    QCOMPARE(w.findChildren<ctl::ColorCombo *>().size(), 5);
    // The fallback of -1 keeps an empty selection from passing as a colour, since 0 is black.
    QCOMPARE(w.cmb_CVeventLateColor->selectedColor().value_or(-1), 255L);
    // A Null column, or a colour not in the palette, selects nothing.
    QVERIFY(!w.cmb_CVsftFlagColor->selectedColor());
    QVERIFY(!w.cmb_CVpoWarnColor->selectedColor());
    QCOMPARE(w.txt_CVEventLateDays->text(), QStringLiteral("3"));
    QCOMPARE(w.txt_POCompanyName->text(), QStringLiteral("Acme"));
    QCOMPARE(w.cmb_CVpoXMLFile->currentText(), QStringLiteral("Landscape"));
    QCOMPARE(w.cmb_CVpoXMLFile->count(), 2);
    QCOMPARE(w.lbl_CVEventLateDays->text(),
             bas_cvSQL::getFieldCaption(a.session().translationRs, QStringLiteral("cvInit"), QStringLiteral("CVEventLateDays")));
    // Two missing translations would compare equal above, so the caption must also hold some text.
    QVERIFY(!w.lbl_CVEventLateDays->text().isEmpty());
    QCOMPARE(w.cmd_location->text(),
             bas_cvSQL::getFieldCaption(a.session().translationRs, QStringLiteral("location"), QStringLiteral("location")));
    QVERIFY(w.lbl_importing->isHidden());
    w.cmd_help->click();
    // Comparing the whole list also proves that one click asks for help once.
    QCOMPARE(a.s.ctx.help.topics, QList<int>({1000}));
    // The session's logo, not the stored column, is what the dialog shows.
    QCOMPARE(w.logo().size(), QSize(12, 12));
    // A second ShowMe only brings the open dialog forward.
    w.txt_POCompanyName->setText(QStringLiteral("typed"));
    frm_configureCorvane::open(a.session()).ShowMe();
    QCOMPARE(&frm_configureCorvane::open(a.session()), &w);
    QCOMPARE(w.txt_POCompanyName->text(), QStringLiteral("typed"));
    w.cmd_cancel->click();
    QVERIFY(!isOpen());
}

// Edits boxes of several kinds, closes with Change/Close, and expects the same values in the row
// and, as text, in the session.
void TestConfigure::changeCloseSavesAndCopiesIntoTheSession()
{
    CV_ADMIN_SESSION(a);
    // The data sheet flag starts at 0 so that one click on its box must turn it on, and the late
    // colour starts at a value other than the one picked below.
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET CVAllowDataSheet = 0, CVeventLateColor = 255"));
    frm_configureCorvane &w = openDialog(a);
    w.txt_CVEventLateDays->setText(QStringLiteral("5"));
    w.txt_CVPoWarnDays->setText(QStringLiteral("2"));
    w.txt_PODefaultTax->setText(QStringLiteral("8.25"));
    // The apostrophe would end a text literal in SQL if the save did not handle it.
    w.txt_POCompanyName->setText(QStringLiteral("O'Hare Supply"));
    w.txt_CVwebFromEmail->setText(QStringLiteral("helpdesk@example.com"));
    // The box works with a bare line feed, while the row is expected to hold a carriage return and
    // line feed, as checked below.
    w.txt_CVwebHDmessage->setPlainText(QStringLiteral("<b>Welcome</b>\nto the help desk"));
    w.chk_CVAllowDataSheet->click();
    w.chk_CVallowEventEdit->click();
    // Position 5 of the palette is 9999871 and position 12 is 15138790, the numbers expected in
    // the row and in the session.
    pick(w.cmb_CVeventLateColor, 5);
    pick(w.cmb_CVpoLateColor, 12);
    // The second of the two layouts is Landscape; it is saved by its name, not by its position.
    w.cmb_CVpoXMLFile->setCurrentIndex(1);
    w.cmd_close->click();
    QVERIFY(!isOpen());

    // Numbers are compared after conversion, so it does not matter which numeric type an engine
    // returns for the column.
    QCOMPARE(setting(a, "CVEventLateDays").toDouble(), 5.0);
    QCOMPARE(setting(a, "CVPoWarnDays").toDouble(), 2.0);
    QCOMPARE(setting(a, "PODefaultTax").toDouble(), 8.25);
    QCOMPARE(setting(a, "POCompanyName").toString(), QStringLiteral("O'Hare Supply"));
    QCOMPARE(setting(a, "CVwebFromEmail").toString(), QStringLiteral("helpdesk@example.com"));
    QCOMPARE(setting(a, "CVwebHDmessage").toString(), QStringLiteral("<b>Welcome</b>\r\nto the help desk"));
    QVERIFY(setting(a, "CVAllowDataSheet").toBool());
    QCOMPARE(setting(a, "CVeventLateColor").toLongLong(), 9999871LL);
    QCOMPARE(setting(a, "CVpoLateColor").toLongLong(), 15138790LL);
    QCOMPARE(setting(a, "CVpoXMLFile").toString(), QStringLiteral("Landscape"));

    const SessionState &state = a.session().state;
    // The session keeps colours and day counts as text, so the number 9999871 in the row is the
    // string 9999871 here.
    QCOMPARE(state.txt_late, QStringLiteral("9999871"));
    QCOMPARE(state.txt_poLate, QStringLiteral("15138790"));
    QCOMPARE(state.txt_eventLateDays, QStringLiteral("5"));
    QCOMPARE(state.txt_PoWarnDays, QStringLiteral("2"));
    QCOMPARE(state.txt_PODefaultTax, QStringLiteral("8.25"));
    // Flags as the dialog writes them.
    QCOMPARE(state.chk_CVAllowDataSheet, QStringLiteral("1"));
    QCOMPARE(state.chk_CVallowEventEdit, QStringLiteral("1"));
    // A box that was not clicked is handed over as 0, not as an empty text.
    QCOMPARE(state.chk_CVauditDelete, QStringLiteral("0"));
    QCOMPARE(state.txt_poXMLFile, QStringLiteral("Landscape"));
}

// Runs both ways of leaving without saving, the Cancel button and the Esc key, on each engine.
void TestConfigure::cancelDropsTheEdits_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("byEscape");
    for (const QString &engine : testdb::engines()) {
        QTest::newRow(qPrintable(engine + QStringLiteral("/Cancel"))) << engine << false;
        QTest::newRow(qPrintable(engine + QStringLiteral("/Esc"))) << engine << true;
    }
}

// Changes a colour, a number, a flag and the logo, leaves without saving, and expects the row and
// the session to be as they were.
void TestConfigure::cancelDropsTheEdits()
{
    QFETCH(bool, byEscape);
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET CVeventWarnColor = 65535, CVEventWarnDays = 1"));
    // This is a copy and not a reference; a reference would follow any change the dialog makes and
    // the comparison below would prove nothing.
    const SessionState before = a.session().state;
    QTemporaryDir dir;
    frm_configureCorvane &w = openDialog(a);
    pick(w.cmb_CVeventWarnColor, 0);
    w.txt_CVEventWarnDays->setText(QStringLiteral("9"));
    w.chk_CVauditDelete->click();
    // The file prompt takes its answer from this queue, so the path must be there before Browse is
    // clicked.
    a.s.ctx.messages.answerFile(bitmap(dir, QStringLiteral("logo.bmp")));
    w.cmd_Browse->click();
    // Shows that the dialog did take the picture, so that its absence after leaving means it was
    // dropped.
    QVERIFY(!w.logo().isNull());
    // The key goes to a box and not to the dialog itself, as it would with a user who is still
    // typing, so the box must let it through.
    if (byEscape)
        QTest::keyClick(w.txt_CVEventWarnDays, Qt::Key_Escape);
    else
        w.cmd_cancel->click();
    QVERIFY(!isOpen());
    QCOMPARE(setting(a, "CVeventWarnColor").toLongLong(), 65535LL);
    QCOMPARE(setting(a, "CVEventWarnDays").toDouble(), 1.0);
    QVERIFY(db::isNull(setting(a, "CVcompanyLogo")));
    QCOMPARE(a.session().state.txt_warn, before.txt_warn);
    QCOMPARE(a.session().state.chk_CVauditDelete, before.chk_CVauditDelete);
    QVERIFY(a.session().state.pic_companyLogo.isNull());
}

// A row names the box and either the label that carries its caption or the caption itself. Labels
// are translated, so their text is read from the dialog when the test runs. The object names must
// match in case too, as in txt_cvPoLateDays.
void TestConfigure::numberBoxesAreRequired_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    const QString engine = testdb::engines().first();
    QTest::newRow("ticket warn days") << engine << "txt_CVEventWarnDays" << "lbl_CVEventWarnDays" << "";
    QTest::newRow("ticket late days") << engine << "txt_CVEventLateDays" << "lbl_CVEventLateDays" << "";
    QTest::newRow("order warn days") << engine << "txt_CVPoWarnDays" << "lbl_CVPoWarnDays" << "";
    QTest::newRow("order late days") << engine << "txt_cvPoLateDays" << "lbl_CVPoLateDays" << "";
    QTest::newRow("line item days") << engine << "txt_CVLineItemDropDownDays" << "lbl_CVLineItemDropDownDays" << "";
    QTest::newRow("due date offset") << engine << "txt_CVwebDueDateAdd" << "" << "Suggested Due Date Offset";
    QTest::newRow("session length") << engine << "txt_CVwebSessionLength" << "" << "Session Length (minutes)";
}

// Tries to close with the box empty and then with text that is no number. Both times a message
// must appear, the dialog must stay, and nothing may be saved.
void TestConfigure::numberBoxesAreRequired()
{
    QFETCH(QString, box);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    CV_ADMIN_SESSION(a);
    // Fills the seven number boxes first, so that the one emptied below is the sole reason for a
    // refusal.
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET CVEventWarnDays = 1, CVEventLateDays = 2, CVPoWarnDays = 3, "
                                       "CVPoLateDays = 4, CVLineItemDropDownDays = 5, CVwebDueDateAdd = 6, "
                                       "CVwebSessionLength = 7, POCompanyName = 'Acme'"));
    frm_configureCorvane &w = openDialog(a);
    if (!label.isEmpty())
        caption = w.findChild<QLabel *>(label)->text();
    auto *numberBox = w.findChild<QLineEdit *>(box);
    // Stops here when a data row names a box that the dialog does not have, before the pointer is
    // used.
    QVERIFY(numberBox);
    // A valid edit in another box; if it reached the row, the refused close would have saved part
    // of the form.
    w.txt_POCompanyName->setText(QStringLiteral("Changed"));

    numberBox->setText(QString());
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    // 12A starts with digits, so a check that read just the leading number would wrongly accept
    // it.
    numberBox->setText(QStringLiteral("12A"));
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_close->click();
    // The list holds both messages in order: the empty box gives the one with the caption, 12A the
    // one about numeric values.
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({caption + QStringLiteral(" is a required field."),
                                                    QStringLiteral("Please insert a numeric value in this field.")}));
    QCOMPARE(a.s.ctx.messages.prompts().at(0).icon, ctl::MsgIcon::Information);
    // Nothing was saved and the dialog stays.
    QVERIFY(isOpen());
    QCOMPARE(setting(a, "POCompanyName").toString(), QStringLiteral("Acme"));
    w.cmd_cancel->click();
}

// Leaving a required box while it is empty raises the message and brings the focus back. Filled
// again, the box lets the focus go and its value is in the dialog's row.
void TestConfigure::leavingAnEmptyBoxKeepsTheFocus()
{
    AdminSession a(QStringLiteral("sqlite"));
    a.start();
    // Without a translation the label is empty, and so is the start of the message.
    a.backEnd().execute(QStringLiteral("DELETE FROM tbl_translation WHERE ttTable = 'cvInit' AND ttField = 'CVEventLateDays'"));
    // The session has already read the translations, so it must query again to notice the deleted
    // one.
    a.session().translationRs.requery();
    frm_configureCorvane &w = openDialog(a);
    w.activateWindow();
    // Focus widgets are reported for an active window, so the test waits for that before it moves
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Page 2 is Help Desk, which holds both boxes; a box on a hidden page could not take the
    // focus.
    w.tab_configure->setCurrentIndex(2);
    w.txt_CVEventLateDays->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.txt_CVEventLateDays);
    w.txt_CVEventLateDays->setText(QString());
    a.s.ctx.messages.expect(MsgAnswer::Ok);
    // Moving to the next box is what sets off the check, so the answer to the message is queued
    // just before.
    w.txt_CVEventWarnDays->setFocus();
    QCOMPARE(a.s.ctx.messages.texts(), QStringList({QStringLiteral(" is a required field.")}));
    // The macro keeps processing events until the focus is back, as it need not return within the
    // call above.
    QTRY_COMPARE(QApplication::focusWidget(), w.txt_CVEventLateDays);
    // Typed again, the box is left without a word.
    w.txt_CVEventLateDays->setText(QStringLiteral("4"));
    w.txt_CVEventWarnDays->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.txt_CVEventWarnDays);
    // Still the one message from before, so leaving the filled box raised none.
    QCOMPARE(a.s.ctx.messages.texts().size(), 1);
    // The value is in the dialog's recordset before any Change/Close, so leaving the box is what
    // writes it there.
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("CVEventLateDays")).toDouble(), 4.0);
    w.cmd_cancel->click();
}

// A day has 24 * 60 = 1440 minutes. 2000 is stored as 1440, while 1440 itself and 0 are stored as
// typed.
void TestConfigure::webSessionIsAtMostADay_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    const QString engine = testdb::engines().first();
    QTest::newRow("more than a day") << engine << "2000" << 1440.0;
    QTest::newRow("a day") << engine << "1440" << 1440.0;
    QTest::newRow("none") << engine << "0" << 0.0;
}

void TestConfigure::webSessionIsAtMostADay()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    CV_ADMIN_SESSION(a);
    frm_configureCorvane &w = openDialog(a);
    w.txt_CVwebSessionLength->setText(typed);
    w.cmd_close->click();
    QVERIFY(!isOpen());
    // The value is lowered without a message, and the close goes through at the first try.
    QVERIFY(a.s.ctx.messages.texts().isEmpty());
    QCOMPARE(setting(a, "CVwebSessionLength").toDouble(), stored);
}

// The stored column is SQL text, so that NULL can be put into the statement as it is. A null
// string in typed means that nothing is typed before the key.
void TestConfigure::plusAndMinusStepTheNumber_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("shown");
    const QString engine = testdb::engines().first();
    // Null counts as 0, so plus gives 1. In the next row minus stops at 0 and does not go below
    // it.
    QTest::newRow("plus on Null") << engine << "NULL" << QString() << '+' << "1";
    QTest::newRow("minus at 0") << engine << "0" << QString() << '-' << "0";
    QTest::newRow("plus") << engine << "3" << QString() << '+' << "4";
    QTest::newRow("minus") << engine << "3" << QString() << '-' << "2";
    // The row holds 3 but the box shows 7, and plus gives 8, so the step starts from what is
    // shown.
    QTest::newRow("plus after typing") << engine << "3" << "7" << '+' << "8";
}

void TestConfigure::plusAndMinusStepTheNumber()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(char, key);
    QFETCH(QString, shown);
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET CVPoLateDays = ") + stored);
    frm_configureCorvane &w = openDialog(a);
    // Page 3 is Purchasing and its inner page 1 is PO List Preferences; both must be in front
    // before the box can take the focus.
    w.tab_configure->setCurrentIndex(3);
    w.tab_po->setCurrentIndex(1);
    w.txt_cvPoLateDays->setFocus();
    // The test is for null and not for empty, as an empty text would be a real entry that clears
    // the box.
    if (!typed.isNull())
        w.txt_cvPoLateDays->setText(typed);
    QTest::keyClick(w.txt_cvPoLateDays, key);
    // The key steps the value and is not typed.
    QCOMPARE(w.txt_cvPoLateDays->text(), shown);
    // The step reaches the dialog's recordset at once, without leaving the box or closing the
    // dialog.
    QCOMPARE(w.dataControl().recordset().value(QStringLiteral("CVPoLateDays")).toDouble(), shown.toDouble());
    w.cmd_cancel->click();
}

// A file is refused for its ending, its content, its length of zero or its size. An empty refusal
// column marks the rows in which the picture must be accepted; the ending may be in capitals.
void TestConfigure::browseTakesBitmapsOnly_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refusal");
    for (const QString &engine : testdb::engines()) {
        QTest::addRow("%s bitmap", qPrintable(engine)) << engine << "logo.bmp" << "";
        QTest::addRow("%s capital ending", qPrintable(engine)) << engine << "LOGO.BMP" << "";
        QTest::addRow("%s gif", qPrintable(engine)) << engine << "logo.gif" << "You must select a Bitmap File (*.bmp)";
        QTest::addRow("%s not a bitmap", qPrintable(engine))
            << engine << "notes.bmp" << "481\n\nInvalid picture: the logo is no BMP picture.";
        QTest::addRow("%s empty", qPrintable(engine)) << engine << "empty.bmp" << "481\n\nInvalid picture: the file is empty.";
        // Three gigabytes of nothing, which the dialog must not read.
        QTest::addRow("%s too large", qPrintable(engine))
            << engine << "huge.bmp" << "481\n\nInvalid picture: the file holds 3072.0 MB, too large for a logo (at most 8 MB).";
    }
}

// Makes the file that the row names, picks it through Browse and closes. An accepted picture lands
// in the row and in the session; a refused one leaves both without a logo, and the dialog still
// closes normally.
void TestConfigure::browseTakesBitmapsOnly()
{
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    CV_ADMIN_SESSION(a);
    QTemporaryDir dir;
    QString path;
    if (file == QLatin1String("notes.bmp")) {
        path = dir.filePath(file);
        QFile notes(path);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("these are no pixels");
    } else if (file == QLatin1String("empty.bmp") || file == QLatin1String("huge.bmp")) {
        path = dir.filePath(file);
        QFile made(path);
        QVERIFY(made.open(QIODevice::WriteOnly));
        // Setting the length makes the big file without writing its content. 3 * 2^30 is
        // 3221225472 bytes, or 3072 MB as the message says; the shift is done in 64 bits because
        // the result does not fit into an int.
        QVERIFY(made.resize(file == QLatin1String("huge.bmp") ? qint64(3) << 30 : 0));
    } else {
        path = bitmap(dir, file);
    }
    frm_configureCorvane &w = openDialog(a);
    a.s.ctx.messages.answerFile(path);
    // The message is expected for refused files alone, after the answer to the file prompt, in the
    // order in which the two appear.
    if (!refusal.isEmpty())
        a.s.ctx.messages.expect(MsgAnswer::Ok);
    w.cmd_Browse->click();
    // Prompt 0 is the file prompt, which is why the refusal's icon is looked up at position 1
    // below.
    QCOMPARE(a.s.ctx.messages.prompts().at(0).filter, QStringLiteral("Bitmap File (*.bmp)|*.bmp"));
    w.cmd_close->click();
    QVERIFY(!isOpen());
    if (refusal.isEmpty()) {
        // The file's bytes are stored unchanged, so the picture is not encoded again on its way
        // into the row.
        QCOMPARE(setting(a, "CVcompanyLogo").toByteArray(), bytesOf(path));
        QCOMPARE(a.session().state.pic_companyLogo.size(), QSize(10, 10));
    } else {
        QCOMPARE(a.s.ctx.messages.texts(), QStringList({refusal}));
        // Refusals that begin with 481 carry the critical icon; the one for a wrong ending has the
        // milder exclamation.
        QCOMPARE(a.s.ctx.messages.prompts().at(1).icon,
                 refusal.startsWith(QLatin1String("481")) ? ctl::MsgIcon::Critical : ctl::MsgIcon::Exclamation);
        QVERIFY(db::isNull(setting(a, "CVcompanyLogo")));
        QVERIFY(a.session().state.pic_companyLogo.isNull());
    }
}

// Saves a logo through one dialog, clears it through a second one, and expects the column to be
// Null and the session's picture to be gone.
void TestConfigure::clearLogo()
{
    CV_ADMIN_SESSION(a);
    QTemporaryDir dir;
    frm_configureCorvane &first = openDialog(a);
    a.s.ctx.messages.answerFile(bitmap(dir, QStringLiteral("logo.bmp")));
    first.cmd_Browse->click();
    first.cmd_close->click();
    QVERIFY(!setting(a, "CVcompanyLogo").toByteArray().isEmpty());
    QVERIFY(!a.session().state.pic_companyLogo.isNull());
    // A closed window may be waiting for its deferred deletion, and no event loop runs here to
    // carry it out. Sending those events now removes the first dialog before the second is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    frm_configureCorvane &w = openDialog(a);
    // The logo saved by the first dialog must be shown here, or clearing it would prove nothing.
    QVERIFY(!w.logo().isNull());
    w.cmd_clearLogo->click();
    QVERIFY(w.logo().isNull());
    // The picture on the form has to go too, not just the one the dialog keeps for saving.
    QVERIFY(w.pic_CVcompanyLogo->pixmap().isNull());
    w.cmd_close->click();
    QVERIFY(db::isNull(setting(a, "CVcompanyLogo")));
    QVERIFY(a.session().state.pic_companyLogo.isNull());
}

// When the row refuses a value, the user is asked whether to give up. No keeps the dialog open
// with its edits; Yes closes it and nothing is saved.
void TestConfigure::aRefusedSaveAsksWhetherToClose()
{
    CV_ADMIN_SESSION(a);
    a.backEnd().execute(QStringLiteral("UPDATE CVInit SET PODefaultTax = 5, POCompanyName = 'Acme'"));
    // Taken from the session after the update above, because that statement changes the row and
    // not the session's copy.
    const QString taxBefore = a.session().state.txt_PODefaultTax;
    frm_configureCorvane &w = openDialog(a);
    w.txt_POCompanyName->setText(QStringLiteral("Changed"));
    // A tax rate that is no number: the row refuses it.
    w.txt_PODefaultTax->setText(QStringLiteral("eight"));
    a.s.ctx.messages.expect(MsgAnswer::No);
    w.cmd_close->click();
    // Taking position 0 this way gives an empty text when no message came, so the check below
    // fails with a readable result. Just the ending is compared, as the part before it holds the
    // reason for the refusal.
    const QString text = a.s.ctx.messages.texts().value(0);
    QVERIFY2(text.endsWith(QStringLiteral("\n\nDo you wish to cancel this update and close the form?")), qPrintable(text));
    // The second button is the default, so pressing Enter without reading does not throw the edits
    // away.
    QCOMPARE(a.s.ctx.messages.prompts().at(0).defaultButton, ctl::MsgDefault::Button2);
    QVERIFY(isOpen());
    // The bad tax rate is still in its box, so the second close runs into the same refusal and
    // this time is answered with Yes.
    a.s.ctx.messages.expect(MsgAnswer::Yes);
    w.cmd_close->click();
    QVERIFY(!isOpen());
    // The new name was valid, but it shares the row with the refused tax rate, so neither of them
    // is saved.
    QCOMPARE(setting(a, "POCompanyName").toString(), QStringLiteral("Acme"));
    QCOMPARE(a.session().state.txt_PODefaultTax, taxBefore);
}

// Adds one row for each page and window size. Purchasing has three inner pages and gets a row for
// each of them, which makes 4 + 3 = 7 rows per size and 14 in all.
void TestConfigure::everyPageFitsTheWorkspace_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("poPage");
    // The layout is the same on both engines.
    const QString engine = QStringLiteral("sqlite");
    const char *const pages[] = {"Administrative", "Inventory", "Help Desk", "Purchasing", "IIS Help Desk Interface"};
    const char *const poPages[] = {"PO Company Information", "PO List Preferences", "PO Tables"};
    for (bool maximized : {false, true}) {
        const char *size = maximized ? "maximized" : "first size";
        for (int page = 0; page < 5; ++page) {
            if (page != 3) {
                // The -1 stands for a page without inner pages; the test then leaves the inner
                // tabs alone.
                QTest::addRow("%s/%s", size, pages[page]) << engine << maximized << page << -1;
                continue;
            }
            for (int poPage = 0; poPage < 3; ++poPage)
                QTest::addRow("%s/%s/%s", size, pages[page], poPages[poPage]) << engine << maximized << page << poPage;
        }
    }
}

// On a 1024 by 768 screen, with the main window at its first size and maximized, the
// dialog opened from the menu lies inside the workspace; every control of each page
// lies inside the pages (scrolled to where needed) and inside every frame around it,
// the buttons at the bottom are in view, and no button's caption is cut short.
void TestConfigure::everyPageFitsTheWorkspace()
{
    QFETCH(bool, maximized);
    QFETCH(int, page);
    QFETCH(int, poPage);
    CV_MAIN_WINDOW(m);
    m.prepare();
    m.grant(QStringLiteral("guest"), {QStringLiteral("administrator")});
    m.login(QStringLiteral("guest"));
    frm_MDI &mdi = *m.mdi;
    if (maximized)
        mdi.showMaximized();
    else
        mdi.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mdi));
    // Main describes a screen without window frame margins, so a maximized window covers exactly
    // the whole 1024 by 768.
    if (maximized)
        QCOMPARE(mdi.size(), QSize(1024, 768));
    mdi.mnu_ToolsConfigureCorvane->trigger();
    // The menu item opens the dialog without returning it, so it is looked up by its name among
    // the open forms.
    auto *w = qobject_cast<frm_configureCorvane *>(ctl::findForm(QStringLiteral("frm_configureCorvane")));
    QVERIFY(w);
    w->tab_configure->setCurrentIndex(page);
    if (poPage >= 0)
        w->tab_po->setCurrentIndex(poPage);
    // Layouts within layouts settle one posted request at a time.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    QWidget *workspace = mdi.mdiArea()->viewport();
    // The workspace wraps the dialog in a subwindow, and that frame, with its title bar, is what
    // must fit.
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(frame);
    QVERIFY2(workspace->rect().contains(frame->geometry()),
             qPrintable(QStringLiteral("frame %1 outside the workspace %2")
                            .arg(QDebug::toString(frame->geometry()), QDebug::toString(workspace->rect()))));
    // The pages may scroll; the buttons never do.
    const auto *pages = w->findChild<QScrollArea *>();
    // Without a scroll area this stays null, and every control is then measured up to the
    // workspace.
    const QWidget *scrolledPages = pages ? pages->widget() : nullptr;
    // Picks the dialog's named controls by prefix and so passes over the unnamed helper widgets
    // that Qt creates inside them.
    const QRegularExpression control(QStringLiteral("^(txt|cmb|chk|cmd|lbl|pic|fra|tab)_"));
    int checked = 0;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        // Controls on the pages that are not in front are invisible here; they are measured in the
        // row for their own page.
        if (!c->isVisible() || !control.match(c->objectName()).hasMatch())
            continue;
        ++checked;
        // Inside every widget around it up to the pages (whose scrolling reaches
        // all of them) or, outside the pages, up to the workspace.
        const bool scrolled = scrolledPages && scrolledPages->isAncestorOf(c);
        const QWidget *outermost = scrolled ? scrolledPages : workspace;
        // Walks outwards one parent at a time up to the outermost widget. The scrolled widget
        // itself is left out, since it may be larger than the view it scrolls in.
        for (const QWidget *p = c->parentWidget(); c != scrolledPages; p = p->parentWidget()) {
            // Gives the control's place as seen from p. A control at (10, 5) in a frame that sits
            // at (20, 30) on the page is at (30, 35) for the page.
            const QRect r(c->mapTo(p, QPoint(0, 0)), c->size());
            QVERIFY2(p->rect().contains(r), qPrintable(QStringLiteral("%1 %2 outside %3 %4")
                                                            .arg(c->objectName(), QDebug::toString(r), p->objectName(),
                                                                 QDebug::toString(p->rect()))));
            if (p == outermost)
                break;
        }
        // The size hint is the width the button needs for its caption, so anything narrower would
        // cut it. Check boxes are buttons to Qt as well and are measured here too.
        if (auto *b = qobject_cast<QAbstractButton *>(c)) {
            QVERIFY2(b->width() >= b->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 is %2 wide for a caption of %3")
                                    .arg(b->objectName())
                                    .arg(b->width())
                                    .arg(b->sizeHint().width())));
        }
    }
    // More than the three buttons at the bottom must have been measured, or a page without visible
    // controls would pass.
    QVERIFY(checked > 3);
    // Being visible is not enough for these three: inside the scroll area they could be scrolled
    // out of view.
    for (QWidget *b : {static_cast<QWidget *>(w->cmd_close), static_cast<QWidget *>(w->cmd_cancel),
                       static_cast<QWidget *>(w->cmd_help)})
        QVERIFY2(b->isVisible() && !(pages && pages->isAncestorOf(b)), qPrintable(b->objectName()));
    w->cmd_cancel->click();
}

// Screens 1024 by 768, the smallest the program is used on.
int main(int argc, char *argv[])
{
    // The usual test main macro cannot be used, because the screen must be described before the
    // application object is made. The folder is declared first and so outlives the application
    // that reads the file in it.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // One screen at 96 dpi and a pixel ratio of 1, so that the sizes the layout test measures do
    // not depend on the machine it runs on.
    config.write(R"({"windowFrameMargins": false, "screens": [{"name": "screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    // Qt reads this variable while the QApplication is being constructed, so it has to be set
    // before the next line.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    // Fixes the font resolution too; otherwise text widths, and the button widths compared with
    // them, could differ.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestConfigure test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
// Runs the three kinds of obstacle on each engine.
void TestConfigure::logoStaysOutOfSharedFiles_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("planted");
    for (const QString &engine : testdb::engines())
        for (const char *planted : {"folder", "picture", "link"})
            QTest::addRow("%s/%s", qPrintable(engine), planted) << engine << planted;
}

// Whatever another account left where the temporary folder's logo file used to be
// (a folder, its own picture, a link to one of its files) neither stops the settings
// load nor takes the back-end's place, and is left as it was.
void TestConfigure::logoStaysOutOfSharedFiles()
{
    QFETCH(QString, planted);
    CV_ADMIN_SESSION(a);
    QTemporaryDir dir;
    // The path that the test blocks; the settings load and the dialog have to manage without using
    // it.
    const QString shared = QDir(qEnvironmentVariable("TEMP")).filePath(QStringLiteral("cvlogo.bmp"));
    // Three sizes tell the pictures apart: 20 for the foreign one, 30 for the one stored in the
    // row and 10 for the one chosen in the dialog.
    const QString theirs = bitmap(dir, QStringLiteral("theirs.bmp"), 20);
    const QByteArray theirBytes = bytesOf(theirs);
    // With a folder no file can be written at that path, with a picture the wrong logo could be
    // loaded, and with a link a write would go through to the file behind it.
    if (planted == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(shared));
    else if (planted == QLatin1String("picture"))
        QVERIFY(QFile::copy(theirs, shared));
    else
        QVERIFY(QFile::link(theirs, shared));

    db::Recordset row;
    row.open(QStringLiteral("SELECT * FROM CVInit"), a.backEnd(), db::adOpenKeyset, db::adLockOptimistic);
    // The logo is written to the row directly and not through the dialog, so that loadSettings has
    // to fetch it from the back-end.
    row[QStringLiteral("CVcompanyLogo")].setValue(bytesOf(bitmap(dir, QStringLiteral("stored.bmp"), 30)));
    row.update();
    a.session().loadSettings();
    // A side of 20 here would mean that the foreign picture had been loaded instead of the stored
    // one.
    QCOMPARE(a.session().state.pic_companyLogo.size(), QSize(30, 30));
    frm_configureCorvane &w = openDialog(a);
    QCOMPARE(w.logo().size(), QSize(30, 30));

    a.s.ctx.messages.answerFile(bitmap(dir, QStringLiteral("chosen.bmp")));
    w.cmd_Browse->click();
    QCOMPARE(w.logo().size(), QSize(10, 10));
    w.cmd_close->click();
    QVERIFY(!isOpen());
    QCOMPARE(a.session().state.pic_companyLogo.size(), QSize(10, 10));
    QCOMPARE(a.s.ctx.messages.texts(), QStringList());

    // Reading through the link gives the bytes of the file behind it, so one comparison serves
    // both the picture and the link.
    if (planted == QLatin1String("folder"))
        QVERIFY(QFileInfo(shared).isDir());
    else
        QCOMPARE(bytesOf(shared), theirBytes);
    // Checked apart from the shared path, because replacing the link by a file and writing through
    // it would leave different traces.
    QCOMPARE(bytesOf(theirs), theirBytes);
}

// The two locales swap the decimal and the grouping sign: 8.25 is typed as 8,25 in German and as
// 8.25 in American English.
void TestConfigure::sessionTakesTheNumbersAsTheStartUpDoes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("locale");
    for (const QString &engine : testdb::engines())
        for (const char *locale : {"de_DE", "en_US"})
            QTest::addRow("%s/%s", qPrintable(engine), locale) << engine << locale;
}

// Under any locale, Change/Close hands the session every number and colour in the
// form the settings load gives it, and the session reads back what was saved.
void TestConfigure::sessionTakesTheNumbersAsTheStartUpDoes()
{
    QFETCH(QString, locale);
    // Set before the session is made, so that the start-up, the dialog and the save all run under
    // this locale.
    const LocaleScope scope{QLocale(locale)};
    CV_ADMIN_SESSION(a);
    frm_configureCorvane &w = openDialog(a);
    // Fractions bring in the decimal sign and 1000 the grouping sign, which is a point in German,
    // so 1.000 must not be read as 1.
    const std::pair<QLineEdit *, double> typed[] = {
        {w.txt_PODefaultTax, 8.25},    {w.txt_CVEventWarnDays, 2},   {w.txt_CVEventLateDays, 4.5},
        {w.txt_CVPoWarnDays, 1.5},     {w.txt_cvPoLateDays, 3},      {w.txt_CVLineItemDropDownDays, 1000},
    };
    for (const auto &[box, value] : typed)
        box->setText(QLocale().toString(value));
    // The positions all differ, so a colour handed to the wrong field of the session can be told
    // from the right one.
    const std::pair<ctl::ColorCombo *, int> picked[] = {
        {w.cmb_CVeventWarnColor, 2}, {w.cmb_CVeventLateColor, 4}, {w.cmb_CVpoWarnColor, 8},
        {w.cmb_CVpoLateColor, 11},   {w.cmb_CVsftFlagColor, 12},
    };
    for (const auto &[box, index] : picked)
        pick(box, index);
    w.cmd_close->click();
    QVERIFY(!isOpen());
    QCOMPARE(a.s.ctx.messages.texts(), QStringList());

    // Copies what the dialog handed over before loadSettings replaces it with what comes from the
    // row.
    const SessionState handed = a.session().state;
    a.session().loadSettings();
    for (const auto &[column, field] : numericSettings) {
        const double saved = setting(a, column).toDouble();
        const QString text = handed.*field;
        const QString shown = QStringLiteral("%1: \"%2\", loaded \"%3\"").arg(QLatin1String(column), text, a.session().state.*field);
        // A zero would make the next check weak, since a text that holds no number might be read
        // as 0 too.
        QVERIFY2(saved != 0, qPrintable(shown));
        // The text must read back as exactly the saved number, and below it must also equal the
        // loaded text character for character.
        QVERIFY2(SessionState::number(text) == saved, qPrintable(shown));
        QVERIFY2(text == a.session().state.*field, qPrintable(shown));
    }
    // The loop compares the row and the session with each other, so a misreading shared by both,
    // such as 825 for 8,25, would pass it. These two lines compare with the numbers that were
    // meant.
    QCOMPARE(setting(a, "PODefaultTax").toDouble(), 8.25);
    QCOMPARE(setting(a, "CVPoWarnDays").toDouble(), 1.5);
}

#include "tst_configure.moc"
