#include "bas_listBox.h"

#include "bas_cvFunctions.h"
#include "bas_cvSQL.h"
#include "bindings.h"
#include "error.h"
#include "forward_reader.h"
#include "frm_control.h"
#include "list_control.h"
#include "message_service.h"
#include "recordset.h"
#include "regional.h"
#include "waiting.h"

#include <QApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <optional>
#include <cmath>
#include <vector>

namespace bas_listBox {

namespace {

using bas_cvFunctions::fixQuotes;
using db::FilterGuard;

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The cell texts of one load, in the user's regional settings. The settings are
// asked once per load (the separators, the short date form, the currency form) and
// every cell is then written from them: asking the locale for each cell costs more
// than reading the row.
class CellWriter {
public:
    CellWriter()
    {
        m_plain.setNumberOptions(QLocale::OmitGroupSeparator);
        m_asciiDigits = m_locale.zeroDigit() == QLatin1String("0") && m_locale.negativeSign() == QLatin1String("-");
        m_decimalPoint = m_locale.decimalPoint();
        m_groupSeparator = m_locale.groupSeparator();
        m_dateFormat = ctl::DateBoxEditor::shortDateFormat(m_locale);
        learnDateFormat();
        m_timeFormat = m_locale.timeFormat(QLocale::LongFormat);
        // The general date shows the time without a zone.
        m_timeFormat.remove(QLatin1Char('t'));
        m_timeFormat = m_timeFormat.trimmed();
        learnCurrency();
    }

    // Appends the value of a field of the given type; false when the value cannot be
    // read as that type (the cell then stays empty). The value is taken out as the
    // type it holds: QVariant's conversions consult a locked registry on every call.
    // A date as the short date; a time stamp adds its time of day unless midnight.
    void appendDateTime(QString &row, const QDate &date, const QTime &time, int type)
    {
        appendDate(row, date);
        if (type == db::adType::DBTimeStamp && time != QTime(0, 0))
            row += QLatin1Char(' ') + m_locale.toString(time, m_timeFormat);
    }

    bool append(QString &row, const QVariant &v, int type)
    {
        const int held = v.typeId();
        if (held == QMetaType::UnknownType)
            return true; // Null
        switch (type) {
        case db::adType::Currency:
            if (const std::optional<double> n = number(v, held)) {
                appendCurrency(row, *n);
                return true;
            }
            return false;
        case db::adType::Date:
        case db::adType::DBTimeStamp:
            if (held == QMetaType::QDateTime) {
                const QDateTime &dt = as<QDateTime>(v);
                appendDateTime(row, dt.date(), dt.time(), type);
            } else if (held == QMetaType::QDate) {
                appendDateTime(row, as<QDate>(v), QTime(0, 0), type);
            } else {
                return false;
            }
            return true;
        case db::adType::Boolean:
            if (const std::optional<double> n = number(v, held)) {
                row += *n != 0 ? QLatin1String("True") : QLatin1String("False");
                return true;
            }
            return false;
        case db::adType::Integer:
            if (held == QMetaType::Int)
                appendInteger(row, as<int>(v));
            else if (held == QMetaType::LongLong)
                appendInteger(row, as<qlonglong>(v));
            else if (const std::optional<double> n = number(v, held))
                appendDouble(row, *n);
            else
                return false;
            return true;
        case db::adType::Double:
            if (const std::optional<double> n = number(v, held)) {
                appendDouble(row, *n);
                return true;
            }
            return false;
        default:
            row += v.toString();
            return true;
        }
    }

private:
    // Characters gathered for one cell, then appended to the row at once. The fast
    // forms are taken only for a locale whose separators, symbols and names are all
    // Latin-1, so a cell is bytes, which a row takes in fastest.
    class Cell {
    public:
        void add(char c) { m_text[m_size++] = c; }
        void add(const char *from, const char *to)
        {
            while (from != to)
                add(*from++);
        }
        void add(const QString &text)
        {
            for (const QChar c : text)
                add(char(c.unicode()));
        }
        void digits(long long n, int width = 0)
        {
            char buffer[24];
            const char *end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
            for (qsizetype pad = width - (end - buffer); pad > 0; --pad)
                add('0');
            add(buffer, end);
        }
        void appendTo(QString &row) const { row += QLatin1String(m_text, m_size); }

    private:
        char m_text[160];
        qsizetype m_size = 0;
    };

    static bool isLatin1(const QString &text, qsizetype longest = 40)
    {
        if (text.size() > longest)
            return false;
        for (const QChar c : text)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }

    template <typename T>
    static const T &as(const QVariant &v)
    {
        return *static_cast<const T *>(v.constData());
    }

    static std::optional<double> number(const QVariant &v, int held)
    {
        switch (held) {
        case QMetaType::Int: return as<int>(v);
        case QMetaType::LongLong: return double(as<qlonglong>(v));
        case QMetaType::Double: return as<double>(v);
        case QMetaType::Bool: return as<bool>(v) ? -1.0 : 0.0;
        default: return std::nullopt;
        }
    }

    // The short date form as its parts: day, month and year as numbers of a given
    // width or as names, between literal texts. A form the parts do not cover (quoted
    // text, eras) is left to the locale, each day once per load.
    struct DatePart {
        char field = 0; // 'd', 'M', 'y', or 0 for literal text
        int width = 0;
        QString text;
    };

    void learnDateFormat()
    {
        m_fastDates = m_asciiDigits;
        const QString &f = m_dateFormat;
        for (qsizetype i = 0; i < f.size();) {
            const QChar c = f.at(i);
            qsizetype run = 1;
            while (i + run < f.size() && f.at(i + run) == c)
                ++run;
            if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
                if (run > 4 || (c == QLatin1Char('y') && run != 2 && run != 4))
                    m_fastDates = false;
                m_dateParts.push_back({char(c.unicode()), int(run), {}});
            } else if (c == QLatin1Char('\'') || c.isLetter()) {
                m_fastDates = false;
            } else {
                m_dateParts.push_back({0, 0, QString(run, c)});
            }
            i += run;
        }
        for (int m = 1; m <= 12; ++m) {
            m_monthNames[0][m - 1] = m_locale.monthName(m, QLocale::ShortFormat);
            m_monthNames[1][m - 1] = m_locale.monthName(m, QLocale::LongFormat);
        }
        for (int d = 1; d <= 7; ++d) {
            m_dayNames[0][d - 1] = m_locale.dayName(d, QLocale::ShortFormat);
            m_dayNames[1][d - 1] = m_locale.dayName(d, QLocale::LongFormat);
        }
        for (const DatePart &p : m_dateParts)
            m_fastDates = m_fastDates && isLatin1(p.text);
        for (const auto &names : m_monthNames)
            for (const QString &name : names)
                m_fastDates = m_fastDates && isLatin1(name);
        for (const auto &names : m_dayNames)
            for (const QString &name : names)
                m_fastDates = m_fastDates && isLatin1(name);
    }

    void appendDate(QString &row, const QDate &date)
    {
        int year = 0, month = 0, day = 0;
        date.getDate(&year, &month, &day);
        if (!m_fastDates || year < 1 || year > 9999) {
            auto it = m_dates.constFind(date.toJulianDay());
            if (it == m_dates.constEnd())
                it = m_dates.insert(date.toJulianDay(), m_locale.toString(date, m_dateFormat));
            row += *it;
            return;
        }
        Cell cell;
        for (const DatePart &p : m_dateParts) {
            switch (p.field) {
            case 'd':
                if (p.width <= 2)
                    cell.digits(day, p.width);
                else
                    cell.add(m_dayNames[p.width - 3][date.dayOfWeek() - 1]);
                break;
            case 'M':
                if (p.width <= 2)
                    cell.digits(month, p.width);
                else
                    cell.add(m_monthNames[p.width - 3][month - 1]);
                break;
            case 'y':
                cell.digits(p.width == 2 ? year % 100 : year, p.width);
                break;
            default:
                cell.add(p.text);
            }
        }
        cell.appendTo(row);
    }

    void learnCurrency()
    {
        const auto pattern = [this](double sample, QString &before, QString &after) {
            static const QRegularExpression digit(QStringLiteral("\\d"));
            const QString text = m_locale.toCurrencyString(sample);
            const qsizetype first = text.indexOf(digit);
            const qsizetype last = text.lastIndexOf(digit);
            if (first < 0)
                return false;
            before = text.left(first);
            after = text.mid(last + 1);
            return isLatin1(before) && isLatin1(after);
        };
        m_currencyDecimals = ctl::currencyDigits(m_locale);
        m_fastCurrency = m_asciiDigits && isLatin1(m_groupSeparator, 1)
                         && isLatin1(m_decimalPoint, 1) && pattern(1.0, m_positiveBefore, m_positiveAfter)
                         && pattern(-1.0, m_negativeBefore, m_negativeAfter);
    }

    // The text of ctl::currencyText, written from the locale's form learnt above.
    void appendCurrency(QString &row, double amount)
    {
        const std::optional<std::int64_t> stored = ctl::moneyUnits(amount);
        if (!m_fastCurrency || !stored) {
            row += ctl::currencyText(amount, m_locale);
            return;
        }
        long long scale = 1;
        for (int i = 0; i < m_currencyDecimals; ++i)
            scale *= 10;
        const std::int64_t shown = ctl::roundMoney(*stored, m_currencyDecimals);
        const long long units = shown < 0 ? -shown : shown;
        const bool negative = shown < 0;
        Cell cell;
        cell.add(negative ? m_negativeBefore : m_positiveBefore);
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, units / scale).ptr;
        const qsizetype count = end - digits;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0 && (count - i) % 3 == 0)
                cell.add(m_groupSeparator);
            cell.add(digits[i]);
        }
        if (m_currencyDecimals > 0) {
            cell.add(m_decimalPoint);
            cell.digits(units % scale, m_currencyDecimals);
        }
        cell.add(negative ? m_negativeAfter : m_positiveAfter);
        cell.appendTo(row);
    }

    void appendInteger(QString &row, qlonglong n)
    {
        if (!m_asciiDigits) {
            row += m_plain.toString(n);
            return;
        }
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        row += QLatin1String(digits, end - digits);
    }

    // Fifteen significant digits, as numbers have always been shown in the lists.
    void appendDouble(QString &row, double d)
    {
        if (!m_asciiDigits || !isLatin1(m_decimalPoint, 1)) {
            row += m_plain.toString(d, 'g', 15);
            return;
        }
        char digits[40];
        const char *end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general, 15).ptr;
        Cell cell;
        for (const char *p = digits; p != end; ++p) {
            if (*p == '.')
                cell.add(m_decimalPoint);
            else
                cell.add(*p == 'e' ? 'E' : *p);
        }
        cell.appendTo(row);
    }

    QLocale m_locale;
    QLocale m_plain;
    QString m_decimalPoint;
    QString m_groupSeparator;
    bool m_asciiDigits = true;
    QString m_dateFormat;
    bool m_fastDates = false;
    std::vector<DatePart> m_dateParts;
    QString m_monthNames[2][12];
    QString m_dayNames[2][7];
    QHash<qint64, QString> m_dates;
    QString m_timeFormat;
    bool m_fastCurrency = false;
    int m_currencyDecimals = 2;
    QString m_positiveBefore, m_positiveAfter, m_negativeBefore, m_negativeAfter;
};

// Whether a column of a table holds text, as the schema declares it; false when the
// table is not named or the back-end does not know the column (the fill that
// follows reports that itself).
bool isTextColumn(frm_control &session, const QString &table, const QString &column)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(table).hasMatch())
        return false;
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE 1=0"),
                session.dbConn, db::adOpenForwardOnly, db::adLockReadOnly);
        const int type = rs.field(0).type();
        return type == db::adType::VarWChar || type == db::adType::LongVarWChar || type == db::adType::LongVarChar;
    } catch (const db::Error &) {
        return false;
    }
}

void showLoadError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral(": ") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Critical);
}

void showError(frm_control &session, const db::Error &e)
{
    session.ctx.messages.msgBox(QString::number(e.number()) + QStringLiteral("\n\n") + e.description(),
                                ctl::MsgButtons::OkOnly, ctl::MsgIcon::Exclamation);
}

// The 16-bit width the list control is given; a width that was never stored gets the
// list's usual width instead of ending the load.
int storedWidth(const QVariant &width)
{
    if (db::isNull(width))
        return 100;
    return int(qint16(width.toInt()));
}

// What the loader does with each field of the result.
struct FieldPlan {
    int type = 0;
    bool text = false;  // appended as stored
    bool date = false;  // read as date and time, without a date-time value
    bool cell = true;   // gives a cell
    bool tag = false;   // written into the row's tag
};

// Writes rows of the result as the list shows them: the cells joined by the
// separator, texts as stored, an unreadable value as an empty cell.
class RowFormatter {
public:
    RowFormatter(const db::ForwardReader &reader, const QString &flagField, bool flagShown)
    {
        const int fields = reader.fieldCount();
        m_plans.resize(size_t(fields));
        for (int i = 0; i < fields; ++i) {
            FieldPlan &p = m_plans[size_t(i)];
            p.type = reader.fieldType(i);
            p.text = p.type == db::adType::VarWChar || p.type == db::adType::LongVarWChar
                     || p.type == db::adType::LongVarChar;
            p.date = p.type == db::adType::Date || p.type == db::adType::DBTimeStamp;
            if (!flagField.isEmpty() && reader.fieldName(i).compare(flagField, Qt::CaseInsensitive) == 0) {
                p.tag = true;
                p.cell = flagShown;
                m_tagged = true;
            }
        }
        m_ends.reserve(size_t(fields));
    }

    // Whether the rows carry a flag in their tag.
    bool tagged() const { return m_tagged; }

    // Appends the row's text to out. False when a value holds the separator, which
    // would cut its cell in two: the row is then added from cells(). closed gets the
    // row's flag; an order or ticket whose flag was never set is an open one.
    bool write(const db::RowReader &fields, QString &out, bool &closed)
    {
        const QChar separator(Separator);
        m_start = out.size();
        m_ends.clear();
        bool split = false;
        for (size_t i = 0; i < m_plans.size(); ++i) {
            const FieldPlan &p = m_plans[i];
            const int index = int(i);
            if (p.tag) {
                const QVariant v = fields.value(index);
                closed = !db::isNull(v) && v.toBool();
                if (!p.cell)
                    continue;
            }
            if (!m_ends.empty())
                out += separator;
            const qsizetype start = out.size();
            QDate date;
            QTime time;
            bool ascii = false;
            if (p.text) {
                fields.appendText(index, out, ascii);
            } else if (p.date && fields.dateParts(index, date, time)) {
                if (date.isValid())
                    m_writer.appendDateTime(out, date, time, p.type);
            } else if (!m_writer.append(out, fields.value(index), p.type)) {
                out.truncate(start);
            }
            // The separator is not ASCII, so plain ASCII text cannot hold it. Cells
            // are short: a plain loop costs less than a general search.
            if (!ascii && !split) {
                const QChar *c = out.constData();
                for (qsizetype k = start, end = out.size(); k < end && !split; ++k)
                    split = c[k] == separator;
            }
            m_ends.push_back(out.size());
        }
        return !split;
    }

    // The cells of the row write() last appended to out.
    QStringList cells(const QString &out) const
    {
        QStringList cells;
        qsizetype start = m_start;
        for (const qsizetype end : m_ends) {
            cells << out.mid(start, end - start);
            start = end + 1;
        }
        return cells;
    }

private:
    std::vector<FieldPlan> m_plans;
    bool m_tagged = false;
    CellWriter m_writer;
    std::vector<qsizetype> m_ends;
    qsizetype m_start = 0;
};

// Rows of a stretch formatted away from the list, on another thread, to be added to
// the list afterwards in their order. The texts are written into memory the block
// keeps from stretch to stretch, and copied into the list's store.
struct RowBlock {
    int first = 0, last = 0; // rows of the stretch, last excluded
    bool sized = false;
    ctl::TextStore texts;
    std::vector<ctl::TextStore::Place> places;
    std::vector<bool> closed;
    std::vector<std::pair<int, QStringList>> split; // rows added from cells, by row
    std::exception_ptr error;

    void format(const db::Stretch &stretch, RowFormatter formatter)
    {
        try {
            QString row;
            for (int r = first; r < last; ++r) {
                bool flag = false;
                row.resize(0);
                if (formatter.write(db::RowReader(stretch, r), row, flag)) {
                    places.push_back(texts.add(row));
                } else {
                    split.emplace_back(r, formatter.cells(row));
                    places.emplace_back();
                }
                closed.push_back(flag);
            }
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Ready for other rows; the memory stays. The first time, room is made for the
    // texts at once, `bytes` of them: a large block when they need much, which is
    // faulted in at once.
    void reset(int from, int to, size_t bytes)
    {
        if (!sized)
            texts = ctl::TextStore(bytes < ctl::TextStore::LargeBlock / 2 ? std::max<size_t>(bytes, 4096)
                                                                         : ctl::TextStore::LargeBlock);
        sized = true;
        first = from;
        last = to;
        texts.clear();
        places.clear();
        closed.clear();
        split.clear();
        error = nullptr;
    }
};

QString flagText(bool closed)
{
    return closed ? QStringLiteral("True") : QStringLiteral("False");
}

// Adds a row of the result to the list, written straight into the list's store.
// Gives the characters the row took.
qsizetype addRow(ctl::ListControl &list, const db::RowReader &fields, RowFormatter &formatter)
{
    bool closed = false;
    QString &row = list.openRowText();
    qsizetype length = 0;
    bool open = true;
    int added;
    try {
        if (formatter.write(fields, row, closed)) {
            length = row.size();
            added = list.closeRowText();
        } else {
            const QStringList cells = formatter.cells(row);
            list.dropRowText();
            open = false;
            added = list.addRowCells(cells);
        }
    } catch (...) {
        if (open)
            list.dropRowText();
        throw;
    }
    if (formatter.tagged())
        list.setRowTag(added, flagText(closed));
    return length;
}

// Adds the block's rows in their order. Without a row split into cells, the block's
// texts are copied into the list's store as they are.
void addBlock(ctl::ListControl &list, const RowBlock &block, bool tagged)
{
    if (block.split.empty()) {
        const int first = list.rowCount();
        list.addRowTexts(block.texts, block.places);
        if (tagged)
            for (size_t i = 0; i < block.closed.size(); ++i)
                list.setRowTag(first + int(i), flagText(block.closed[i]));
        return;
    }
    auto split = block.split.cbegin();
    for (int r = block.first; r < block.last; ++r) {
        const size_t i = size_t(r - block.first);
        int added;
        if (split != block.split.cend() && split->first == r) {
            added = list.addRowCells(split->second);
            ++split;
        } else {
            list.openRowText() = block.texts.text(block.places[i]);
            added = list.closeRowText();
        }
        if (tagged)
            list.setRowTag(added, flagText(block.closed[i]));
    }
}

// Rows asked of the engine at a time, after the first: the first stretch is read
// while the first rows are painted, and each after it is twice the one before, up
// to the most, so that a short result too is formatted while the rest is read.
constexpr int FirstStretchRows = 4096;
constexpr int StretchRows = 16384;
// Rows handed to a thread at a time at the least: fewer are not worth handing over.
constexpr int RowsPerBlock = 512;
constexpr unsigned MaxThreads = 4;
// Blocks a stretch is cut into at the most: a thread that the system holds back
// delays only the block it has in hand, while the others take the rest.
constexpr int MaxBlocks = 12;

// The stretches of a fill: while this thread reads a stretch from the engine, the
// one before is formatted on other threads, block by block as each thread takes
// the next; this thread then takes what blocks are left, adds the stretch's rows to
// the list, in order, and lets the stretch go, so that its memory serves the next.
// The threads are made once per fill and wait between stretches.
class StretchFill {
public:
    // bytesPerRow: what a row's text is expected to take.
    StretchFill(ctl::ListControl &list, RowFormatter &formatter, double bytesPerRow)
        : m_list(list), m_formatter(formatter), m_bytesPerRow(bytesPerRow), m_blocks(MaxBlocks),
          m_helpers(int(std::clamp(std::thread::hardware_concurrency(), 2u, MaxThreads)) - 1)
    {
    }
    ~StretchFill()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_threads.clear(); // each joins once its block is done
    }

    // Rows from `from` on of the stretch: formatted on other threads when there are
    // enough of them, else added here at once.
    void start(db::Stretch stretch, int from)
    {
        const int rows = stretch.rowCount() - from;
        const int blocks = std::min(MaxBlocks, rows / RowsPerBlock);
        if (blocks == 0) {
            for (int r = from; r < stretch.rowCount(); ++r)
                addRow(m_list, db::RowReader(stretch, r), m_formatter);
            return;
        }
        m_stretch = std::move(stretch);
        const int share = (rows + blocks - 1) / blocks;
        for (int b = 0; b < blocks; ++b)
            m_blocks[size_t(b)].reset(std::min(m_stretch.rowCount(), from + share * b),
                                      std::min(m_stretch.rowCount(), from + share * (b + 1)),
                                      size_t(m_bytesPerRow * share));
        while (int(m_threads.size()) < std::min(blocks, m_helpers)) {
            try {
                m_threads.emplace_back(&StretchFill::work, this, m_round);
            } catch (const std::system_error &) {
                break; // no thread to spare: this thread takes the blocks in finish()
            }
        }
        {
            const std::lock_guard lock(m_mutex);
            m_used = blocks;
            m_next = 0;
            m_pending = blocks;
            ++m_round;
        }
        m_wake.notify_all();
    }

    // Formats the blocks no thread has taken, waits for the others, and adds the
    // stretch's rows.
    void finish()
    {
        {
            std::unique_lock lock(m_mutex);
            formatBlocks(lock);
            m_done.wait(lock, [this] { return m_pending == 0; });
        }
        for (int b = 0; b < m_used; ++b) {
            const RowBlock &block = m_blocks[size_t(b)];
            if (block.error)
                std::rethrow_exception(block.error);
            addBlock(m_list, block, m_formatter.tagged());
        }
        {
            const std::lock_guard lock(m_mutex);
            m_used = 0;
        }
        m_stretch = db::Stretch();
    }

private:
    // Takes the stretch's blocks one after another until none is left.
    void formatBlocks(std::unique_lock<std::mutex> &lock)
    {
        while (m_next < m_used) {
            RowBlock &block = m_blocks[size_t(m_next++)];
            lock.unlock();
            block.format(m_stretch, m_formatter);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }

    // A thread takes the stretches handed over after `seen`.
    void work(int seen)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
            formatBlocks(lock);
        }
    }

    ctl::ListControl &m_list;
    RowFormatter &m_formatter;
    const double m_bytesPerRow;
    std::vector<RowBlock> m_blocks;
    const int m_helpers;
    db::Stretch m_stretch; // being formatted
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    int m_used = 0;    // blocks of the stretch being formatted
    int m_next = 0;    // the next of those to take
    int m_pending = 0; // of those, blocks not yet formatted
    int m_round = 0;   // stretches handed to the threads
    bool m_stop = false;
    std::vector<std::jthread> m_threads; // last: they go first
};

// The rows of the result, cell by cell, in their order. The first rows, read at
// open, are added and painted before the rest are read, so that they show while
// the rest load; the rest come a stretch at a time, each formatted on other threads
// while the next is read. Only the stretches in hand are held, never the whole
// result beside the list.
void fillRows(ctl::ListControl &list, db::ForwardReader &reader, const QString &flagField, bool flagShown)
{
    RowFormatter formatter(reader, flagField, flagShown);
    list.beginUpdate();
    try {
        // The list is painted once, after its 40th row.
        constexpr int Early = 40;
        db::Stretch first = reader.read(0);
        const int early = std::min(first.rowCount(), Early);
        qsizetype earlyChars = 0;
        for (int r = 0; r < early; ++r)
            earlyChars += addRow(list, db::RowReader(first, r), formatter);
        // What the rows shown first took, a character a byte as most are, and a
        // little more.
        StretchFill fill(list, formatter, early > 0 ? 1.1 * double(earlyChars) / early : 0);
        int ask = FirstStretchRows;
        std::future<db::Stretch> ahead;
        if (early == Early) {
            // The next stretch is read on another thread while the rows are painted:
            // the paint touches no data, and nothing else runs here meanwhile.
            try {
                ahead = std::async(std::launch::async, [&reader, ask] { return reader.read(ask); });
            } catch (const std::system_error &) {
                // no thread to spare: read after the paint
            }
            list.endUpdate();
            list.repaint();
            list.beginUpdate();
        }
        fill.start(std::move(first), early);
        for (;;) {
            db::Stretch next = ahead.valid() ? ahead.get() : reader.read(ask);
            ask = std::min(2 * ask, StretchRows);
            fill.finish();
            if (next.isEmpty())
                break;
            fill.start(std::move(next), 0);
        }
    } catch (...) {
        // A part of the result is never shown as the whole of it: the rows added so
        // far are taken back, as a statement refused at open leaves the list.
        list.removeAllRows();
        list.endUpdate();
        throw;
    }
    list.endUpdate();
}

}

void checkMemoColumn(const QString &field, bool &listServerCursor)
{
    static const char *const memoColumns[] = {
        "compNotes", "docNotes", "eventDesc", "eventResolution", "eventHistory", "periphNotes", "poNotesNotPrinted",
        "spiNotes", "userNotes", "graphBuildString", "mapiText", "repBuildString", "repSQL",
    };
    for (const char *memo : memoColumns) {
        if (same(field, memo)) {
            listServerCursor = false;
            return;
        }
    }
}

void loadListBox(frm_control &session, ctl::ListControl &list, const QString &table, const QString &where,
                 const QString &sort, QString &sql, const QString &extra)
{
    ctl::WaitCursor wait;
    list.removeAllColumns();
    list.setSeparator(QChar(Separator));
    sql = QStringLiteral("SELECT ");

    const bool distinct = same(extra, "DISTINCT");
    QString flagField;
    if (same(table, "PO"))
        flagField = QStringLiteral("poClosed");
    else if (same(table, "Event"))
        flagField = QStringLiteral("eventComplete");
    bool flagShown = false;

    try {
        {
            FilterGuard unfiltered(session.listColumnsRs);
            int column = 1;
            if (distinct) {
                list.addColumn(bas_cvSQL::getFieldCaption(session.translationRs, QStringLiteral("sftProductItem"),
                                                          QStringLiteral("spiProduct")),
                               400, 1);
                flagField.clear();
            } else {
                db::Recordset &columns = session.listColumnsRs;
                columns.setFilter(QStringLiteral("lcTable='") + fixQuotes(table) + QLatin1Char('\''));
                for (; !columns.eof(); columns.moveNext()) {
                    const QString field = columns.value(QStringLiteral("lcField")).toString();
                    sql += field + QStringLiteral(", ");
                    if (!flagField.isEmpty() && field.compare(flagField, Qt::CaseInsensitive) == 0)
                        flagShown = true;
                    list.addColumn(bas_cvSQL::getFieldCaption(session.translationRs, table, field),
                                   storedWidth(columns.value(QStringLiteral("lcWidth"))), column);
                    ++column;
                }
            }
            if (!flagField.isEmpty() && !flagShown)
                sql += flagField + QStringLiteral(", ");
            list.addColumn(QString(), 5, column);
        }

        if (distinct)
            sql = QStringLiteral("SELECT DISTINCT spiProduct, ");
        sql.chop(2);
        sql += QStringLiteral(" FROM  ") + table + QLatin1Char(' ');
        if (!extra.isEmpty() && !distinct)
            sql += extra;
        sql += where + sort;

        // The result is read forward once, its first rows at open; the old rows stay
        // shown until those are in. Both engines read a memo column forward like any
        // other, so the cursor rule of the memo columns (checkMemoColumn) changes
        // nothing here.
        db::ForwardReader reader;
        try {
            reader.open(sql, session.dbConn, bas_cvFunctions::cacheRows);
        } catch (const db::Error &) {
            // A statement the back-end refuses leaves the list empty under its columns.
            list.removeAllRows();
            throw;
        }
        list.removeAllRows();
        fillRows(list, reader, flagField, flagShown);
    } catch (const db::Error &e) {
        showLoadError(session, e);
    }
}

int columnOfField(const QString &sql, const QString &field)
{
    static const QLatin1String select("SELECT "), from(" FROM  ");
    const qsizetype end = sql.indexOf(from);
    if (!sql.startsWith(select) || end < 0)
        return 0;
    const QStringList fields = sql.mid(select.size(), end - select.size()).split(QStringLiteral(", "));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    }
    return 0;
}

QString sortByColumn(frm_control &session, const QString &caption, const QString &table, const QString &currentSort)
{
    try {
        FilterGuard unfiltered(session.translationRs);
        session.translationRs.setFilter(QStringLiteral("ttTranslation = '") + fixQuotes(caption)
                                        + QStringLiteral("' And ttTable = '") + fixQuotes(table) + QLatin1Char('\''));
        if (session.translationRs.eof())
            return {};
        const QString ascending = QStringLiteral(" ORDER BY ") + session.translationRs.value(QStringLiteral("ttField")).toString();
        if (ascending.compare(currentSort, Qt::CaseInsensitive) == 0)
            return ascending + QStringLiteral(" DESC");
        return ascending;
    } catch (const db::Error &e) {
        showError(session, e);
        return {};
    }
}

QString orderForEngine(frm_control &session, const QString &sort, const QString &keyField, const QString &table)
{
    static const QRegularExpression single(QStringLiteral("^(\\s*ORDER BY\\s+)([A-Za-z_][A-Za-z0-9_.]*)(\\s+(ASC|DESC))?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!session.dbConn.isOpen())
        return sort;
    const QRegularExpressionMatch m = single.match(sort);
    if (!m.hasMatch() || m.captured(2).compare(keyField, Qt::CaseInsensitive) == 0)
        return sort;
    const bool descending = m.captured(4).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    const db::Dialect &dialect = session.dbConn.dialect();
    if (isTextColumn(session, table, m.captured(2)))
        return m.captured(1) + dialect.textOrderTerm(m.captured(2), descending);
    return m.captured(1) + dialect.orderTerm(m.captured(2), descending);
}

void saveColumnWidth(frm_control &session, const QString &table, const QString &caption, int width)
{
    ctl::WaitCursor wait;
    try {
        const QString field = bas_cvSQL::getCaptionField(session.translationRs, table, caption);
        db::Recordset &columns = session.listColumnsRs;
        FilterGuard unfiltered(columns);
        columns.setFilter(QStringLiteral("lcField='") + fixQuotes(field) + QStringLiteral("' AND lcTable='")
                          + fixQuotes(table) + QLatin1Char('\''));
        try {
            columns.field(QStringLiteral("lcWidth")).setValue(int(qint16(width)));
            columns.update();
        } catch (const db::Error &) {
            if (columns.editMode() != db::adEditNone)
                columns.cancelUpdate();
            throw;
        }
    } catch (const db::Error &e) {
        showError(session, e);
    }
}

void restoreListIndex(ctl::ListControl &list, int index)
{
    if (index >= 0 && index <= list.rowCount())
        list.setSelectedRow(index);
}

void listKeySearch(int keyCode, int shift, ctl::ListControl &list, int &topIndex, int &listIndex)
{
    Q_UNUSED(shift)
    const int start = list.currentRow();
    const QString text{QChar(char16_t(keyCode))};
    int found = list.findRow(text, start, 1, true, false);
    if (found < 0) {
        if (start == -1)
            return;
        found = list.findRow(text, -1, 1, true, false);
        if (found < 0)
            return;
    }
    list.setCurrentRow(found);
    list.setTopRow(found);
    topIndex = list.topRow();
    listIndex = list.currentRow();
}

}
