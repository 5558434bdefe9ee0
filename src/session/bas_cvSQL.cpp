#include "bas_cvSQL.h"

#include "bas_cvFunctions.h"
#include "frm_control.h"
#include "recordset.h"
#include "seed.h"
#include "waiting.h"
#include "window_size.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QWidget>

#include <optional>

namespace bas_cvSQL {

namespace {

QString lookup(db::Recordset &rs, const QString &filter, const char *column)
{
    rs.setFilter(filter);
    QString result;
    try {
        if (!rs.eof())
            result = rs.value(QLatin1String(column)).toString();
    } catch (...) {
        rs.setFilter(QString());
        throw;
    }
    rs.setFilter(QString());
    return result;
}

// Layouts are kept in twips, 1/1440 inch, at the 96 dots per inch the program's
// windows are laid out for.
constexpr double TwipsPerPixel = 15.0;

// A window inside the main window's workspace is moved and sized through its frame.
QWidget &frameOf(QWidget &window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window.parentWidget()))
        return *sub;
    return window;
}

QString layoutQuery(frm_control &session, QWidget &window)
{
    return QStringLiteral("SELECT * FROM tbl_formLayout WHERE (formName='%1' And formUserID='%2')")
        .arg(bas_cvFunctions::fixQuotes(window.objectName()), bas_cvFunctions::fixQuotes(session.state.txt_userID));
}

}

QString getFieldCaption(db::Recordset &translationRs, const QString &table, const QString &field)
{
    return lookup(translationRs, QStringLiteral("ttTable = '%1' AND ttfield = '%2'").arg(table, field), "ttTranslation");
}

QString getCaptionField(db::Recordset &translationRs, const QString &table, const QString &caption)
{
    return lookup(translationRs,
                  QStringLiteral("ttTable = '%1' AND ttTranslation = '%2'").arg(table, bas_cvFunctions::fixQuotes(caption)),
                  "ttField");
}

QString getCaptionType(db::Recordset &translationRs, const QString &table, const QString &caption)
{
    return lookup(translationRs,
                  QStringLiteral("ttTable = '%1' AND ttTranslation = '%2'").arg(table, bas_cvFunctions::fixQuotes(caption)),
                  "ttType");
}

QString getFieldType(db::Recordset &translationRs, const QString &table, const QString &field)
{
    return lookup(translationRs,
                  QStringLiteral("ttTable = '%1' AND ttField = '%2'").arg(table, bas_cvFunctions::fixQuotes(field)), "ttType");
}

bool seedListColumns(frm_control &session, const QString &userID, QWidget *window, db::Connection &connection)
{
    Q_UNUSED(window); // the hourglass is the application's, whichever window asked
    ctl::WaitCursor wait;
    std::vector<QStringList> records;
    try {
        records = schema::readDefaultColumnsFile(QDir(session.ctx.programFolder).filePath(QStringLiteral("tt.txt")));
    } catch (const db::Error &e) {
        session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral(": ") + e.description());
        return false;
    }
    // The order and width go into the SQL as numbers; a line whose fields are not
    // plain numbers is skipped like any other line that cannot be stored.
    static const QRegularExpression number(QStringLiteral("^\\s*-?\\d+\\s*$"));
    QStringList rows;
    for (const QStringList &r : records) {
        if (r.size() < 5 || !number.match(r[3]).hasMatch() || !number.match(r[4]).hasMatch())
            continue;
        rows << QStringLiteral("('%1','%2','%3',%4,%5)")
                    .arg(bas_cvFunctions::fixQuotes(r[0]), bas_cvFunctions::fixQuotes(r[1]),
                         bas_cvFunctions::fixQuotes(userID), r[3].trimmed(), r[4].trimmed());
    }
    auto store = [&connection](const QStringList &values) {
        try {
            connection.execute(QStringLiteral("INSERT INTO tbl_listColumns (lcTable, lcField, lcUserID, lcOrder, lcWidth) VALUES ")
                               + values.join(QLatin1Char(',')));
            return true;
        } catch (const db::Error &) {
            return false;
        }
    };
    db::Transaction transaction(connection);
    // Many rows go in one statement, one round trip to a server. A statement that
    // fails stores none of its rows; they are then tried one by one, and a line that
    // is already there or cannot be stored is skipped alone.
    constexpr qsizetype RowsPerStatement = 200;
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        const QStringList batch = rows.mid(first, RowsPerStatement);
        if (!store(batch)) {
            for (const QString &row : batch)
                store({row});
        }
    }
    transaction.commit();
    return true;
}

void saveFormLayout(frm_control &session, QWidget &window)
{
    // A layout is kept for the user who left it. Between a restart's closing of the
    // session and the next login nobody is logged in: nothing is kept for nobody.
    if (session.state.txt_userID.isEmpty())
        return;
    try {
        QWidget &frame = frameOf(window);
        db::Recordset rs;
        bas_cvFunctions::setCacheSize(rs);
        rs.open(layoutQuery(session, window), session.localConn, db::adOpenDynamic, db::adLockOptimistic);
        if (rs.eof())
            rs.addNew();
        else
            rs.moveFirst();
        rs[QStringLiteral("formUserID")].setValue(session.state.txt_userID);
        rs[QStringLiteral("formName")].setValue(window.objectName());
        const Qt::WindowStates s = frame.windowState();
        if (s & (Qt::WindowMinimized | Qt::WindowMaximized)) {
            rs[QStringLiteral("formState")].setValue((s & Qt::WindowMinimized) ? 1 : 2);
        } else {
            // The place is that of the frame, title bar included, where loading moves it
            // back to; the size is the inside's, which loading gives it again.
            const QPoint place = frame.pos();
            rs[QStringLiteral("formWidth")].setValue(frame.width() * TwipsPerPixel);
            rs[QStringLiteral("formHeight")].setValue(frame.height() * TwipsPerPixel);
            rs[QStringLiteral("formTop")].setValue(place.y() * TwipsPerPixel);
            rs[QStringLiteral("formLeft")].setValue(place.x() * TwipsPerPixel);
            rs[QStringLiteral("formState")].setValue(0);
        }
        rs.update();
    } catch (const db::Error &e) {
        session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                    ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
    }
}

bool loadFormLayout(frm_control &session, QWidget &window)
{
    // The stored layout goes over the opening size; a window in the workspace got that
    // with its frame, one on its own gets it here.
    if (!qobject_cast<QMdiSubWindow *>(window.parentWidget()))
        ctl::sizeOnItsOwn(window);
    db::Recordset rs;
    try {
        bas_cvFunctions::setCacheSize(rs);
        rs.open(layoutQuery(session, window), session.localConn, db::adOpenDynamic, db::adLockOptimistic);
        if (rs.eof())
            return false;
    } catch (const db::Error &) {
        return false;
    }
    // Each step on its own: a Null column (a row saved only while minimized or
    // maximized) leaves that part of the design layout.
    QWidget &frame = frameOf(window);
    auto number = [&](const char *column, int &out) {
        const QVariant v = rs.value(QLatin1String(column));
        if (db::isNull(v))
            return false;
        out = int(v.toDouble() / TwipsPerPixel);
        return true;
    };
    const QVariant state = rs.value(QStringLiteral("formState"));
    const Qt::WindowStates MinimizedOrMaximized = Qt::WindowMinimized | Qt::WindowMaximized;
    std::optional<Qt::WindowStates> stored;
    if (!db::isNull(state)) {
        const int s = state.toInt();
        stored = s == 1 ? Qt::WindowMinimized : s == 2 ? Qt::WindowMaximized : Qt::WindowNoState;
    }
    // Only the minimized and maximized states are stored: the others, such as being the
    // active window, stay. A frame in the workspace whose state changes without ending
    // minimized or maximized returns to the size and place it had before the layout was
    // restored, mostly its smallest: a window that restores its layout at each
    // activation would lose its stored size.
    const auto restoreState = [&] {
        if (stored)
            frame.setWindowState((frame.windowState() & ~MinimizedOrMaximized) | *stored);
    };
    // A window minimized or maximized already (one that restores its layout at each
    // activation) takes a stored normal state first, then the normal size and place;
    // otherwise the size and place would be drawn as if it were still maximized.
    if (stored == Qt::WindowNoState)
        restoreState();
    if (!(frame.windowState() & MinimizedOrMaximized)) {
        int width = 0, height = 0, left = 0, top = 0;
        // Only a window with a sizable border takes a stored size, and never one smaller
        // than its controls need (a layout stored under a smaller font).
        const bool sizable = frame.minimumSize() != frame.maximumSize();
        if (sizable && number("formWidth", width) && number("formHeight", height))
            frame.resize(QSize(width, height).expandedTo(frame.minimumSizeHint()));
        if (number("formLeft", left) && number("formTop", top))
            frame.move(left, top);
        // A layout stored on a larger screen comes back wholly inside this one's room.
        ctl::keepInside(frame);
    }
    restoreState();
    return true;
}

}
