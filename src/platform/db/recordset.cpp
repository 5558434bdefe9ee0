#include "recordset.h"
#include "engine.h"
#include "error.h"
#include "filter.h"
#include "forward_reader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace db {

// A row as read, plus what this recordset has done to it. Unchanged rows keep no
// values of their own: they are read from the fetched result when asked for. There
// is one for every row read, so the small members share the first eight bytes.
struct Recordset::Row {
    int base = -1; // row of the fetched result; -1 for a row added here
    enum Pending : unsigned char { None, Modified, Added } pending = None; // changes kept for updateBatch
    bool deleted = false;
    bool deletePending = false;
    std::unique_ptr<std::vector<QVariant>> values;   // current values, once changed or added here
    std::unique_ptr<std::vector<QVariant>> original; // values as last read or written, once written here
};

namespace {

[[noreturn]] void notUpdatable()
{
    throw Error(err::NotSupported, QStringLiteral("Current Recordset does not support updating. This may be a limitation "
                                                  "of the provider, or of the selected locktype."));
}

// The largest amount of the currency type, 922,337,203,685,477.5807, both ways.
constexpr double CurrencyLimit = 922337203685477.5807;

[[noreturn]] void doesNotFit(const QString &field, const QString &why)
{
    throw Error(err::MultipleStep, QStringLiteral("Multiple-step operation generated errors: the value for '%1' %2.").arg(field, why));
}

// Whether a value must be written. Texts differ in any letter's case too and binary
// values byte by byte: the sort's comparison ignores case and reads bytes as text, so
// "abc" changed to "ABC", or one picture replaced by another, would be lost.
bool differs(const QVariant &now, const QVariant &before)
{
    if (db::isNull(now) || db::isNull(before))
        return db::isNull(now) != db::isNull(before);
    if (now.typeId() == QMetaType::QByteArray || before.typeId() == QMetaType::QByteArray)
        return now.toByteArray() != before.toByteArray();
    if (now.typeId() == QMetaType::QString || before.typeId() == QMetaType::QString)
        return now.toString() != before.toString();
    return compareValues(now, before) != 0;
}

[[noreturn]] void noCurrentRow()
{
    throw Error(err::BofOrEof, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                              "Requested operation requires a current record."));
}

[[noreturn]] void itemNotFound()
{
    throw Error(err::ItemNotFound,
                QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

std::unique_ptr<std::vector<QVariant>> copyOf(const std::vector<QVariant> &v)
{
    return std::make_unique<std::vector<QVariant>>(v);
}

}

// ---- reading values ----

// Every value read goes through these two: defined first, so that the readers
// below take them in without a call of their own.
inline QVariant Recordset::stored(const Row &row, int column) const
{
    if (row.values)
        return (*row.values)[size_t(column)];
    if (row.base >= 0)
        return m_data->value(row.base, column, m_columns[size_t(column)].type.type);
    return {};
}

inline QVariant Recordset::current(int column) const
{
    // The common case first: reading a row nobody is editing.
    if (m_editMode == adEditNone && m_pos >= 0 && m_pos < long(m_view.size())) {
        const Row &row = m_rows[size_t(m_view[size_t(m_pos)])];
        if (!row.deleted)
            return stored(row, column);
    }
    requireCurrent();
    if (m_editMode != adEditNone)
        return m_buffer[size_t(column)];
    return stored(currentRow(), column);
}

// ---- Field ----

QString Field::name() const { return m_rs->m_columns[size_t(m_index)].name; }
int Field::type() const { return m_rs->m_columns[size_t(m_index)].type.type; }
long Field::definedSize() const { return m_rs->m_columns[size_t(m_index)].type.size; }

QVariant Field::value() const
{
    return m_rs->current(m_index);
}

bool Field::appendText(QString &out, bool *ascii) const
{
    bool plain = true;
    const bool text = RowReader(*m_rs).appendText(m_index, out, plain);
    if (ascii)
        *ascii = plain;
    return text;
}

bool Field::dateParts(QDate &date, QTime &time) const
{
    return RowReader(*m_rs).dateParts(m_index, date, time);
}

QVariant Field::originalValue() const
{
    m_rs->requireCurrent();
    if (m_rs->m_editMode == adEditAdd)
        return {};
    return m_rs->original(m_rs->currentRow(), m_index);
}

void Field::setValue(const QVariant &value)
{
    m_rs->requireUpdatable();
    const QVariant v = m_rs->coerce(m_index, value);
    m_rs->beginEdit();
    m_rs->m_buffer[size_t(m_index)] = v;
    m_rs->m_dirty[size_t(m_index)] = true;
    // A new value is read in pieces from its start.
    m_rs->m_chunkOffset[size_t(m_index)] = 0;
    m_rs->notify(m_index);
}

QVariant Field::getChunk(long length)
{
    const QVariant v = value();
    if (db::isNull(v) || length <= 0)
        return {};
    m_rs->m_chunksUsed = true;
    long &offset = m_rs->m_chunkOffset[size_t(m_index)];
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = v.toByteArray();
        if (offset >= bytes.size())
            return {};
        const QByteArray piece = bytes.mid(offset, length);
        offset += long(piece.size());
        return piece;
    }
    const QString text = v.toString();
    if (offset >= text.size())
        return {};
    const QString piece = text.mid(offset, length);
    offset += long(piece.size());
    return piece;
}

void Field::appendChunk(const QVariant &piece)
{
    m_rs->requireUpdatable();
    m_rs->beginEdit();
    m_rs->m_chunksUsed = true;
    QVariant &slot = m_rs->m_buffer[size_t(m_index)];
    const bool first = !m_rs->m_chunkAppended[size_t(m_index)];
    m_rs->m_chunkAppended[size_t(m_index)] = true;
    const int t = type();
    const bool binary = t == adType::LongVarBinary;
    const bool longText = t == adType::LongVarWChar || t == adType::LongVarChar;
    if (!first && (binary || longText) && slot.typeId() == (binary ? QMetaType::QByteArray : QMetaType::QString)) {
        // A long value read in many pieces grows where it lies, as a buffer does:
        // joining it anew for each piece would copy all before it every time.
        if (binary)
            static_cast<QByteArray *>(slot.data())->append(piece.toByteArray());
        else
            static_cast<QString *>(slot.data())->append(piece.toString());
    } else {
        QVariant joined;
        if (binary)
            joined = first || db::isNull(slot) ? piece.toByteArray() : slot.toByteArray() + piece.toByteArray();
        else
            joined = first || db::isNull(slot) ? piece.toString() : slot.toString() + piece.toString();
        slot = m_rs->coerce(m_index, joined);
    }
    m_rs->m_dirty[size_t(m_index)] = true;
    m_rs->m_chunkOffset[size_t(m_index)] = 0;
    m_rs->notify(m_index);
}

// ---- RowReader ----

RowReader::RowReader(const Recordset &recordset) : m_rs(&recordset), m_columns(&recordset.m_columns)
{
    m_rs->requireOpen();
    // A row being edited is read from the edit, through the recordset; a deleted row
    // or none at all is refused there.
    if (m_rs->m_editMode == adEditNone && m_rs->m_pos >= 0 && m_rs->m_pos < long(m_rs->m_view.size())) {
        const Recordset::Row &row = m_rs->m_rows[size_t(m_rs->m_view[size_t(m_rs->m_pos)])];
        if (!row.deleted)
            setRow(row);
    }
}

RowReader::RowReader(const Recordset &recordset, long row) : m_rs(&recordset), m_columns(&recordset.m_columns)
{
    m_rs->requireOpen();
    if (row >= long(m_rs->m_view.size()))
        m_rs->fetchRest();
    if (row < 0 || row >= long(m_rs->m_view.size()) || m_rs->m_rows[size_t(m_rs->m_view[size_t(row)])].deleted)
        noCurrentRow();
    setRow(m_rs->m_rows[size_t(m_rs->m_view[size_t(row)])]);
}

RowReader::RowReader(const Stretch &stretch, int row) : m_columns(stretch.m_columns.get())
{
    if (row < 0 || row >= stretch.rowCount())
        noCurrentRow();
    m_data = stretch.m_data.get();
    m_base = row;
}

void RowReader::setRow(const Recordset::Row &row)
{
    m_row = &row;
    if (!row.values && row.base >= 0) {
        m_data = m_rs->m_data.get();
        m_base = row.base;
    }
}

int RowReader::type(int index) const
{
    if (index < 0 || index >= int(m_columns->size()))
        itemNotFound();
    return (*m_columns)[size_t(index)].type.type;
}

bool RowReader::appendText(int index, QString &out, bool &ascii) const
{
    if (!detail::isTextType(type(index)))
        return false;
    if (m_data && m_data->appendText(m_base, index, out, ascii))
        return true;
    const QString text = value(index).toString();
    out += text;
    ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return true;
}

bool RowReader::dateParts(int index, QDate &date, QTime &time) const
{
    const int t = type(index);
    if (t != adType::Date && t != adType::DBTimeStamp)
        return false;
    if (m_data && m_data->dateParts(m_base, index, date, time))
        return true;
    const QVariant v = value(index);
    if (db::isNull(v)) {
        date = QDate();
        return true;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
        return true;
    }
    if (v.typeId() == QMetaType::QDate) {
        date = v.toDate();
        time = QTime(0, 0);
        return true;
    }
    return false;
}

QVariant RowReader::value(int index) const
{
    // The type looked up here rather than through type(): this is the read of every
    // value of a list, and the call costs as much as the lookup.
    if (m_data) {
        if (index < 0 || index >= int(m_columns->size()))
            itemNotFound();
        return m_data->value(m_base, index, (*m_columns)[size_t(index)].type.type);
    }
    if (m_row)
        return m_rs->stored(*m_row, index);
    return m_rs->current(index);
}

// ---- Recordset ----

Recordset::Recordset() = default;

Recordset::~Recordset()
{
    m_observer = nullptr;
    try {
        close();
    } catch (const Error &) {
        // Closing only ends a transaction this recordset began; a broken connection ended it already.
    }
}

void Recordset::open(const QString &source, Connection &connection, CursorType cursorType, LockType lockType,
                     long options)
{
    openWith(source, connection, cursorType, lockType, options, false);
}

void Recordset::openReadOnly(const QString &sql, Connection &connection)
{
    openWith(sql, connection, adOpenForwardOnly, adLockReadOnly, adOptionUnspecified, true);
}

detail::Result Recordset::runSource(const QString &sql)
{
    detail::Engine &engine = m_connection->engine();
    if (!m_readOnlyQuery)
        return m_inStretches ? engine.runFirstRows(sql, m_cacheSize) : engine.run(sql);
    detail::requireOneQuery(sql, engine.dialect().kind());
    // Rolling the query's transaction back would end the caller's too; on SQLite the
    // query would see the caller's changes not yet committed.
    if (engine.inTransaction())
        throw Error(err::TransactionActive, QStringLiteral("A query that may only read cannot run while a transaction "
                                                           "is open on the connection."));
    return engine.runReadOnly(sql, m_connection->userQueryTimeLimit());
}

void Recordset::openWith(const QString &source, Connection &connection, CursorType cursorType, LockType lockType,
                         long options, bool readOnlyQuery)
{
    if (m_open)
        throw Error(3705, QStringLiteral("Operation is not allowed when the object is open."));
    if (!connection.isOpen())
        throw Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
    m_connection = &connection;
    m_source = source;
    m_cursorType = cursorType;
    m_lockType = lockType;
    // Rows that cannot change are the only ones read in stretches: an added row goes
    // after every fetched one, and a saved row is found among them all.
    m_inStretches = options != adOptionUnspecified && (options & adAsyncFetch) && lockType == adLockReadOnly;
    m_readOnlyQuery = readOnlyQuery;

    QString sql = source.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    // Pessimistic locking holds the rows from reading to writing: the server locks
    // them for the transaction, the file takes its write lock at once.
    detail::Engine &engine = connection.engine();
    if (lockType == adLockPessimistic) {
        if (!engine.inTransaction()) {
            engine.begin(true);
            m_ownsTransaction = true;
        }
        if (engine.dialect().kind() == Dialect::Kind::Postgres)
            sql += QLatin1String(" FOR UPDATE");
    }
    m_source = source;
    try {
        detail::Result r = runSource(sql);
        m_columns.clear();
        m_byName.clear();
        for (size_t i = 0; i < r.columns.size(); ++i) {
            m_columns.push_back(r.columns[i]);
            m_byName.insert(r.columns[i].name.toLower(), int(i));
        }
        m_data = std::move(r.data);
    } catch (...) {
        finishPessimistic();
        throw;
    }
    // One table and every column a column of it: only then can rows be written back.
    m_table.clear();
    if (!m_columns.empty()) {
        m_table = m_columns.front().baseTable;
        for (const detail::Column &c : m_columns)
            if (c.baseTable.isEmpty() || c.baseTable.compare(m_table, Qt::CaseInsensitive) != 0)
                m_table.clear();
    }
    m_open = true;
    load();
    notify(-1);
}

void Recordset::load()
{
    m_rows.clear();
    const int n = m_data ? m_data->rowCount() : 0;
    m_rows.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        m_rows[size_t(i)].base = i;
    m_editMode = adEditNone;
    m_chunkOffset.assign(m_columns.size(), 0);
    m_chunkAppended.assign(m_columns.size(), false);
    rebuildView();
}

// Reading the rest of the rows changes nothing a caller sees of the recordset, so
// the const calls that need them (eof, recordCount, a reader by position) fetch too.
// The result may have fetched them already, for another statement on the connection.
// Until they are taken in, the rows shown are every row taken in, in order: only
// read-only recordsets are read in stretches, and a filter or a sort takes in the
// rest first.
void Recordset::fetchRest() const
{
    if (!m_inStretches || !m_data)
        return;
    if (!m_data->complete())
        m_data->fetchAll();
    const size_t n = size_t(m_data->rowCount());
    if (m_rows.size() == n)
        return;
    auto &self = const_cast<Recordset &>(*this);
    self.m_rows.reserve(n);
    self.m_view.reserve(n);
    for (size_t i = m_rows.size(); i < n; ++i) {
        self.m_rows.emplace_back().base = int(i);
        self.m_view.push_back(int(i));
    }
}

void Recordset::close()
{
    if (!m_open)
        return;
    finishPessimistic();
    m_open = false;
    m_rows.clear();
    m_view.clear();
    m_data.reset();
    m_columns.clear();
    m_byName.clear();
    m_editMode = adEditNone;
    m_filter.clear();
    m_filterExpression.reset();
    m_sort.clear();
    m_sortKeys.clear();
    notify(-1);
}

void Recordset::notify(int field) const
{
    if (!m_observer)
        return;
    // A copy, so the observer may replace itself while it runs.
    const RowObserver observer = m_observer;
    observer(field);
}

void Recordset::finishPessimistic()
{
    if (!m_ownsTransaction)
        return;
    m_ownsTransaction = false;
    if (m_connection && m_connection->isOpen() && m_connection->inTransaction())
        m_connection->engine().commit();
}

void Recordset::requireOpen() const
{
    if (!m_open)
        throw Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
}

void Recordset::requireCurrent() const
{
    requireOpen();
    if (m_editMode == adEditAdd)
        return;
    if (m_pos < 0 || m_pos >= long(m_view.size()) || m_rows[size_t(m_view[size_t(m_pos)])].deleted)
        noCurrentRow();
}

void Recordset::requireUpdatable() const
{
    requireOpen();
    if (m_lockType == adLockReadOnly || m_table.isEmpty())
        notUpdatable();
}

int Recordset::indexOf(const QString &name) const
{
    return m_byName.value(name.toLower(), -1);
}

bool Recordset::hasField(const QString &name) const
{
    return indexOf(name) >= 0;
}

int Recordset::fieldCount() const
{
    return int(m_columns.size());
}

Field Recordset::field(int index)
{
    requireOpen();
    if (index < 0 || index >= int(m_columns.size()))
        itemNotFound();
    return Field(this, index);
}

Field Recordset::field(const QString &name)
{
    requireOpen();
    const int i = indexOf(name);
    if (i < 0)
        throw Error(err::ItemNotFound, QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                      "requested name or ordinal: '%1'.").arg(name));
    return Field(this, i);
}

Recordset::Row &Recordset::currentRow()
{
    return m_rows[size_t(m_view[size_t(m_pos)])];
}

const Recordset::Row &Recordset::currentRow() const
{
    return m_rows[size_t(m_view[size_t(m_pos)])];
}

QVariant Recordset::original(const Row &row, int column) const
{
    if (row.original)
        return (*row.original)[size_t(column)];
    if (row.base >= 0)
        return m_data->value(row.base, column, m_columns[size_t(column)].type.type);
    return {};
}

std::vector<QVariant> Recordset::values(const Row &row) const
{
    std::vector<QVariant> v(m_columns.size());
    for (size_t c = 0; c < v.size(); ++c)
        v[c] = stored(row, int(c));
    return v;
}

// ---- moving ----

bool Recordset::eof() const
{
    requireOpen();
    if (m_pos >= long(m_view.size()))
        fetchRest();
    return m_editMode != adEditAdd && m_pos >= long(m_view.size());
}

bool Recordset::bof() const
{
    requireOpen();
    if (m_view.empty())
        fetchRest();
    return m_editMode != adEditAdd && (m_pos < 0 || m_view.empty());
}

void Recordset::leaveRow()
{
    // Moving away from a row being edited saves it first, as it always has.
    if (m_editMode != adEditNone)
        update();
    resetChunks();
}

void Recordset::resetChunks()
{
    if (!m_chunksUsed)
        return;
    m_chunksUsed = false;
    std::fill(m_chunkOffset.begin(), m_chunkOffset.end(), 0);
    std::fill(m_chunkAppended.begin(), m_chunkAppended.end(), false);
}

void Recordset::moveFirst()
{
    requireOpen();
    leaveRow();
    m_pos = 0;
    while (m_pos < long(m_view.size()) && m_rows[size_t(m_view[size_t(m_pos)])].deleted)
        ++m_pos;
    notify(-1);
}

void Recordset::moveNext()
{
    requireOpen();
    if (m_pos >= long(m_view.size()))
        fetchRest();
    if (m_pos >= long(m_view.size()))
        throw Error(err::BofOrEof, QStringLiteral("Either BOF or EOF is True. Requested operation requires a current record."));
    leaveRow();
    do
        ++m_pos;
    while (m_pos < long(m_view.size()) && m_rows[size_t(m_view[size_t(m_pos)])].deleted);
    notify(-1);
}

void Recordset::movePrevious()
{
    requireOpen();
    if (m_pos < 0)
        throw Error(err::BofOrEof, QStringLiteral("Either BOF or EOF is True. Requested operation requires a current record."));
    leaveRow();
    do
        --m_pos;
    while (m_pos >= 0 && m_rows[size_t(m_view[size_t(m_pos)])].deleted);
    notify(-1);
}

void Recordset::moveLast()
{
    requireOpen();
    fetchRest();
    leaveRow();
    m_pos = long(m_view.size()) - 1;
    while (m_pos >= 0 && m_rows[size_t(m_view[size_t(m_pos)])].deleted)
        --m_pos;
    if (m_pos < 0)
        m_pos = long(m_view.size());
    notify(-1);
}

long Recordset::recordCount() const
{
    requireOpen();
    fetchRest();
    return long(std::count_if(m_view.begin(), m_view.end(), [this](int i) { return !m_rows[size_t(i)].deleted; }));
}

long Recordset::absolutePosition() const
{
    requireOpen();
    if (m_pos >= long(m_view.size()))
        fetchRest();
    if (m_pos < 0 || m_pos >= long(m_view.size()))
        return -1;
    long n = 0;
    for (long i = 0; i <= m_pos; ++i)
        n += m_rows[size_t(m_view[size_t(i)])].deleted ? 0 : 1;
    return n;
}

void Recordset::setAbsolutePosition(long position)
{
    moveFirst();
    for (long i = 1; i < position && !eof(); ++i)
        moveNext();
}

// ---- filter, sort, requery ----

void Recordset::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    // A text as fetched is compared as it is decoded into one buffer, without a
    // value of its own: a session recordset is filtered for every caption looked up.
    QString buffer;
    const Row *row = nullptr;
    const FilterExpression::ValueOf valueOf = [&](int c) { return stored(*row, c); };
    const FilterExpression::TextOf textOf = [&](int c, QStringView &text) {
        if (row->values || row->base < 0 || !detail::isTextType(m_columns[size_t(c)].type.type)
            || m_data->isNull(row->base, c))
            return false;
        buffer.truncate(0); // keeps its room for the next
        bool ascii;
        if (!m_data->appendText(row->base, c, buffer, ascii))
            return false;
        text = buffer;
        return true;
    };
    for (size_t i = 0; i < m_rows.size(); ++i) {
        row = &m_rows[i];
        if (row->deleted)
            continue;
        if (m_filterExpression && !m_filterExpression->matches(valueOf, textOf))
            continue;
        m_view.push_back(int(i));
    }
    if (!m_sortKeys.empty()) {
        std::stable_sort(m_view.begin(), m_view.end(), [this](int a, int b) {
            for (const auto &[column, descending] : m_sortKeys) {
                const int c = compareValues(stored(m_rows[size_t(a)], column), stored(m_rows[size_t(b)], column));
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    m_pos = 0;
}

void Recordset::setFilter(const QString &filter)
{
    requireOpen();
    fetchRest();
    leaveRow();
    if (filter.trimmed().isEmpty()) {
        m_filterExpression.reset();
        m_filter.clear();
    } else {
        m_filterExpression = std::make_unique<FilterExpression>(filter, [this](const QString &n) { return indexOf(n); });
        m_filter = filter;
    }
    rebuildView();
    notify(-1);
}

void Recordset::setSort(const QString &sort)
{
    requireOpen();
    fetchRest();
    leaveRow();
    std::vector<std::pair<int, bool>> keys;
    for (const QString &part : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool descending = false;
        if (words.size() > 1 && (words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
                                 || words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)) {
            descending = words.takeLast().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        }
        QString name = words.join(QLatin1Char(' '));
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        const int column = indexOf(name);
        if (column < 0)
            throw Error(err::ItemNotFound, QStringLiteral("The sort names the field '%1', which the recordset does not have.").arg(name));
        keys.emplace_back(column, descending);
    }
    m_sortKeys = std::move(keys);
    m_sort = sort;
    rebuildView();
    notify(-1);
}

void Recordset::requery()
{
    requireOpen();
    leaveRow();
    detail::Result r = runSource(m_source);
    m_data = std::move(r.data);
    load();
    notify(-1);
}

// ---- changing rows ----

QVariant Recordset::coerce(int column, const QVariant &value) const
{
    if (db::isNull(value))
        return {};
    const detail::Column &c = m_columns[size_t(column)];
    bool ok = true;
    switch (c.type.type) {
    case adType::VarWChar:
    case adType::LongVarWChar:
    case adType::LongVarChar: {
        QString s = value.typeId() == QMetaType::Bool ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                                                      : value.toString();
        if (c.type.type == adType::VarWChar && s.size() > c.type.size)
            doesNotFit(c.name, QStringLiteral("is longer than %1 characters").arg(c.type.size));
        return s;
    }
    case adType::Integer: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? -1 : 0;
        // Rounded first, so that every value that rounds into the 32-bit range is
        // taken, the smallest too; not a number is refused with the rest.
        const double d = std::round(value.toDouble(&ok));
        if (!ok || !(d >= -2147483648.0 && d <= 2147483647.0))
            doesNotFit(c.name, QStringLiteral("is not a whole number"));
        return int(d);
    }
    case adType::Double:
    case adType::Currency: {
        const bool money = c.type.type == adType::Currency;
        double d = value.toDouble(&ok);
        if (!ok || (money && !std::isfinite(d)))
            doesNotFit(c.name, QStringLiteral("is not a number"));
        if (money) {
            // Money holds what the currency type holds on every engine: the server's
            // column would take some larger amounts and the file any, so the same
            // amount is refused on both, before anything is written, in the same
            // words.
            if (std::abs(d) > CurrencyLimit)
                throw Error(err::MultipleStep,
                            QStringLiteral("Multiple-step operation generated errors: an amount is outside the currency "
                                           "range (-922,337,203,685,477.5807 to 922,337,203,685,477.5807)."));
            d = std::round(d * 10000.0) / 10000.0; // currency keeps four decimals
        }
        return d;
    }
    case adType::Boolean: {
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return false;
        }
        const double d = value.toDouble(&ok);
        if (!ok)
            doesNotFit(c.name, QStringLiteral("is not a yes or no"));
        return d != 0;
    }
    case adType::Date:
    case adType::DBTimeStamp: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        const QByteArray text = value.toString().trimmed().toUtf8();
        const QDateTime dt = detail::parseDateTime(text.constData(), int(text.size()));
        if (!dt.isValid())
            doesNotFit(c.name, QStringLiteral("is not a date"));
        return dt;
    }
    case adType::LongVarBinary:
        return value.toByteArray();
    default:
        return value;
    }
}

void Recordset::beginEdit()
{
    if (m_editMode != adEditNone)
        return;
    requireCurrent();
    m_buffer = values(currentRow());
    m_dirty.assign(m_columns.size(), false);
    m_editMode = adEditInProgress;
}

void Recordset::addNew()
{
    requireUpdatable();
    if (m_editMode != adEditNone)
        update();
    m_buffer.assign(m_columns.size(), QVariant());
    m_dirty.assign(m_columns.size(), false);
    resetChunks();
    m_editMode = adEditAdd;
    notify(-1);
}

void Recordset::cancelUpdate()
{
    requireOpen();
    m_editMode = adEditNone;
    m_buffer.clear();
    std::fill(m_chunkAppended.begin(), m_chunkAppended.end(), false);
    notify(-1);
}

void Recordset::update()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return;
    const bool batch = m_lockType == adLockBatchOptimistic;
    if (m_editMode == adEditAdd) {
        Row row;
        if (batch) {
            row.values = copyOf(m_buffer);
            row.pending = Row::Added;
        } else {
            const std::vector<QVariant> saved = readReturned(insertStatement(m_buffer, m_dirty, true));
            row.values = copyOf(saved);
            row.original = copyOf(saved);
        }
        appendRow(std::move(row));
    } else {
        Row &row = currentRow();
        if (batch) {
            if (!row.original && row.pending == Row::None)
                row.original = copyOf(values(row));
            row.values = copyOf(m_buffer);
            if (row.pending == Row::None)
                row.pending = Row::Modified;
        } else {
            const std::vector<bool> changed = changedColumns(row, m_buffer);
            if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
                const std::vector<QVariant> saved = updateRow(row, m_buffer, changed);
                row.values = copyOf(saved);
                row.original = copyOf(saved);
            }
        }
    }
    endEdit();
}

std::optional<Write> Recordset::updateLater()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return std::nullopt;
    if (m_lockType == adLockBatchOptimistic)
        notUpdatable();
    std::optional<Write> write;
    if (m_editMode == adEditAdd) {
        write = insertStatement(m_buffer, m_dirty, false);
        Row row;
        row.values = copyOf(m_buffer);
        row.original = copyOf(m_buffer);
        appendRow(std::move(row));
    } else {
        Row &row = currentRow();
        const std::vector<bool> changed = changedColumns(row, m_buffer);
        if (std::find(changed.begin(), changed.end(), true) != changed.end()) {
            write = updateStatement(row, m_buffer, changed, false);
            write->mustFindRow = true;
            row.values = copyOf(m_buffer);
            row.original = copyOf(m_buffer);
        }
    }
    endEdit();
    return write;
}

void Recordset::appendRow(Row row)
{
    m_rows.push_back(std::move(row));
    m_view.push_back(int(m_rows.size() - 1));
    m_pos = long(m_view.size()) - 1;
}

void Recordset::endEdit()
{
    m_editMode = adEditNone;
    m_buffer.clear();
    std::fill(m_chunkAppended.begin(), m_chunkAppended.end(), false);
    finishPessimistic();
    notify(-1);
}

void Recordset::deleteRecord()
{
    requireUpdatable();
    if (m_editMode == adEditAdd) {
        cancelUpdate();
        return;
    }
    requireCurrent();
    m_editMode = adEditNone;
    Row &row = currentRow();
    if (m_lockType == adLockBatchOptimistic) {
        if (row.pending == Row::Added) {
            row.pending = Row::None;
        } else {
            row.deletePending = true;
        }
    } else {
        deleteRow(row);
    }
    // The row stays current until the next move, which passes over it.
    row.deleted = true;
    finishPessimistic();
    notify(-1);
}

QString Recordset::returningList() const
{
    QStringList names;
    for (const detail::Column &c : m_columns)
        names << c.baseColumn;
    return names.join(QLatin1String(", "));
}

// The columns whose value differs from the one read or last written. Only these are
// written and checked: a field set to the value it had leaves alone whatever another
// workstation wrote there meanwhile.
std::vector<bool> Recordset::changedColumns(const Row &row, const std::vector<QVariant> &values) const
{
    std::vector<bool> changed(m_columns.size());
    for (size_t c = 0; c < changed.size(); ++c)
        changed[c] = differs(values[c], original(row, int(c)));
    return changed;
}

// A test that a column still holds the value this recordset read or last wrote.
QString Recordset::unchangedTerm(int column, const QVariant &original, std::vector<QVariant> &params) const
{
    const QString &name = m_columns[size_t(column)].baseColumn;
    if (db::isNull(original))
        return name + QLatin1String(" IS NULL");
    // A value the column's type cannot hold was read as the text stored.
    const int type = original.typeId() == QMetaType::QString ? adType::VarWChar : m_columns[size_t(column)].type.type;
    params.push_back(original);
    const Dialect &dialect = m_connection->dialect();
    return dialect.sameValue(name, type, dialect.placeholder(int(params.size())));
}

// The row as this recordset read or last wrote it. Saving is optimistic: the row is
// found by its key and, for every column being changed, the value it had, so that
// when another workstation changed one of them since, or changed the key, no row is
// found and nothing is written. Another workstation's change of other columns is
// kept. A delete (no column changed) finds the row by its key alone.
QString Recordset::whereRow(const Row &row, const std::vector<bool> &changed, std::vector<QVariant> &params) const
{
    const Dialect &dialect = m_connection->dialect();
    const QStringList key = m_connection->engine().primaryKey(m_table);
    std::vector<int> keyColumns;
    for (const QString &k : key) {
        int found = -1;
        for (size_t c = 0; c < m_columns.size(); ++c)
            if (m_columns[c].baseColumn.compare(k, Qt::CaseInsensitive) == 0)
                found = int(c);
        if (found < 0) {
            keyColumns.clear();
            break;
        }
        keyColumns.push_back(found);
    }
    QStringList terms;
    if (!keyColumns.empty()) {
        for (int c : keyColumns) {
            params.push_back(original(row, c));
            terms << m_columns[size_t(c)].baseColumn + QLatin1String(" = ") + dialect.placeholder(int(params.size()));
        }
        for (size_t c = 0; c < changed.size(); ++c)
            if (changed[c])
                terms << unchangedTerm(int(c), original(row, int(c)), params);
        return terms.join(QLatin1String(" AND "));
    }
    // A table without a key (or a key the query did not select): the row is the
    // first one whose values are all as read; binary values, long to compare, only
    // when they are being changed.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].type.type == adType::LongVarBinary && !(c < changed.size() && changed[c]))
            continue;
        terms << unchangedTerm(int(c), original(row, int(c)), params);
    }
    const QString id = dialect.rowIdentity();
    return QStringLiteral("%1 = (SELECT %1 FROM %2 WHERE %3 LIMIT 1)").arg(id, m_table, terms.join(QLatin1String(" AND ")));
}

std::vector<QVariant> Recordset::readReturned(const Write &write)
{
    detail::Result r = m_connection->engine().run(write.sql, write.params);
    if (!r.data || r.data->rowCount() == 0)
        throw detail::rowNotLocatedForUpdate();
    std::vector<QVariant> saved(m_columns.size());
    for (size_t c = 0; c < saved.size(); ++c)
        saved[c] = r.data->value(0, int(c), m_columns[c].type.type);
    return saved;
}

Write Recordset::insertStatement(const std::vector<QVariant> &values, const std::vector<bool> &dirty, bool returning) const
{
    const Dialect &dialect = m_connection->dialect();
    QStringList columns, marks;
    Write write;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (!dirty[c])
            continue;
        write.params.push_back(values[c]);
        columns << m_columns[c].baseColumn;
        marks << dialect.placeholder(int(write.params.size()));
    }
    write.sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_table)
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(m_table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    if (returning)
        write.sql += QStringLiteral(" RETURNING ") + returningList();
    return write;
}

Write Recordset::updateStatement(const Row &row, const std::vector<QVariant> &values, const std::vector<bool> &changed,
                                 bool returning) const
{
    const Dialect &dialect = m_connection->dialect();
    QStringList sets;
    Write write;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (!changed[c])
            continue;
        write.params.push_back(values[c]);
        sets << m_columns[c].baseColumn + QLatin1String(" = ") + dialect.placeholder(int(write.params.size()));
    }
    const QString where = whereRow(row, changed, write.params);
    write.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(m_table, sets.join(QLatin1String(", ")), where);
    if (returning)
        write.sql += QStringLiteral(" RETURNING ") + returningList();
    return write;
}

std::vector<QVariant> Recordset::updateRow(const Row &row, const std::vector<QVariant> &values, const std::vector<bool> &changed)
{
    return readReturned(updateStatement(row, values, changed, true));
}

void Recordset::deleteRow(const Row &row)
{
    std::vector<QVariant> params;
    const QString where = whereRow(row, {}, params);
    const detail::Result r = m_connection->engine().run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, where), params);
    if (r.rowsAffected == 0)
        throw Error(err::RowNotLocated, QStringLiteral("Row cannot be located for deleting. Some values may have been "
                                                       "changed since it was last read."));
}

void Recordset::updateBatch()
{
    requireUpdatable();
    if (m_editMode != adEditNone)
        update();
    // All kept changes go in together or not at all. The rows take what was written
    // only once all of it is in: after a refusal every change is still kept, with the
    // values it was made over, to be sent again or cancelled.
    std::vector<std::pair<Row *, std::vector<QVariant>>> written;
    {
        Transaction transaction(*m_connection);
        for (Row &row : m_rows) {
            if (row.deletePending) {
                deleteRow(row);
            } else if (row.pending == Row::Added && !row.deleted) {
                std::vector<bool> dirty(m_columns.size());
                for (size_t c = 0; c < dirty.size(); ++c)
                    dirty[c] = !db::isNull((*row.values)[c]);
                written.emplace_back(&row, readReturned(insertStatement(*row.values, dirty, true)));
            } else if (row.pending == Row::Modified) {
                const std::vector<bool> changed = changedColumns(row, *row.values);
                if (std::find(changed.begin(), changed.end(), true) != changed.end())
                    written.emplace_back(&row, updateRow(row, *row.values, changed));
            }
        }
        transaction.commit();
    }
    for (auto &[row, saved] : written) {
        row->values = copyOf(saved);
        row->original = copyOf(saved);
    }
    for (Row &row : m_rows) {
        row.pending = Row::None;
        row.deletePending = false;
    }
    notify(-1);
}

void Recordset::cancelBatch()
{
    requireOpen();
    cancelUpdate();
    std::vector<Row> kept;
    for (Row &row : m_rows) {
        if (row.pending == Row::Added)
            continue;
        if (row.pending == Row::Modified) {
            row.values = std::move(row.original);
            row.pending = Row::None;
        }
        if (row.deletePending) {
            row.deletePending = false;
            row.deleted = false;
        }
        kept.push_back(std::move(row));
    }
    m_rows = std::move(kept);
    rebuildView();
    notify(-1);
}

std::vector<QStringList> textRows(Connection &connection, const QString &sql)
{
    Recordset rs;
    rs.open(sql, connection);
    std::vector<QStringList> out;
    const int n = rs.fieldCount();
    for (; !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < n; ++i)
            row << rs.field(i).value().toString();
        out.push_back(row);
    }
    return out;
}

}
