/*
 * Seeds orders and lines straight into the back-end with SQL, reads single values back, and drives
 * the order window and its line dialog through focus and clicks. The reads of money and history
 * both go through stored(), and order numbers enter the SQL through lit(). Rows are seeded before
 * the window that shows them is opened.
 */
#include "po_fixture.h"

#include "dialect.h"
#include "drop_down.h"
#include "frm_poDetail.h"
#include "frm_poLineDetail.h"
#include "list_control.h"
#include "purchasing_windows.h"
#include "recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

QString lit(const QString &text)
{
    return db::Dialect::textLiteral(text);
}

QVariant stored(StartUp &s, const QString &sql)
{
    db::Recordset rs;
    rs.open(sql, s.backEndConnection());
    return rs.eof() ? QVariant() : rs.field(0).value();
}

double storedMoney(StartUp &s, const QString &column, const QString &number)
{
    // The column name goes into the SQL as it stands; only the number is made a literal. A missing
    // order and a Null both come back as 0.
    return stored(s, QStringLiteral("SELECT %1 FROM PO WHERE poNumber = %2").arg(column, lit(number))).toDouble();
}

QString history(StartUp &s, const QString &number)
{
    return stored(s, QStringLiteral("SELECT poHistory FROM PO WHERE poNumber = ") + lit(number)).toString();
}

void addOrder(StartUp &s, const QString &number, const QString &rate, bool exempt)
{
    s.backEnd(QStringLiteral("INSERT INTO PO (poNumber, poDate, poDateStamp, poWriter, poTaxRate, poTaxExempt) VALUES (%1, "
                             "'2004-01-01', '2004-01-01 09:00:00', 'guest', %2, %3)")
                  .arg(lit(number), rate, exempt ? QStringLiteral("1") : QStringLiteral("0")));
}

void addLine(StartUp &s, const QString &number, int line, const QString &extended, bool taxable, bool received)
{
    s.backEnd(QStringLiteral("INSERT INTO POLine (poLineNo, linePONumber, lineItemNo, lineItemQty, lineItemPrice, "
                             "lineItemExtended, lineItemTaxable, lineItemReceived) VALUES (%1, %2, %3, 1, %4, %4, %5, %6)")
                  .arg(line)
                  .arg(lit(number), lit(QString::number(line)), extended, taxable ? QStringLiteral("1") : QStringLiteral("0"),
                       received ? QStringLiteral("1") : QStringLiteral("0")));
}

frm_poDetail &openOrder(StartUp &s, const QString &number)
{
    // Both widgets die on return, the box as a child, so the order number can be read from them
    // only while open() and ShowMe() run.
    QWidget computer;
    computer.setObjectName(QStringLiteral("frm_compDetail"));
    auto *box = new QComboBox(&computer);
    box->setObjectName(QStringLiteral("cmb_compPONumber"));
    box->setEditable(true);
    box->setEditText(number);
    frm_poDetail &window = frm_poDetail::open(*s.session);
    window.ShowMe(QStringLiteral("EditModeComp"));
    return window;
}

void deleteOrderWindows()
{
    // Deleting one window may take another with it; its QPointer then turns null, and deleting
    // null does nothing.
    QList<QPointer<frm_poDetail>> left;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<frm_poDetail *>(w))
            left << window;
    for (const QPointer<frm_poDetail> &window : left)
        delete window.data();
}

QTestData &engineRow(const QString &engine, const char *name)
{
    return QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(name)));
}

void editItem(StartUp &s, frm_poDetail &order, int row, const std::function<void(frm_poLineDetail &)> &work)
{
    if (!s.session->hasWindowOpener(QLatin1String(frm_poLineDetail::WindowName)))
        purchasing::registerWindows(*s.session);
    order.ctList1->setCurrentRow(row);
    // Set up before the click, which opens the dialog. QVERIFY's bare return would not compile in
    // a lambda that returns a value, hence qFail.
    s.ctx.modals.expect([work](QDialog &dialog) {
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            QTest::qFail("the line dialog did not become active", __FILE__, __LINE__);
        else
            work(static_cast<frm_poLineDetail &>(dialog));
        return dialog.result();
    });
    order.cmd_editLine->click();
    QVERIFY(s.ctx.modals.verifyAllUsed());
}

void enter(QLineEdit *box, const QString &text, QWidget *next)
{
    // Focus moves only within an active window, which editItem() sees to first.
    box->setFocus(Qt::TabFocusReason);
    box->setText(text);
    next->setFocus(Qt::TabFocusReason);
}
