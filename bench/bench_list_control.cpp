// Fills a list control with 100,000 rows of a 10-column SQLite table read through a
// Recordset, the row texts joined by the separator as the list loader joins them,
// and paints it once; against SQLite's raw C API reading the same rows. Both in one
// process; prints the ratio.
//
//   bench_list_control
//
// The target is a ratio of at most 2.

#include "connection.h"
#include "error.h"
#include "list_control.h"
#include "recordset.h"
#include "types.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QPixmap>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 9;

const char *const CreateTable =
    "CREATE TABLE Bench (bTag VARCHAR(15) PRIMARY KEY, bName VARCHAR(50), bUser VARCHAR(25), bLocation VARCHAR(50), "
    "bModel VARCHAR(50), bCount INTEGER, bRam INTEGER, bPrice FLOAT, bFlag BIT, bDate DATETIME)";
const char *const Fill =
    "INSERT INTO Bench SELECT 'PC-' || n, 'Workstation number ' || n, 'user' || (n % 300), 'Building ' || (n % 12), "
    "'Model ' || (n % 40), n, 512 * (n % 8), n * 1.25, n % 2, datetime('2003-07-14 10:00:00', '+' || (n % 3650) || ' days') FROM ";
const char *const Select = "SELECT * FROM Bench";

volatile size_t sink;

struct Phases {
    double read = 0, show = 0, paint = 0;
};

void readRaw(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, Select, -1, &st, nullptr);
    std::vector<std::string> row(10);
    size_t total = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 10; ++i) {
            const unsigned char *t = sqlite3_column_text(st, i);
            row[size_t(i)].assign(t ? reinterpret_cast<const char *>(t) : "", size_t(sqlite3_column_bytes(st, i)));
            total += row[size_t(i)].size();
        }
    sqlite3_finalize(st);
    sink = total;
}

// Short dates in the user's locale. The format is read once, since the system
// locale is asked again on every call otherwise, and each day is formatted once per
// fill: a list's dates repeat, and Qt's date formatting costs more than all the
// other cells of a row together.
class ShortDates {
public:
    const QString &text(const QDate &date)
    {
        auto it = m_done.find(date.toJulianDay());
        if (it == m_done.end())
            it = m_done.insert(date.toJulianDay(), m_locale.toString(date, m_format));
        return *it;
    }

private:
    QLocale m_locale{QLocale::system().name()};
    QString m_format = QLocale::system().dateFormat(QLocale::ShortFormat);
    QHash<qint64, QString> m_done;
};

template <typename Number>
void appendNumber(QString &row, Number n)
{
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, n);
    row += QLatin1String(digits, written.ptr - digits);
}

// Appends a cell's text as the list loader writes it: texts as stored, numbers in
// plain digits, Booleans as "True" or "False", dates in the short date form, Null
// as nothing. Texts and dates are read without a value made of them first, and the
// row is written straight into the list's store, as the loader does.
void appendCell(QString &row, const db::Field &f, int adoType, ShortDates &dates)
{
    if (f.appendText(row))
        return;
    QDate date;
    QTime time;
    if (f.dateParts(date, time)) {
        if (date.isValid())
            row += dates.text(date);
        return;
    }
    const QVariant v = f.value();
    if (db::isNull(v))
        return;
    switch (adoType) {
    case db::adType::Integer:
        appendNumber(row, v.toLongLong());
        break;
    case db::adType::Double:
        appendNumber(row, v.toDouble());
        break;
    case db::adType::Boolean:
        row += v.toBool() ? QLatin1String("True") : QLatin1String("False");
        break;
    default:
        row += v.toString();
    }
}

// Only the read, as bench_recordset measures it, to show what of the list's time
// is the data layer's.
void readRecordset(db::Connection &c)
{
    db::Recordset rs;
    rs.open(QString::fromLatin1(Select), c);
    size_t total = 0;
    const int fields = rs.fieldCount();
    for (; !rs.eof(); rs.moveNext())
        for (int i = 0; i < fields; ++i)
            total += size_t(rs.field(i).value().typeId());
    sink = total;
}

// What a list window does: empty the list, read the rows, add each as one text,
// then show and paint.
Phases fillList(db::Connection &c, ctl::ListControl &list)
{
    Phases p;
    QElapsedTimer t;
    t.start();
    db::Recordset rs;
    rs.open(QString::fromLatin1(Select), c);
    list.removeAllRows();
    list.beginUpdate();
    const QChar separator = list.separator();
    ShortDates dates;
    const int fields = rs.fieldCount();
    std::vector<int> types;
    for (int i = 0; i < fields; ++i)
        types.push_back(rs.field(i).type());
    for (; !rs.eof(); rs.moveNext()) {
        QString &row = list.openRowText();
        for (int i = 0; i < fields; ++i) {
            if (i > 0)
                row += separator;
            appendCell(row, rs.field(i), types[size_t(i)], dates);
        }
        list.closeRowText();
    }
    rs.close();
    p.read = t.nsecsElapsed() / 1e6;
    t.restart();
    list.endUpdate();
    QApplication::processEvents();
    p.show = t.nsecsElapsed() / 1e6;
    t.restart();
    const QPixmap painted = list.grab();
    sink = size_t(painted.width());
    p.paint = t.nsecsElapsed() / 1e6;
    return p;
}

int run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, CreateTable, nullptr, nullptr, nullptr);
    const std::string fill = std::string(Fill) + "(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < "
                             + std::to_string(Rows) + ") SELECT n FROM s)";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);

    db::Connection c;
    c.open(QStringLiteral("provider=SQLite;Data Source=") + path);

    ctl::ListControl list;
    list.setSeparator(QChar(0x00AF));
    for (const char *title : {"Tag", "Name", "User", "Location", "Model", "Count", "RAM", "Price", "Flag", "Date"})
        list.addColumn(QString::fromLatin1(title), 100, list.columnCount() + 1);
    list.addColumn(QString(), 5, list.columnCount() + 1);
    list.resize(1200, 800);
    list.show();
    QApplication::processEvents();

    // Best of several rounds, the two ways taking turns so that both meet the same
    // conditions of the machine.
    double bestRaw = 1e30, bestList = 1e30;
    Phases bestPhases;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        readRaw(db);
        bestRaw = std::min(bestRaw, t.nsecsElapsed() / 1e6);
        t.restart();
        const Phases p = fillList(c, list);
        const double total = t.nsecsElapsed() / 1e6;
        if (total < bestList) {
            bestList = total;
            bestPhases = p;
        }
    }
    if (list.rowCount() != Rows || list.cellText(Rows - 1, 1) != QStringLiteral("PC-%1").arg(Rows)) {
        std::fprintf(stderr, "the list does not hold the table's rows\n");
        return 1;
    }
    list.removeAllRows();

    // Apart, so as not to change the conditions of the rounds above: how much of
    // the list's time the data layer takes by itself.
    double bestRecordset = 1e30;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer t;
        t.start();
        readRecordset(c);
        bestRecordset = std::min(bestRecordset, t.nsecsElapsed() / 1e6);
    }
    c.close();
    sqlite3_close(db);

    std::printf("SQLite     raw %8.1f ms   list %8.1f ms   ratio %.2f (target <= 2)\n", bestRaw, bestList,
                bestList / bestRaw);
    std::printf("           the list's time: reading, cell texts and adding rows %.1f ms (the recordset alone reads "
                "in %.1f ms, ratio %.2f), layout %.1f ms, paint %.1f ms\n",
                bestPhases.read, bestRecordset, bestRecordset / bestRaw, bestPhases.show, bestPhases.paint);
    return 0;
}

}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return run();
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
