#include "connection_string.h"
#include "engine.h"
#include "error.h"
#include "pg_values.h"
#include "savepoint.h"
#include "server_login.h"

#include <QHash>
#include <QLibrary>
#include <QThread>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace db::detail {

namespace {

// The client library is loaded when the first server connection is opened, not at
// program start: it brings a dozen libraries of its own (TLS, Kerberos, LDAP) that
// a workstation on a file back-end never uses and that held up the login window.
// Each function is a pointer of the library's own type and name, declared here so
// that the calls below find it before the header's declaration.
#define CORVANE_PQ_FUNCTIONS(X)                                                                                    \
    X(PQclear) X(PQcmdTuples) X(PQconnectdb) X(PQdb) X(PQerrorMessage) X(PQexec) X(PQexecParams) X(PQfinish)      \
    X(PQfname) X(PQfreemem) X(PQftable) X(PQftablecol) X(PQftype) X(PQgetResult) X(PQgetisnull) X(PQgetlength)     \
    X(PQgetvalue) X(PQhost) X(PQlibVersion) X(PQnfields) X(PQntuples) X(PQparameterStatus) X(PQport)              \
    X(PQresultErrorField) X(PQresultStatus) X(PQsendQuery) X(PQsetNoticeProcessor) X(PQstatus) X(PQunescapeBytea)   \
    X(PQprepare) X(PQdescribePrepared) X(PQfmod) X(PQuser) X(PQcmdStatus)                                           \
    X(PQenterPipelineMode) X(PQexitPipelineMode) X(PQpipelineSync) X(PQsendQueryParams) X(PQsetSingleRowMode) X(PQgetCopyData) \
    X(PQconnectionNeedsPassword) X(PQfnumber)

#define CORVANE_PQ_DECLARE(name) decltype(&::name) name = nullptr;
CORVANE_PQ_FUNCTIONS(CORVANE_PQ_DECLARE)
#undef CORVANE_PQ_DECLARE

void loadClientLibrary()
{
    // Loaded once; a library that is missing or too old is said at every attempt.
    static const QString failure = [] {
        QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load())
            return library.errorString();
#define CORVANE_PQ_RESOLVE(name)                                                                                  \
    name = reinterpret_cast<decltype(name)>(library.resolve(#name));                                               \
    if (!name)                                                                                                     \
        return QStringLiteral("%1 lacks %2").arg(library.fileName(), QLatin1String(#name));
        CORVANE_PQ_FUNCTIONS(CORVANE_PQ_RESOLVE)
#undef CORVANE_PQ_RESOLVE
        return QString();
    }();
    if (!failure.isEmpty())
        throw Error(err::Provider, QStringLiteral("The PostgreSQL client library (libpq) could not be loaded: ") + failure);
}
#undef CORVANE_PQ_FUNCTIONS

// Every copy of the program takes this advisory lock when it connects: shared for
// ordinary use, exclusive for the work that must have the database to itself.
constexpr const char *UseLockKey = "830516271";
// The server's advisory-lock functions, of every key, kind and scope. Each role may
// run them unless the server's administrator has reserved them for the
// workstations' logins (PgEngine::reserveLocks): then a query of a report, under
// the role of user queries, can neither take nor wait for nor let go of the use
// lock, or any other.
#define CORVANE_ADVISORY_LOCK_FUNCTIONS                                                                       \
    "SELECT p.oid FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace "                        \
    "AND p.proname ~ '^pg_(try_)?advisory_'"
// What the program prints for an administrator to paste (a statement, a comment
// after one, a sentence naming an object) holds every name quoted as SQL quotes it:
// the texts below make them with format('%I'), quote_ident, the catalogue's
// identities and regclass or regprocedure texts. Every such text passes through
// printed() on its way into a message, which puts each quoted name that holds a
// character no printed line may hold in SQL's Unicode escape form: the one rule of
// every printed name.

// Whether no printed line may hold the character: a control character (a line
// break, a tab, a terminal's escape), a format character (one that hides itself or
// turns the direction of what follows) or a line or paragraph separator.
bool unprintable(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// A text in which names are quoted as SQL quotes them, as printed: each quoted name
// in it ("…") that holds a character no printed line may hold is put in SQL's
// Unicode escape form, U&"…", with each such character as \+XXXXXX and a backslash
// doubled. It names the same object and runs as one statement wherever it is
// pasted, and no line of a pasted block is ended or continued by what a name holds
// (or begins with it, which psql would run as one of its own commands).
QString printed(const QString &text)
{
    static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"]|\"\")*\""));
    QString out;
    qsizetype from = 0;
    for (auto names = quoted.globalMatch(text); names.hasNext();) {
        const QRegularExpressionMatch name = names.next();
        out += QStringView(text).mid(from, name.capturedStart() - from);
        from = name.capturedEnd();
        const QList<uint> letters = name.captured().toUcs4();
        if (std::none_of(letters.begin(), letters.end(), [](uint c) { return unprintable(c); })) {
            out += name.captured();
            continue;
        }
        out += QLatin1String("U&");
        for (const uint c : letters) {
            if (c == '\\')
                out += QLatin1String("\\\\");
            else if (unprintable(c))
                out += QStringLiteral("\\+%1").arg(c, 6, 16, QLatin1Char('0'));
            else
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        }
    }
    out += QStringView(text).mid(from);
    return out;
}

// The program's schema is the one that holds its back-end, whatever a login's
// search path puts first (PgEngine::decideSchema): the texts below name it as
// {schema}, which stands for its name as a text value (or, in a database that holds
// no back-end yet, for the schema the login makes its tables in). They find it and
// what it holds in the catalogue by name, which asks no right to use the schema, so
// that a login kept from it is told so rather than refused.
#define CORVANE_PROGRAM_SCHEMA "(SELECT oid FROM pg_namespace WHERE nspname = {schema})"
#define CORVANE_USERS_TABLE                                                                                       \
    "(SELECT oid FROM pg_class WHERE relnamespace = " CORVANE_PROGRAM_SCHEMA " AND relname = 'tbl_user')"
// The function of report queries: cv_userquery(text) in the program's schema, owned
// by a role of report queries (CORVANE_REPORT_ROLES). One of that name that another
// role owns is that role's, however it reads: no function of the program's, and its
// owner no role of report queries.
#define CORVANE_USER_QUERY_FUNCTION                                                                               \
    "(SELECT oid FROM pg_proc WHERE pronamespace = " CORVANE_PROGRAM_SCHEMA " AND proname = 'cv_userquery' "      \
    "AND pronargs = 1 AND proargtypes[0] = 'text'::regtype AND proowner IN " CORVANE_REPORT_ROLES ")"
// The search path of a session in the program's schema (a text expression of its
// name): that schema, then the citext extension's where it is another, as an
// administrator may have made the extension before the back-end. Its type's
// comparisons are the program's text comparisons.
#define CORVANE_SCHEMA_PATH(name)                                                                                 \
    "(quote_ident(" name ") || coalesce((SELECT ', ' || quote_ident(e.nspname) FROM pg_extension x "              \
    "JOIN pg_namespace e ON e.oid = x.extnamespace WHERE x.extname = 'citext' AND e.nspname <> " name "), ''))"
// The roles trusted with the program's statements: the database's owner (with
// pg_database_owner, which stands for it) and the superusers. What another role owns
// or made (a schema, an extension and its members, a function) is that role's: the
// program's statements run nothing of it as its login, its administrator or a
// superuser.
#define CORVANE_TRUSTED_ROLES                                                                                     \
    "SELECT datdba FROM pg_database WHERE datname = current_database() "                                         \
    "UNION ALL SELECT oid FROM pg_roles WHERE rolsuper OR rolname = 'pg_database_owner'"
// Whether the schema n (an oid) holds a back-end of the program: its users' and
// settings tables, both owned by the database's owner, who made the back-end
// (create-server asks the login to own the database), in a schema that a trusted
// role owns. Tables of those names that another login makes, in a schema of its own
// or as temporary tables of a session (pg_temp_N), make none, nor does a site's
// table named like one of them beside tables of its own, nor the owner's tables in a
// schema that another role owns, where that role could make objects of its own. The
// one rule of what a back-end is, for finding the program's schema and for naming
// each back-end's role of report queries.
#define CORVANE_HOLDS_BACK_END(n)                                                                                 \
    "EXISTS (SELECT FROM pg_class u JOIN pg_class s ON s.relnamespace = u.relnamespace AND s.relowner = u.relowner " \
    "AND s.relname = 'cvinit' AND s.relkind IN ('r', 'p') JOIN pg_namespace un ON un.oid = u.relnamespace "         \
    "WHERE u.relnamespace = " n " AND u.relname = 'tbl_user' "                                                   \
    "AND u.relkind IN ('r', 'p') AND u.relowner = (SELECT datdba FROM pg_database WHERE datname = current_database()) " \
    "AND un.nspname NOT LIKE 'pg\\_%' AND un.nspowner IN (" CORVANE_TRUSTED_ROLES "))"
// The schemas other than the program's that hold a back-end of the program made by
// the owner of its tables (the login, before there are any), quoted and listed by
// name; Null when the program's is that owner's only one. Tables of the program's
// names that another role makes are no back-end of the owner's.
#define CORVANE_OTHER_BACK_ENDS                                                                                   \
    "(SELECT string_agg(quote_ident(o.nspname), ', ' ORDER BY o.nspname) FROM pg_namespace o "                   \
    "WHERE o.nspname <> {schema} AND " CORVANE_HOLDS_BACK_END("o.oid") " "                                         \
    "AND (SELECT relowner FROM pg_class WHERE relnamespace = o.oid AND relname = 'tbl_user') = coalesce("          \
    "(SELECT relowner FROM pg_class WHERE oid = " CORVANE_USERS_TABLE "), "                                        \
    "(SELECT oid FROM pg_roles WHERE rolname = current_user)))"
// The name of the role of user queries of the back-end in the program's schema.
// Roles belong to the whole server, and a role shared by two back-ends would let a
// login given one read the other's tables: each back-end has one of its own. The
// only back-end of a database has "<database>_report" wherever that fits the
// server's 63 bytes of a name (a database name of up to 56 bytes). The server would
// cut a longer one, and two names that begin alike would name one role: the name is
// then the database's first whole characters within 39 bytes, "_", 16 hexadecimal
// digits of the SHA-256 of the whole name, and "_report". Where the database holds
// back-ends of one owner in more than one schema, each has a name of that second
// form made of "<database>_<schema>" and the digest of both names, quoted and joined
// by a point (so that no database and schema whose names join alike share one).
#define CORVANE_SHORT_ROLE(text, digested)                                                                        \
    "((SELECT left(" text ", max(n)) FROM generate_series(0, 39) n WHERE octet_length(left(" text ", n)) <= 39) " \
    "|| '_' || left(encode(sha256(convert_to(" digested ", 'UTF8')), 'hex'), 16) || '_report')"
#define CORVANE_REPORT_ROLE                                                                                       \
    "(SELECT CASE WHEN " CORVANE_OTHER_BACK_ENDS " IS NOT NULL "                                                   \
    "THEN " CORVANE_SHORT_ROLE("d.name || '_' || {schema}", "format('%I.%I', d.name, {schema})") " "              \
    "WHEN octet_length(d.name) <= 56 THEN d.name || '_report' "                                                    \
    "ELSE " CORVANE_SHORT_ROLE("d.name", "d.name") " END FROM (SELECT current_database()::text AS name) d)"
// Whether the role g (a pg_roles row) may do no more than read: no login (another
// session of it could be signalled), no rights beyond reading, a member of no role.
#define CORVANE_ONLY_READS(g)                                                                                     \
    "NOT (" g ".rolsuper OR " g ".rolcanlogin OR " g ".rolcreaterole OR " g ".rolcreatedb OR " g ".rolreplication " \
    "OR " g ".rolbypassrls OR EXISTS (SELECT FROM pg_auth_members m WHERE m.member = " g ".oid))"
// The roles whose function of report queries is the program's: the back-end's role
// of report queries, or one the program's setup handed the function to under another
// name, which kept it (a database copied or renamed since, or two back-ends that an
// earlier version let share one role, CORVANE_ROLE_OF_ANOTHER): one that may only read
// and of which the owner of the program's tables (the login, before there are any)
// was made a member. A workstation login that may act as that role, or a role of its
// own, is neither.
#define CORVANE_REPORT_ROLES                                                                                      \
    "(SELECT r.oid FROM pg_roles r WHERE r.rolname = " CORVANE_REPORT_ROLE " OR " CORVANE_ONLY_READS("r") " "       \
    "AND EXISTS (SELECT FROM pg_auth_members m WHERE m.roleid = r.oid "                                            \
    "AND m.member = coalesce((SELECT relowner FROM pg_class WHERE oid = " CORVANE_USERS_TABLE "), "                \
    "(SELECT oid FROM pg_roles WHERE rolname = current_user))))"
// The schemas that hold a back-end of the program (schema), whether the connection
// itself set the search path (libpq's options=-c search_path=…) naming it (chosen),
// and whether the login may use it (usable). The first
// is the program's; several that the login may use are one too many, unless the
// connection names one of them, which then comes first. The setting's list is read
// as the server reads it: a name in double quotes as it stands, any other in lower
// case, $user as the login.
constexpr const char *ProgramSchemas =
    "WITH chosen(names) AS (SELECT array_agg(CASE WHEN x.name = '$user' THEN session_user::text ELSE x.name END "
    "ORDER BY x.o) FROM (SELECT CASE WHEN m[1] LIKE '\"%' "
    "THEN replace(substr(m[1], 2, length(m[1]) - 2), '\"\"', '\"') ELSE lower(m[1]) END, o "
    "FROM regexp_matches($1, '(\"(?:[^\"]|\"\")*\"|[^\",\\s]+)', 'g') WITH ORDINALITY AS r(m, o)) AS x(name, o)) "
    "SELECT n.nspname AS schema, quote_ident(n.nspname) AS schema_name, "
    "array_position(c.names, n.nspname::text) IS NOT NULL AS chosen, "
    "has_schema_privilege(n.oid, 'USAGE') AS usable "
    "FROM pg_namespace n CROSS JOIN chosen c WHERE " CORVANE_HOLDS_BACK_END("n.oid") " "
    "ORDER BY array_position(c.names, n.nspname::text), has_schema_privilege(n.oid, 'USAGE') DESC, n.nspname";
// The statement that gives the database to the role (an oid) that owns, or makes, the
// program's tables: the back-end is the one the database's owner made.
#define CORVANE_DATABASE_TO(role)                                                                                 \
    "format('ALTER DATABASE %I OWNER TO %I;', current_database(), pg_get_userbyid(" role "))"
// Where the database holds no back-end (ProgramSchemas), the program's tables that
// are none because of who owns them, in one row, or none: those of the database's
// owner in a schema that another role owns (its schema, that the program's
// statements would run in), or else those of another role than the database's
// owner in $1, the schema a back-end would be made in (the owner of the database
// and that of the tables, and the statement that makes the one the other).
constexpr const char *MisownedBackEnd =
    "SELECT n.nspname AS schema, quote_ident(n.nspname) AS schema_name, "
    "u.relowner = d.datdba AS owners_tables, quote_ident(pg_get_userbyid(d.datdba)) AS database_owner, "
    "quote_ident(pg_get_userbyid(u.relowner)) AS tables_owner, "
    CORVANE_DATABASE_TO("u.relowner") " AS database_to_owner, quote_ident(current_database()) AS database "
    "FROM pg_class u JOIN pg_class s ON s.relnamespace = u.relnamespace AND s.relowner = u.relowner "
    "AND s.relname = 'cvinit' AND s.relkind IN ('r', 'p') JOIN pg_namespace n ON n.oid = u.relnamespace "
    "CROSS JOIN (SELECT datdba FROM pg_database WHERE datname = current_database()) d "
    "WHERE u.relname = 'tbl_user' AND u.relkind IN ('r', 'p') AND n.nspname NOT LIKE 'pg\\_%' "
    "AND (u.relowner = d.datdba OR n.nspname = $1::text) "
    "ORDER BY u.relowner = d.datdba DESC, n.nspname LIMIT 1";
// Where the tables a back-end is made of now would be no back-end for who owns them
// (MisownedBackEnd), one row: the database's owner, the role that would own them (the
// session's current role, which makes them) and the statement that makes the one the
// other; no row where they are one.
constexpr const char *MisownedNewBackEnd =
    "SELECT quote_ident(pg_get_userbyid(d.datdba)) AS database_owner, "
    "quote_ident(current_user) AS tables_owner, " CORVANE_DATABASE_TO("r.oid") " AS database_to_owner, "
    "quote_ident(current_database()) AS database "
    "FROM pg_database d JOIN pg_roles r ON r.rolname = current_user "
    "WHERE d.datname = current_database() AND d.datdba <> r.oid";
// The statement that gives a schema (a text expression of its name) to the
// database's owner, as PostgreSQL 15 makes public: to pg_database_owner, which
// stands for whoever owns the database, where the server has that role.
#define CORVANE_SCHEMA_TO_OWNER(name)                                                                             \
    "format('ALTER SCHEMA %I OWNER TO %s;', " name ", coalesce((SELECT 'pg_database_owner' FROM pg_roles "        \
    "WHERE rolname = 'pg_database_owner'), (SELECT quote_ident(pg_get_userbyid(datdba)) FROM pg_database "        \
    "WHERE datname = current_database())))"
// What ends the rights that a.grantor gave a role on an object of this owner
// (an oid) with a REVOKE: the right as that role gave it (GRANTED BY, where it is
// not the owner: the owner's REVOKE, or a superuser's, which acts as the owner,
// would leave it), with those the role gave on in turn (CASCADE, where it holds the
// grant option: without it the REVOKE fails). The server takes GRANTED BY only
// from that role itself: CORVANE_TOLD_REVOKE is the same statement as anyone who
// may act as it runs it.
#define CORVANE_REVOKE_TAIL(owner)                                                                                \
    "CASE WHEN a.grantor = " owner " THEN '' ELSE format(' GRANTED BY %I', pg_get_userbyid(a.grantor)) END "      \
    "|| CASE WHEN a.grantable THEN ' CASCADE' ELSE '' END"
// A right (o: its grantor, the owner of what it is on and its REVOKE) as told: the
// statement that takes it back, run as printed by the one who gave it and by a
// superuser alike. A superuser acts as the owner of what it is on, so a right
// another role gave is taken back in that role's name, which the superuser takes on
// for it.
#define CORVANE_TOLD_REVOKE(o)                                                                                    \
    "CASE WHEN " o ".grantor = " o ".owner THEN " o ".revoke "                                                      \
    "ELSE format('SET ROLE %I; %s RESET ROLE;', pg_get_userbyid(" o ".grantor), " o ".revoke) END"
// What makes the schema $1, where the program's statements run, and the citext
// extension's schema, which they see beside it (unless it is the catalogue, which
// every statement sees), unsafe for them, in one row. The server runs a function or
// operator of a schema on the path wherever it fits a statement's types more
// closely than the catalogue's or the program's own, as the login that runs the
// statement: what a role other than the trusted ones (CORVANE_TRUSTED_ROLES) owns,
// may make or has made there could be run by every other login. Its parts:
//   database:       the database's owner;
//   citext_schema:  the extension's schema where it is another than $1;
//   watched:        $1 and that schema, each with whether another role owns it;
//   creators:       the other roles that may create objects in them (their owner
//                   apart, whose right goes with the schema), one a row for each
//                   role that gave them the right, with whether they may give it on;
//   given_away:     the statements that give such a schema to the database's owner:
//                   one another role owns, or $1 where the database's owner may not
//                   let the role of report queries create its function (a schema
//                   public of the bootstrap superuser's, as in a database made on
//                   PostgreSQL 14 or older); run first;
//   tables_owner:   the owner of the program's tables in $1 (the database's owner
//                   before there are any);
//   own:            the program's own objects in $1 that it makes with its tables
//                   (the statistics named in $2 with the final functions in $3, the
//                   domains of a text's width, named $4 and the width), as long as
//                   each still is what the program makes (a statistic that every
//                   role may run), each with the statement that gives it back to the
//                   owner of the tables: where a superuser gave one to another role,
//                   dropping it would end every report that uses it; a statistic
//                   that role changed is dropped as any of its own (and made again by
//                   the owner, UserQueryCheck); a domain, which the program's columns
//                   use and which cannot go, is given its change back first (its
//                   other checks dropped, the width's check made again, a default or
//                   NOT NULL dropped, its use given back to every role), with those
//                   checks (parts);
//   contents:       the functions, operators, types, collations and conversions of
//                   the watched schemas, each with its owner and the statement that
//                   drops it, of a rank that drops what depends on another first,
//                   and whether it is inert for the program's statements (a shell
//                   type, which has no function and takes no value);
//   foreign_extensions: the extensions of other roles with members there, and
//                   whether it is a citext that the program's columns (or others)
//                   use already, which cannot be dropped as a whole;
//   told:           what ends those of other roles, one statement a row (n): such
//                   an extension as a whole (with its members); then each object of
//                   another role's that is neither a member of an extension (but of
//                   such a citext, which lets it go first) nor part of another object
//                   (a range's multirange and functions, a type's array), which goes
//                   with that object, or gives it back where it is one of the
//                   program's own. Not the function of report queries
//                   (CORVANE_USER_QUERY_FUNCTION, one its role owns), which is
//                   checked on its own;
//   ended:          the objects each statement ends (an extension's members, the
//                   checks a domain's mending drops);
//   walk, along, reached: what depends on the objects a statement drops, followed
//                   through the catalogue's dependencies up to an object another
//                   statement ends (which must run first) or a cast (which is named
//                   and dropped first of all: nothing depends on one), and what goes
//                   with those objects (a range's multirange, its functions and
//                   casts; a domain's checks), which is that statement's; on the
//                   way, what holds an object from elsewhere (a view, a column's
//                   default or type), which only a CASCADE drops with it;
//   levels, placed: each statement's place: that of its rank, unless a statement
//                   that ends what depends on its objects comes there or later,
//                   then right after it;
//   held:           what holds an object from elsewhere, named once, beside the
//                   first statement whose CASCADE drops it;
//   drops:          the statements in their order (by their place), those that
//                   drop what holds their object with CASCADE and, in their comment,
//                   what it drops besides.
// Its answers, by name:
//   citext_schema, citext_unusable_by: the extension's schema where it is another
//       (Null when it is not), and who of the login and the role of report queries
//       may not use it (Null when both may): the extension's operators are the
//       program's text comparisons, and a schema that a role may not use drops out
//       of its search path;
//   citext_relations: the relations of the extension's schema (Null for none): a
//       name missing from the program's schema would reach one of them;
//   citext_columns_outside: the columns of the type citext outside $1 (Null for
//       none), which compare without regard to case only where the extension's
//       schema is on the search path: moved into $1, it leaves them to paths that
//       hold $1;
//   schema_to_owner, revokes, drops: the statements of given_away, creators (that
//       take the right to create, each as the role that gave it, with the rights
//       given on from it, so that a right another creator gave goes with that
//       creator's) and drops, one a line (Null when none);
//   refused: whether the login is a superuser or may act as the database's owner;
//   made: whether drops holds an object that the program's statements could run
//       (anything but a shell type), which no login runs;
//   schemas: the schemas those statements are about;
//   search_path: the search path of a session in $1;
//   citext_schema_name, schema_name: the names of the extension's schema and of $1
//       as a statement takes them.
constexpr const char *SchemaSafety =
    "WITH RECURSIVE database AS (SELECT datdba AS owner FROM pg_database WHERE datname = current_database()), "
    "trusted(role) AS (" CORVANE_TRUSTED_ROLES "), "
    "citext_schema AS (SELECT n.oid, n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
    "WHERE e.extname = 'citext' AND n.nspname NOT IN ($1::text, 'pg_catalog')), "
    "watched AS (SELECT n.oid, n.nspname, n.nspowner, coalesce(n.nspacl, acldefault('n', n.nspowner)) AS acl, "
    "n.nspowner NOT IN (SELECT role FROM trusted) AS owned_by_another "
    "FROM pg_namespace n WHERE n.nspname = $1::text OR n.oid IN (SELECT oid FROM citext_schema)), "
    "tables_owner(role) AS (SELECT coalesce((SELECT c.relowner FROM pg_class c JOIN pg_namespace n "
    "ON n.oid = c.relnamespace WHERE n.nspname = $1::text AND c.relname = 'tbl_user' AND c.relkind IN ('r', 'p')), "
    "(SELECT owner FROM database))), "
    "own(cls, id, stmt, parts) AS (SELECT 'pg_catalog.pg_proc'::regclass, p.oid, "
    "format('ALTER AGGREGATE %s OWNER TO %I;', p.oid::regprocedure, pg_get_userbyid(o.role)), '{}'::oid[] "
    "FROM tables_owner o "
    "CROSS JOIN unnest($2::text[], $3::text[]) AS s(name, final) JOIN pg_proc p ON p.proname = s.name "
    "JOIN pg_aggregate a ON a.aggfnoid = p.oid WHERE p.pronamespace = (SELECT oid FROM pg_namespace "
    "WHERE nspname = $1::text) AND p.pronargs = 1 AND p.proargtypes[0] = 'pg_catalog.float8'::regtype "
    "AND a.aggkind = 'n' AND a.aggtransfn = 'pg_catalog.float8_accum'::regproc "
    "AND a.aggfinalfn = to_regproc('pg_catalog.' || s.final) AND a.aggcombinefn = 'pg_catalog.float8_combine'::regproc "
    "AND a.aggserialfn = 0 AND a.aggdeserialfn = 0 AND a.aggmtransfn = 0 AND a.aggminvtransfn = 0 "
    "AND a.aggmfinalfn = 0 AND NOT a.aggfinalextra AND a.aggsortop = 0 "
    "AND a.aggtranstype = 'pg_catalog._float8'::regtype AND a.agginitval = '{0,0,0}' "
    "AND has_function_privilege('public', p.oid, 'EXECUTE') "
    "UNION ALL SELECT 'pg_catalog.pg_type'::regclass, t.oid, concat_ws(E'\\n  ', "
    "(SELECT string_agg(format('ALTER DOMAIN %s DROP CONSTRAINT %I;', t.oid::regtype, k.conname), E'\\n  ' "
    "ORDER BY k.conname) FROM pg_constraint k WHERE k.oid = ANY (m.parts)), "
    "CASE WHEN NOT m.checked THEN format('ALTER DOMAIN %s ADD CHECK (char_length(VALUE) <= %s);', t.oid::regtype, "
    "w.width) END, "
    "CASE WHEN t.typdefaultbin IS NOT NULL THEN format('ALTER DOMAIN %s DROP DEFAULT;', t.oid::regtype) END, "
    "CASE WHEN t.typnotnull THEN format('ALTER DOMAIN %s DROP NOT NULL;', t.oid::regtype) END, "
    "format('ALTER DOMAIN %s OWNER TO %I;', t.oid::regtype, pg_get_userbyid(o.role)), "
    "CASE WHEN NOT has_type_privilege('public', t.oid, 'USAGE') "
    "THEN format('GRANT USAGE ON DOMAIN %s TO PUBLIC;', t.oid::regtype) END), m.parts "
    "FROM tables_owner o CROSS JOIN pg_type t CROSS JOIN LATERAL (SELECT substr(t.typname, length($4::text) + 1)) "
    "w(width) "
    // The width's check, as the server tells it back: whether the domain has it,
    // and its other checks, another role's.
    "CROSS JOIN LATERAL (SELECT coalesce(array_agg(k.oid) FILTER (WHERE k.def <> c.def), '{}') AS parts, "
    "coalesce(bool_or(k.def = c.def), false) AS checked "
    "FROM (SELECT format('CHECK ((char_length((VALUE)::text) <= %s))', w.width) AS def) c "
    "LEFT JOIN (SELECT oid, pg_get_constraintdef(oid) AS def FROM pg_constraint WHERE contypid = t.oid "
    "AND contype <> 'n') k ON true) m "
    "WHERE t.typnamespace = (SELECT oid FROM pg_namespace WHERE nspname = $1::text) AND t.typtype = 'd' "
    "AND left(t.typname, length($4::text)) = $4::text AND w.width ~ '^[1-9][0-9]*$' "
    "AND t.typbasetype = (SELECT y.oid FROM pg_type y JOIN pg_extension x ON x.extnamespace = y.typnamespace "
    "WHERE x.extname = 'citext' AND y.typname = 'citext')), "
    "creators AS (SELECT w.nspname, w.nspowner, a.grantee, a.grantor, a.is_grantable AS grantable "
    "FROM watched w CROSS JOIN LATERAL aclexplode(w.acl) a "
    "WHERE a.privilege_type = 'CREATE' AND a.grantee <> w.nspowner AND a.grantee NOT IN (SELECT role FROM trusted)), "
    "given_away AS (SELECT w.nspname, " CORVANE_SCHEMA_TO_OWNER("w.nspname") " AS stmt FROM watched w, database d "
    "WHERE w.owned_by_another OR (w.nspname = $1::text AND EXISTS (SELECT FROM creators) "
    "AND NOT (SELECT rolsuper FROM pg_roles WHERE oid = d.owner) "
    "AND NOT has_schema_privilege(d.owner, w.oid, 'CREATE WITH GRANT OPTION'))), "
    "contents AS (SELECT w.nspname, o.owner, o.stmt, o.cls, o.id, o.rank, o.inert FROM watched w CROSS JOIN LATERAL ("
    "SELECT p.proowner, format('DROP ROUTINE %s;', p.oid::regprocedure), 'pg_catalog.pg_proc'::regclass, p.oid, 2, "
    "false "
    "FROM pg_proc p WHERE p.pronamespace = w.oid AND p.oid IS DISTINCT FROM " CORVANE_USER_QUERY_FUNCTION " "
    "UNION ALL SELECT op.oprowner, format('DROP OPERATOR %s;', op.oid::regoperator), "
    "'pg_catalog.pg_operator'::regclass, op.oid, 1, false FROM pg_operator op WHERE op.oprnamespace = w.oid "
    "UNION ALL SELECT t.typowner, format('DROP %s %s;', CASE t.typtype WHEN 'd' THEN 'DOMAIN' ELSE 'TYPE' END, "
    "t.oid::regtype), 'pg_catalog.pg_type'::regclass, t.oid, 4, NOT t.typisdefined FROM pg_type t "
    "WHERE t.typnamespace = w.oid "
    "AND (t.typrelid = 0 OR (SELECT relkind FROM pg_class WHERE oid = t.typrelid) = 'c') "
    "UNION ALL SELECT c.collowner, format('DROP COLLATION %I.%I;', w.nspname, c.collname), "
    "'pg_catalog.pg_collation'::regclass, c.oid, 3, false FROM pg_collation c WHERE c.collnamespace = w.oid "
    "UNION ALL SELECT v.conowner, format('DROP CONVERSION %I.%I;', w.nspname, v.conname), "
    "'pg_catalog.pg_conversion'::regclass, v.oid, 3, false FROM pg_conversion v WHERE v.connamespace = w.oid"
    ") AS o(owner, stmt, cls, id, rank, inert)), "
    "foreign_extensions AS (SELECT DISTINCT c.nspname, x.oid, x.extname, x.extname = 'citext' AND EXISTS ("
    "SELECT FROM pg_type ct JOIN pg_depend u ON u.refclassid = 'pg_catalog.pg_type'::regclass AND u.refobjid = ct.oid "
    "AND u.deptype = 'n' WHERE ct.typname = 'citext' AND ct.typnamespace = x.extnamespace "
    "AND NOT EXISTS (SELECT FROM pg_depend m WHERE m.classid = u.classid AND m.objid = u.objid AND m.deptype = 'e')) "
    "AS in_use FROM contents c JOIN pg_depend e ON e.classid = c.cls AND e.objid = c.id AND e.deptype = 'e' "
    "JOIN pg_extension x ON x.oid = e.refobjid WHERE x.extowner NOT IN (SELECT role FROM trusted)), "
    "told AS (SELECT row_number() OVER (ORDER BY s.rank, s.nspname, s.stmt) AS n, s.* FROM ("
    "SELECT min(f.nspname) AS nspname, format('DROP EXTENSION %I;', f.extname) AS stmt, 0 AS rank, "
    "false AS inert, 'pg_catalog.pg_extension'::regclass::oid AS cls, f.oid AS id, '{}'::oid[] AS parts, "
    "true AS drops FROM foreign_extensions f WHERE NOT f.in_use GROUP BY f.extname, f.oid "
    "UNION ALL SELECT c.nspname, coalesce(own.stmt, concat(CASE WHEN f.in_use THEN 'ALTER EXTENSION citext ' "
    "|| c.stmt || ' ' END, c.stmt)), c.rank, c.inert, c.cls::oid, c.id, coalesce(own.parts, '{}'), "
    "own.id IS NULL AND f.oid IS NULL FROM contents c "
    "LEFT JOIN own ON own.cls = c.cls AND own.id = c.id "
    "LEFT JOIN pg_depend e ON e.classid = c.cls AND e.objid = c.id AND e.deptype = 'e' "
    "LEFT JOIN foreign_extensions f ON f.oid = e.refobjid AND f.nspname = c.nspname "
    "WHERE c.owner NOT IN (SELECT role FROM trusted) AND (e.objid IS NULL OR f.in_use) "
    "AND NOT EXISTS (SELECT FROM pg_depend i WHERE i.classid = c.cls AND i.objid = c.id AND i.deptype = 'i')) s), "
    "ended AS (SELECT DISTINCT ON (o.cls, o.id) o.n, o.cls, o.id FROM (SELECT n, cls, id FROM told "
    "UNION ALL SELECT t.n, m.classid, m.objid FROM told t "
    "JOIN pg_depend m ON m.refclassid = t.cls AND m.refobjid = t.id AND m.deptype = 'e' "
    "UNION ALL SELECT t.n, 'pg_catalog.pg_constraint'::regclass::oid, k FROM told t CROSS JOIN unnest(t.parts) k) o "
    "ORDER BY o.cls, o.id, o.n), "
    "walk(n, cls, id, sub, named, along, by, depth, path) AS (SELECT e.n, e.cls, e.id, 0, false, true, e.n, 0, "
    "ARRAY[format('%s.%s.0', e.cls, e.id)] FROM ended e JOIN told t ON t.n = e.n WHERE t.drops "
    "UNION ALL SELECT w.n, x.cls, x.id, x.sub, x.named, w.along AND d.deptype <> 'n', e.n, w.depth + 1, "
    "w.path || format('%s.%s.%s', x.cls, x.id, x.sub) FROM walk w "
    "JOIN pg_depend d ON d.refclassid = w.cls AND d.refobjid = w.id AND (w.sub = 0 OR d.refobjsubid = w.sub) "
    "AND d.deptype IN ('n', 'a', 'i') "
    // What holds a part of an object whole (a view's rule) holds that object.
    "CROSS JOIN LATERAL (SELECT coalesce(o.refclassid, d.classid), coalesce(o.refobjid, d.objid), "
    "CASE WHEN o.refobjid IS NULL THEN d.objsubid ELSE 0 END, d.deptype = 'n' FROM (SELECT) one "
    "LEFT JOIN pg_depend o ON d.deptype = 'n' AND d.objsubid = 0 AND o.classid = d.classid AND o.objid = d.objid "
    "AND o.deptype = 'i' LIMIT 1) x(cls, id, sub, named) LEFT JOIN ended e ON e.cls = x.cls AND e.id = x.id "
    "WHERE (w.depth = 0 OR w.by IS NULL AND w.cls <> 'pg_catalog.pg_cast'::regclass) "
    "AND format('%s.%s.%s', x.cls, x.id, x.sub) <> ALL (w.path)), "
    // What goes with an object that a statement drops (a range's multirange, its
    // functions and casts; a domain's checks) is that statement's.
    "along AS (SELECT DISTINCT ON (cls, id) cls, id, n FROM walk WHERE along ORDER BY cls, id, n), "
    "reached AS (SELECT DISTINCT w.n, w.cls, w.id, w.sub, w.named, coalesce(w.by, a.n) AS by FROM walk w "
    "LEFT JOIN along a ON a.cls = w.cls AND a.id = w.id WHERE w.depth > 0), "
    "levels(n, level, path) AS (SELECT n, rank * 1000, ARRAY[n] FROM told "
    "UNION ALL SELECT r.n, l.level + 1, l.path || r.n "
    "FROM levels l JOIN (SELECT DISTINCT n, by FROM reached) r ON r.by = l.n WHERE r.n <> ALL (l.path)), "
    "placed AS (SELECT t.*, l.level FROM told t JOIN (SELECT n, max(level) AS level FROM levels GROUP BY n) l "
    "ON l.n = t.n), "
    "held AS (SELECT DISTINCT ON (r.cls, r.id, r.sub) r.cls, r.id, r.sub, p.n FROM reached r JOIN placed p "
    "ON p.n = r.n WHERE r.by IS NULL AND r.named AND r.cls <> 'pg_catalog.pg_cast'::regclass "
    "ORDER BY r.cls, r.id, r.sub, p.level, p.rank, p.nspname, p.stmt), "
    "drops AS (SELECT p.nspname, CASE WHEN hn.names IS NULL THEN p.stmt "
    "ELSE left(p.stmt, -1) || ' CASCADE;  -- also drops ' || hn.names END AS stmt, p.level, p.rank, p.inert "
    "FROM placed p LEFT JOIN (SELECT h.n, string_agg(i.type || ' ' || i.identity, ', ' "
    "ORDER BY i.type, i.identity) AS names FROM held h CROSS JOIN LATERAL pg_identify_object(h.cls, h.id, h.sub) i "
    "GROUP BY h.n) hn ON hn.n = p.n "
    "UNION ALL SELECT min(p.nspname), format('DROP CAST %s;', (pg_identify_object(r.cls, r.id, 0)).identity), -1, 0, "
    "false FROM reached r JOIN placed p ON p.n = r.n WHERE r.cls = 'pg_catalog.pg_cast'::regclass AND r.by IS NULL "
    "GROUP BY r.cls, r.id) "
    "SELECT (SELECT nspname FROM citext_schema) AS citext_schema, "
    "(SELECT nullif(concat_ws(' and ', CASE WHEN NOT has_schema_privilege(x.oid, 'USAGE') "
    "THEN format('the login %I', session_user) END, (SELECT format('the role %I, under which a query of a "
    "report runs,', pg_get_userbyid(p.proowner)) FROM pg_proc p WHERE p.oid = " CORVANE_USER_QUERY_FUNCTION " "
    "AND NOT has_schema_privilege(p.proowner, x.oid, 'USAGE'))), '') "
    "FROM citext_schema x) AS citext_unusable_by, "
    "(SELECT string_agg(format('%I.%I', x.nspname, c.relname), ', ' ORDER BY c.relname) FROM citext_schema x "
    "JOIN pg_class c ON c.relnamespace = x.oid WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S', 'i', 'I')) "
    "AS citext_relations, "
    "(SELECT string_agg(format('%I.%I.%I', n.nspname, c.relname, a.attname), ', ' "
    "ORDER BY n.nspname, c.relname, a.attnum) FROM citext_schema x JOIN pg_type ct ON ct.typnamespace = x.oid "
    "AND ct.typname = 'citext' JOIN pg_attribute a ON NOT a.attisdropped AND a.attnum > 0 "
    "JOIN pg_type at ON at.oid = a.atttypid AND ct.oid IN (at.oid, at.typbasetype) "
    "JOIN pg_class c ON c.oid = a.attrelid AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
    "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname <> $1::text) AS citext_columns_outside, "
    "(SELECT string_agg('  ' || g.stmt, E'\\n' ORDER BY g.nspname) FROM given_away g) AS schema_to_owner, "
    "(SELECT string_agg('  ' || " CORVANE_TOLD_REVOKE("r") ", E'\\n' ORDER BY r.nspname, r.grantee, r.grantor) "
    "FROM (SELECT a.nspname, a.grantee, a.grantor, a.nspowner AS owner, "
    "format('REVOKE CREATE ON SCHEMA %I FROM %s%s;', a.nspname, CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
    "ELSE quote_ident(pg_get_userbyid(a.grantee)) END, " CORVANE_REVOKE_TAIL("a.nspowner") ") AS revoke "
    "FROM creators a WHERE NOT EXISTS (SELECT FROM creators g WHERE g.nspname = a.nspname "
    "AND g.grantee = a.grantor)) r) AS revokes, "
    "(SELECT string_agg('  ' || d.stmt, E'\\n' ORDER BY d.level, d.rank, d.nspname, d.stmt) FROM drops d) AS drops, "
    "(SELECT rolsuper FROM pg_roles WHERE rolname = session_user) "
    "OR pg_has_role(session_user, (SELECT owner FROM database), 'MEMBER') AS refused, "
    "EXISTS (SELECT FROM drops WHERE NOT inert) AS made, "
    "(SELECT string_agg(quote_ident(s.nspname), ', ' ORDER BY s.nspname) FROM (SELECT nspname FROM creators UNION "
    "SELECT nspname FROM drops UNION SELECT nspname FROM foreign_extensions UNION SELECT nspname FROM given_away) s) "
    "AS schemas, "
    "(SELECT " CORVANE_SCHEMA_PATH("$1::text") ") AS search_path, "
    "(SELECT quote_ident(nspname) FROM citext_schema) AS citext_schema_name, quote_ident($1::text) AS schema_name";
// The program's own relations of the kinds given (pg_class.relkind), by their oid:
// those of its schema owned by the owner of tbl_user, the login itself before there
// is one. The program's login makes them, and every upgrade makes its tables with
// it; a table that the site keeps in the same schema for its own use, under a role
// of its own, is none of them. The one rule of what the program's tables and
// numberings are, for the rights of the workstations' logins and of the role of user
// queries alike.
#define CORVANE_PROGRAM_RELATIONS(kinds)                                                                          \
    "SELECT pr.oid FROM pg_class pr "                                                                             \
    "WHERE pr.relnamespace = " CORVANE_PROGRAM_SCHEMA " "                                                        \
    "AND pr.relkind IN (" kinds ") AND pr.relowner = coalesce((SELECT relowner FROM pg_class "                    \
    "WHERE oid = " CORVANE_USERS_TABLE "), "                                                                      \
    "(SELECT oid FROM pg_roles WHERE rolname = current_user))"
#define CORVANE_PROGRAM_TABLES CORVANE_PROGRAM_RELATIONS("'r', 'p'")
#define CORVANE_PROGRAM_NUMBERINGS CORVANE_PROGRAM_RELATIONS("'S'")
// Whether a login ($1; the session's own when empty) may not read and write every
// one of the program's tables: what grant-login gives a workstation. The second
// column names the program's schema when the login may not use it, Null when it may.
constexpr const char *MissingTableRights =
    "WITH l(login) AS (SELECT coalesce(nullif($1, ''), current_user)::name) "
    "SELECT EXISTS (SELECT FROM l, (" CORVANE_PROGRAM_TABLES ") t, "
    "unnest(ARRAY['SELECT', 'INSERT', 'UPDATE', 'DELETE']) AS r(p) "
    "WHERE NOT has_table_privilege(l.login, t.oid, r.p)), "
    "(SELECT n.nspname FROM l, pg_namespace n "
    "WHERE n.oid = " CORVANE_PROGRAM_SCHEMA " AND NOT has_schema_privilege(l.login, n.oid, 'USAGE'))";
// The program's tables and numberings by their names as a statement takes them (Null
// for none), and the login $1 quoted: what grant-login grants it.
constexpr const char *ProgramRelationNames =
    "SELECT (SELECT string_agg(oid::regclass::text, ', ' ORDER BY oid) FROM (" CORVANE_PROGRAM_TABLES ") t), "
    "(SELECT string_agg(oid::regclass::text, ', ' ORDER BY oid) FROM (" CORVANE_PROGRAM_NUMBERINGS ") s), "
    "quote_ident($1)";
// Whether the session's login may not run every advisory-lock function.
constexpr const char *MissingLockRights =
    "SELECT EXISTS (" CORVANE_ADVISORY_LOCK_FUNCTIONS " AND NOT has_function_privilege(p.oid, 'EXECUTE'))";
// The savepoint of one item of a long piece of work (db::Savepoint).
constexpr const char *SetItem = "SAVEPOINT cv_item";

// The roles that gave the role (an oid) rights in the ACLs of a query, one a row,
// and whether it may give any of them on.
#define CORVANE_GRANTORS(role, acls)                                                                              \
    "(SELECT ax.grantor, bool_or(ax.is_grantable) AS grantable FROM (" acls ") ga(acl) "                          \
    "CROSS JOIN LATERAL aclexplode(ga.acl) ax WHERE ax.grantee = " role " GROUP BY ax.grantor)"
// Every right given to the role (an oid), one a row for each role that gave it:
// what it is on ('s' a schema, 'r' a relation or its columns, 'f' a function, 't' a
// type, 'l' a large object, 'b' the database, 'd' what a role makes from now on, by
// its default privileges), the schema it is in (a schema's own; Null for a large
// object, the database and default privileges of every schema), who gave it (the
// owner of what it is on, a role given the grant option, or the role whose default
// privileges they are), that as told, the statement that takes the right back, run
// by the one who gave it or a role acting as it, and the owner of what it is on (for
// default privileges, their role). The names in the statements are whole (schema,
// quoted names, a function's argument types as the catalogue names them), so that
// they run alike in any session. What the role owns is not here: it
// holds every right there, and CORVANE_ROLE_OBJECTS tells it; nor are its own default
// privileges, where it holds by PostgreSQL's defaults every right on what it makes.
#define CORVANE_ROLE_RIGHTS(role)                                                                                 \
    "SELECT 's' AS kind, n.oid AS nsp, a.grantor, format('the schema %I', n.nspname) AS what, "                   \
    "format('REVOKE ALL ON SCHEMA %I FROM %I%s;', n.nspname, pg_get_userbyid(" role "), "                         \
    CORVANE_REVOKE_TAIL("n.nspowner") ") AS revoke, n.nspowner AS owner "                                         \
    "FROM pg_namespace n CROSS JOIN LATERAL " CORVANE_GRANTORS(role, "SELECT n.nspacl") " a "                     \
    "WHERE n.nspacl IS NOT NULL AND n.nspowner <> " role " "                                                      \
    "UNION ALL SELECT 'r', c.relnamespace, a.grantor, format('%I.%I', cn.nspname, c.relname), "                   \
    "format('REVOKE ALL ON %I.%I FROM %I%s;', cn.nspname, c.relname, pg_get_userbyid(" role "), "                 \
    CORVANE_REVOKE_TAIL("c.relowner") "), c.relowner "                                                            \
    "FROM pg_class c JOIN pg_namespace cn ON cn.oid = c.relnamespace CROSS JOIN LATERAL "                         \
    CORVANE_GRANTORS(role, "SELECT c.relacl UNION ALL SELECT ca.attacl FROM pg_attribute ca "                     \
                           "WHERE ca.attrelid = c.oid AND ca.attacl IS NOT NULL") " a "                           \
    "WHERE (c.relacl IS NOT NULL OR c.oid IN (SELECT attrelid FROM pg_attribute WHERE attacl IS NOT NULL)) "      \
    "AND c.relowner <> " role " "                                                                                 \
    "UNION ALL SELECT 'f', p.pronamespace, a.grantor, "                                                           \
    "format('%I.%I(%s)', pn.nspname, p.proname, pg_get_function_identity_arguments(p.oid)), "                     \
    "format('REVOKE ALL ON %s %s FROM %I%s;', CASE p.prokind WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END, "     \
    "(pg_identify_object('pg_proc'::regclass, p.oid, 0)).identity, pg_get_userbyid(" role "), "                   \
    CORVANE_REVOKE_TAIL("p.proowner") "), p.proowner "                                                            \
    "FROM pg_proc p JOIN pg_namespace pn ON pn.oid = p.pronamespace "                                             \
    "CROSS JOIN LATERAL " CORVANE_GRANTORS(role, "SELECT p.proacl") " a "                                         \
    "WHERE p.proacl IS NOT NULL AND p.proowner <> " role " "                                                      \
    "UNION ALL SELECT 't', y.typnamespace, a.grantor, format('the type %s', "                                     \
    "(pg_identify_object('pg_type'::regclass, y.oid, 0)).identity), "                                             \
    "format('REVOKE ALL ON TYPE %s FROM %I%s;', (pg_identify_object('pg_type'::regclass, y.oid, 0)).identity, "   \
    "pg_get_userbyid(" role "), " CORVANE_REVOKE_TAIL("y.typowner") "), y.typowner "                              \
    "FROM pg_type y CROSS JOIN LATERAL " CORVANE_GRANTORS(role, "SELECT y.typacl") " a "                          \
    "WHERE y.typacl IS NOT NULL AND y.typowner <> " role " "                                                      \
    "UNION ALL SELECT 'l', NULL, a.grantor, format('the large object %s', l.oid), "                               \
    "format('REVOKE ALL ON LARGE OBJECT %s FROM %I%s;', l.oid, pg_get_userbyid(" role "), "                       \
    CORVANE_REVOKE_TAIL("l.lomowner") "), l.lomowner "                                                            \
    "FROM pg_largeobject_metadata l CROSS JOIN LATERAL " CORVANE_GRANTORS(role, "SELECT l.lomacl") " a "          \
    "WHERE l.lomacl IS NOT NULL AND l.lomowner <> " role " "                                                      \
    "UNION ALL SELECT 'b', NULL, a.grantor, format('the database %I', d.datname), "                               \
    "format('REVOKE ALL ON DATABASE %I FROM %I%s;', d.datname, pg_get_userbyid(" role "), "                       \
    CORVANE_REVOKE_TAIL("d.datdba") "), d.datdba "                                                                \
    "FROM pg_database d CROSS JOIN LATERAL " CORVANE_GRANTORS(role, "SELECT d.datacl") " a "                      \
    "WHERE d.datname = current_database() AND d.datdba <> " role " "                                              \
    "UNION ALL SELECT 'd', nullif(d.defaclnamespace, 0), d.defaclrole, "                                          \
    "format('the %s that %I makes from now on%s', CASE d.defaclobjtype WHEN 'r' THEN 'tables and views' "         \
    "WHEN 'S' THEN 'numberings' WHEN 'f' THEN 'functions' WHEN 'T' THEN 'types' ELSE 'schemas' END, "             \
    "pg_get_userbyid(d.defaclrole), "                                                                             \
    "CASE WHEN dn.oid IS NOT NULL THEN format(' in the schema %I', dn.nspname) ELSE '' END), "                    \
    "format('ALTER DEFAULT PRIVILEGES FOR ROLE %I%s REVOKE ALL ON %s FROM %I;', pg_get_userbyid(d.defaclrole), "  \
    "CASE WHEN dn.oid IS NOT NULL THEN format(' IN SCHEMA %I', dn.nspname) ELSE '' END, "                         \
    "CASE d.defaclobjtype WHEN 'r' THEN 'TABLES' "                                                                \
    "WHEN 'S' THEN 'SEQUENCES' WHEN 'f' THEN 'FUNCTIONS' WHEN 'T' THEN 'TYPES' ELSE 'SCHEMAS' END, "              \
    "pg_get_userbyid(" role ")), d.defaclrole "                                                                   \
    "FROM pg_default_acl d LEFT JOIN pg_namespace dn ON dn.oid = d.defaclnamespace "                              \
    "WHERE d.defaclrole <> " role " AND EXISTS (SELECT FROM aclexplode(d.defaclacl) ax WHERE ax.grantee = " role ")"

// Every object of this database that the role (an oid) owns, one a row, but those
// that go with another of them (a numbering of a table's column, a range's
// multirange) or belong to an extension: the object (its catalogue and oid), the
// schema it is in and that schema's owner (Null for none), that as told, the
// statement that ends it, and its place among them, what needs another
// first (an operator before its function, a view before its table, a schema's
// objects before the schema). A large object has no DROP of its own. Its default
// privileges are no object here: they reach only what the role itself makes.
#define CORVANE_ROLE_OBJECTS(role)                                                                                \
    "SELECT s.classid AS cls, s.objid AS id, sn.oid AS nsp, sn.nspowner, "                                        \
    "i.type || ' ' || i.identity AS what, "                                                                     \
    "CASE i.type WHEN 'large object' THEN format('SELECT pg_catalog.lo_unlink(%s);', s.objid) "                   \
    "ELSE format('DROP %s %s;', upper(CASE i.type WHEN 'statistics object' THEN 'statistics' "                    \
    "WHEN 'foreign-data wrapper' THEN 'foreign data wrapper' ELSE i.type END), i.identity) END AS drop, "         \
    "CASE WHEN i.type IN ('publication', 'event trigger', 'operator class') THEN 0 "                              \
    "WHEN i.type IN ('operator family', 'operator') THEN 1 "                                                      \
    "WHEN i.type IN ('view', 'materialized view', 'statistics object') THEN 2 WHEN i.type = 'aggregate' THEN 3 "  \
    "WHEN i.type IN ('function', 'procedure') THEN 4 "                                                            \
    "WHEN i.type IN ('table', 'foreign table', 'sequence') THEN 5 "                                               \
    "WHEN i.type = 'foreign-data wrapper' THEN 7 WHEN i.type = 'schema' THEN 8 ELSE 6 END AS rank "               \
    "FROM pg_shdepend s CROSS JOIN LATERAL pg_identify_object(s.classid, s.objid, 0) i "                          \
    "LEFT JOIN pg_namespace sn ON quote_ident(sn.nspname) = i.schema "                                            \
    "WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) "                            \
    "AND s.refclassid = 'pg_authid'::regclass AND s.refobjid = " role " AND s.deptype = 'o' "                     \
    "AND s.classid <> 'pg_catalog.pg_default_acl'::regclass "                                                     \
    "AND NOT EXISTS (SELECT FROM pg_depend e WHERE e.classid = s.classid AND e.objid = s.objid "                  \
    "AND (e.deptype IN ('e', 'x') OR e.deptype IN ('a', 'i') AND EXISTS (SELECT FROM pg_shdepend w "              \
    "WHERE w.dbid = s.dbid AND w.classid = e.refclassid AND w.objid = e.refobjid AND w.deptype = 'o' "            \
    "AND w.refobjid = " role ")))"

// Whether the role r (a pg_roles row) of the back-end in schema n (a pg_namespace
// row) is not the back-end's own: the database holds other back-ends, and the role
// is not the one named for this back-end, as one made when it was the only one.
#define CORVANE_ROLE_OF_ANOTHER                                                                                   \
    "(" CORVANE_OTHER_BACK_ENDS " IS NOT NULL AND r.rolname <> " CORVANE_REPORT_ROLE ")"

// The function a query typed by a user runs in (PgEngine::runReadOnly), in the
// program's schema. Its owner is the role of user queries.
#define CORVANE_USER_QUERY_BODY "BEGIN RETURN QUERY EXECUTE query; END"
// The rights on the function of report queries (p, its pg_proc row) beyond those the
// program gives, one a row for each role given one and who gave it, with the REVOKE
// that ends it (with what that role gave on) and whether it is told (given: a right
// that a role given one beyond gave on goes with that role's). The program lets the
// role, its owner, run it, and the role's members (the tables' owner and the logins
// grant-login gives the role), which may act as the role anyway; PUBLIC or any other
// role could run it, and read through it what the role reads.
#define CORVANE_FUNCTION_RIGHTS_BEYOND(p)                                                                         \
    "SELECT a.grantor, a.grantee, " p ".proowner AS owner, "                                                      \
    "format('REVOKE ALL ON FUNCTION %s FROM %s%s;', (pg_identify_object('pg_proc'::regclass, " p ".oid, 0)).identity, " \
    "CASE WHEN a.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(a.grantee)) END, "                    \
    CORVANE_REVOKE_TAIL(p ".proowner") ") AS revoke, pg_has_role(a.grantor, " p ".proowner, 'MEMBER') AS given "  \
    "FROM (SELECT e.grantor, e.grantee, bool_or(e.is_grantable) AS grantable "                                    \
    "FROM aclexplode(coalesce(" p ".proacl, acldefault('f', " p ".proowner))) e GROUP BY e.grantor, e.grantee) a "  \
    "WHERE a.grantee = 0 OR NOT pg_has_role(a.grantee, " p ".proowner, 'MEMBER')"

// The owner of the program's tables, in UserQueryCheck.
#define CORVANE_TABLES_OWNER "(SELECT relowner FROM pg_class WHERE oid = u.oid)"
// Who may run a statement told in UserQueryCheck, besides a superuser: the role
// given (an oid; the database's owner for pg_database_owner), for a statement
// about the schema nsp (an oid). A temporary object of another session is out of
// every other role's reach, and goes when that session ends.
#define CORVANE_TOLD_BY(who, nsp)                                                                                 \
    "CASE WHEN (SELECT nspname FROM pg_namespace WHERE oid = " nsp ") ~ '^pg_(toast_)?temp_' "                    \
    "THEN 'a superuser; it goes when the session that made it ends' WHEN (" who ") IS NULL THEN 'a superuser' "   \
    "ELSE quote_ident(coalesce(nullif(pg_get_userbyid(" who "), 'pg_database_owner'), (SELECT pg_get_userbyid(datdba) " \
    "FROM pg_database WHERE datname = current_database()))) || ' or a superuser' END"

// One row: the function (schema-qualified; Null when there is none), its owner, what
// makes that role unfit to run a user query (empty when nothing does), the owner's
// name quoted, whether the login may take the role on and run the function, the
// relations of the schema that PUBLIC may read where the role may not (the users'
// passwords, a view or other relation beside the tables: Null when there is none)
// with the statements that take that right back from PUBLIC, the rights the role
// holds outside the program's schema or by default privileges of a role that the
// tables' owner may not act as (Null when none) with the statements that take them
// back and who may run each, and the objects it owns outside the program's schema
// (Null when none) with the statements that drop them and who may run each, and the
// roles other than the program's that may run its function (Null when none) with the
// statements that end it and who may run each. A right
// of PUBLIC is every role's and cannot be taken back from the role alone. The role
// must be one that cannot signal the workstations' sessions, read server files or
// become another role: not the login, no superuser, no login of its own (another
// session of that role could be signalled), no further rights, a member of no role
// (pg_signal_backend, pg_read_server_files and the like, or the login itself); it
// must be this back-end's own; and its rights must be those UserQueryRights gives,
// no fewer and no more: a right elsewhere (an earlier version gave the role the
// schema of a workstation login's own name, and what it read there) is told with
// the REVOKE that ends it, and an object it owns there (an earlier version made its
// function in such a schema, through which any login read what the role may read)
// with the DROP that ends it, except where the role is another back-end's too,
// which a role of this back-end's own mends (so is that back-end's function, which
// it may still own). Default privileges for the role of a role that the tables'
// owner may act as are mended by UserQueryRights; those of any other role are told
// with the statement that ends them. The USAGE of the citext extension's schema,
// which a query's comparisons may need, is no such right. A function made by an
// earlier version, without the search path it runs in, is told as such, and so
// are the program's statistics (named in $1) missing from the schema, which its
// queries use: the owner makes them again (PgEngine::prepareAsOwner).
constexpr const char *UserQueryCheck =
    "SELECT quote_ident(n.nspname) || '.cv_userquery', quote_ident(r.rolname), concat_ws('; ', "
    "CASE WHEN p.prosecdef AND p.prosrc = '" CORVANE_USER_QUERY_BODY "' AND p.proconfig IS NULL "
    "THEN 'its function cv_userquery was made by an earlier version of Corvane, without the schema it keeps to' "
    "WHEN NOT p.prosecdef OR p.prosrc <> '" CORVANE_USER_QUERY_BODY "' "
    "OR p.proconfig IS DISTINCT FROM ARRAY['search_path=' || " CORVANE_SCHEMA_PATH("n.nspname") " || ', pg_temp'] "
    "THEN 'its function cv_userquery has been changed' END, "
    "CASE WHEN ra.another THEN format('the database holds back-ends of the program in more than "
    "one schema (%s, %s), and each has a role of report queries of its own: this one''s is %s', "
    "quote_ident(n.nspname), " CORVANE_OTHER_BACK_ENDS ", quote_ident(" CORVANE_REPORT_ROLE ")) END, "
    "CASE WHEN r.rolname = session_user THEN 'it is the login itself' END, "
    "CASE WHEN r.rolsuper THEN 'it is a superuser' END, "
    "CASE WHEN r.rolcanlogin THEN 'it may log in' END, "
    "CASE WHEN r.rolcreaterole OR r.rolcreatedb OR r.rolreplication OR r.rolbypassrls "
    "THEN 'it holds rights beyond reading' END, "
    "(SELECT 'it is a member of ' || string_agg(quote_ident(g.rolname), ', ') FROM pg_auth_members m "
    "JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid), "
    "CASE WHEN NOT has_function_privilege(r.oid, p.oid, 'EXECUTE') THEN 'it may not run its function' END, "
    "(SELECT format('the statistics %s, which its queries use, are missing from the schema %s', "
    "string_agg(s.name, ', ' ORDER BY s.o), quote_ident(n.nspname)) FROM unnest($1::text[]) WITH ORDINALITY AS s(name, o) "
    "WHERE n.oid IS NOT NULL AND to_regprocedure(quote_ident(n.nspname) || '.' || quote_ident(s.name) "
    "|| '(double precision)') IS NULL HAVING count(*) > 0), "
    "(SELECT 'it may read the users'' passwords' FROM pg_attribute a WHERE a.attrelid = u.oid "
    "AND a.attname = 'userpassword' AND NOT a.attisdropped AND has_column_privilege(r.oid, u.oid, a.attnum, 'SELECT') "
    "AND NOT has_column_privilege('public', u.oid, a.attnum, 'SELECT')), "
    "(SELECT 'it may not read every other column of tbl_user' FROM pg_attribute a WHERE a.attrelid = u.oid "
    "AND a.attnum > 0 AND a.attname <> 'userpassword' AND NOT a.attisdropped "
    "AND NOT has_column_privilege(r.oid, u.oid, a.attnum, 'SELECT') LIMIT 1), "
    "CASE WHEN NOT has_schema_privilege(r.oid, n.oid, 'USAGE') "
    "THEN format('it may not use the schema %I, which holds the program''s tables', n.nspname) END, "
    "(SELECT 'it may not read every table of the program (' || string_agg(quote_ident(c.relname), ', ' "
    "ORDER BY c.relname) "
    "|| ')' FROM pg_class c "
    "WHERE c.relnamespace = n.oid AND c.oid IN (" CORVANE_PROGRAM_TABLES ") AND c.oid IS DISTINCT FROM u.oid "
    "AND NOT has_table_privilege(r.oid, c.oid, 'SELECT')), "
    "(SELECT 'it may read views or other relations beside the program''s tables (' "
    "|| string_agg(quote_ident(c.relname), ', ' ORDER BY c.relname) || ')' "
    "FROM pg_class c WHERE c.relnamespace = n.oid AND c.relkind IN ('v', 'm', 'f') "
    "AND has_any_column_privilege(r.oid, c.oid, 'SELECT') AND NOT has_any_column_privilege('public', c.oid, 'SELECT')), "
    "(SELECT 'it is given every ' || string_agg(DISTINCT CASE o.what WHEN 'r' THEN 'table and view' "
    "WHEN 'S' THEN 'numbering' WHEN 'f' THEN 'function' WHEN 'T' THEN 'type' ELSE 'schema' END, ' and every ') "
    "|| ' made from now on' FROM (SELECT d.defaclobjtype::text FROM pg_default_acl d WHERE d.defaclrole <> r.oid "
    "AND EXISTS (SELECT FROM aclexplode(d.defaclacl) a WHERE a.grantee = r.oid) "
    "AND pg_has_role(" CORVANE_TABLES_OWNER ", d.defaclrole, "
    "'MEMBER')) o(what))), "
    "quote_ident(r.rolname), "
    "pg_has_role(session_user, r.oid, 'MEMBER') AND has_function_privilege(session_user, p.oid, 'EXECUTE'), "
    "pub.names, pub.revokes, outside.names, outside.revokes, owned.names, owned.drops, run.names, run.revokes "
    "FROM (SELECT " CORVANE_USER_QUERY_FUNCTION " AS oid) f "
    "LEFT JOIN pg_proc p ON p.oid = f.oid LEFT JOIN pg_namespace n ON n.oid = p.pronamespace "
    "LEFT JOIN pg_roles r ON r.oid = p.proowner "
    "CROSS JOIN (SELECT " CORVANE_USERS_TABLE " AS oid) u "
    "CROSS JOIN LATERAL (SELECT " CORVANE_ROLE_OF_ANOTHER " AS another) ra "
    "CROSS JOIN LATERAL (SELECT string_agg(CASE WHEN c.oid = u.oid "
    "THEN format('the users'' passwords in %I.%I', n.nspname, c.relname) "
    "ELSE format('%I.%I', n.nspname, c.relname) END, ', ' ORDER BY c.relname) AS names, "
    "string_agg(format('  REVOKE SELECT ON %I.%I FROM PUBLIC;', n.nspname, c.relname), E'\\n' ORDER BY c.relname) "
    "AS revokes FROM pg_class c WHERE c.relnamespace = n.oid AND CASE WHEN c.oid = u.oid "
    "THEN EXISTS (SELECT FROM pg_attribute a WHERE a.attrelid = u.oid AND a.attname = 'userpassword' "
    "AND NOT a.attisdropped AND has_column_privilege('public', u.oid, a.attnum, 'SELECT')) "
    "ELSE c.relkind IN ('v', 'm', 'f') AND has_any_column_privilege('public', c.oid, 'SELECT') END) pub "
    "CROSS JOIN LATERAL (SELECT CASE WHEN count(*) <= 5 THEN string_agg(o.what, ', ' ORDER BY o.what) "
    "ELSE format('%s objects, listed below', count(*)) END AS names, "
    "string_agg('  ' || " CORVANE_TOLD_REVOKE("o") " || '  -- by ' || " CORVANE_TOLD_BY("o.grantor", "o.nsp") ", "
    "E'\\n' ORDER BY o.what) AS revokes FROM (" CORVANE_ROLE_RIGHTS("r.oid") ") o "
    "WHERE CASE WHEN o.kind = 'd' THEN NOT coalesce(pg_has_role(" CORVANE_TABLES_OWNER ", o.grantor, 'MEMBER'), false) "
    "ELSE o.nsp IS DISTINCT FROM n.oid END AND NOT ra.another "
    "AND NOT (o.kind = 's' AND o.nsp IN (SELECT extnamespace FROM pg_extension WHERE extname = 'citext'))) outside "
    "CROSS JOIN LATERAL (SELECT CASE WHEN count(*) <= 5 THEN string_agg(o.what, ', ' ORDER BY o.what) "
    "ELSE format('%s objects, listed below', count(*)) END AS names, "
    "string_agg('  ' || o.drop || '  -- by ' || " CORVANE_TOLD_BY("CASE WHEN o.nspowner <> r.oid THEN o.nspowner "
    "WHEN pg_has_role(" CORVANE_TABLES_OWNER ", r.oid, 'USAGE') THEN " CORVANE_TABLES_OWNER " END", "o.nsp") ", "
    "E'\\n' ORDER BY o.rank, o.what) AS drops FROM (" CORVANE_ROLE_OBJECTS("r.oid") ") o "
    "WHERE o.nsp IS DISTINCT FROM n.oid AND NOT ra.another "
    "AND NOT (o.cls = 'pg_catalog.pg_proc'::regclass AND " CORVANE_HOLDS_BACK_END("o.nsp") " "
    "AND EXISTS (SELECT FROM pg_proc q WHERE q.oid = o.id AND q.proname = 'cv_userquery' AND q.pronargs = 1 "
    "AND q.proargtypes[0] = 'text'::regtype))) owned "
    "CROSS JOIN LATERAL (SELECT string_agg(DISTINCT CASE WHEN b.grantee = 0 THEN 'PUBLIC' "
    "ELSE quote_ident(pg_get_userbyid(b.grantee)) END, ', ') AS names, "
    "string_agg('  ' || " CORVANE_TOLD_REVOKE("b") " || '  -- by ' || " CORVANE_TOLD_BY("CASE WHEN b.grantor <> r.oid "
    "THEN b.grantor WHEN pg_has_role(" CORVANE_TABLES_OWNER ", r.oid, 'USAGE') THEN " CORVANE_TABLES_OWNER " END",
    "n.oid") ", E'\\n' ORDER BY b.revoke) FILTER (WHERE b.given) AS revokes "
    "FROM (" CORVANE_FUNCTION_RIGHTS_BEYOND("p") ") b) run";

// The rights of a login (the session's own when $1 is empty) that a report's author
// could turn against the server, one a row: being a superuser; making roles, which on
// this server lets a role grant itself the roles below; and reading or writing the
// server's files or running its programs. A role the login may take on counts as the
// login's own.
constexpr const char *LoginRisks =
    "WITH l AS (SELECT oid, rolsuper FROM pg_roles WHERE rolname = coalesce(nullif($1, ''), session_user)) "
    "SELECT risk FROM ("
    "SELECT 1, 'SUPERUSER' FROM l WHERE l.rolsuper "
    "UNION ALL SELECT 2, 'CREATEROLE' FROM l WHERE EXISTS "
    "(SELECT FROM pg_roles r WHERE r.rolcreaterole AND pg_has_role(l.oid, r.oid, 'MEMBER')) "
    "UNION ALL SELECT 3, g.rolname::text FROM l, pg_roles g WHERE g.rolname IN "
    "('pg_read_server_files', 'pg_write_server_files', 'pg_execute_server_program') "
    "AND pg_has_role(l.oid, g.oid, 'MEMBER')) AS t(n, risk) ORDER BY n, risk";

// Makes the role of user queries, or repairs it, in one statement. The role is the
// back-end's own (CORVANE_REPORT_ROLE); the only back-end of a database keeps a role
// that already owns its function. Its rights come after (UserQueryRights); the
// login becomes a member of it, so it may take it on. The function is made by the
// login and handed to the role, which needs the right to create in the schema for a
// moment; a right it did not have is taken back at once. A role the function leaves
// (one that two back-ends shared) keeps no right on this back-end that the login may
// take back. The function runs in the program's schema alone, whatever the caller's
// search path, and only the role and its members may run it: a right beyond that,
// which a member may have given as the role, is taken back.
constexpr const char *UserQuerySetup = R"sql(DO $cv$
DECLARE
    s text := {schema};
    f regprocedure;
    r text;
    old text;
    made boolean;
    kept record;
BEGIN
    IF s IS NULL THEN
        RAISE EXCEPTION 'the login has no schema to make it in' USING ERRCODE = '3F000';
    END IF;
    f := to_regprocedure(quote_ident(s) || '.cv_userquery(text)');
    IF f IS NOT NULL THEN
        SELECT g.rolname INTO old FROM pg_proc p JOIN pg_roles g ON g.oid = p.proowner
        WHERE p.oid = f AND g.rolname <> current_user;
    END IF;
    IF )sql" CORVANE_OTHER_BACK_ENDS R"sql( IS NULL THEN
        r := old;
    END IF;
    r := coalesce(r, )sql" CORVANE_REPORT_ROLE R"sql();
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = r) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', r);
    ELSIF EXISTS (SELECT FROM pg_roles g WHERE g.rolname = r AND NOT )sql" CORVANE_ONLY_READS("g") R"sql() THEN
        RAISE EXCEPTION 'the role % exists and may do more than read: it may log in, holds further rights or is a member of other roles', quote_ident(r)
            USING ERRCODE = '42501';
    END IF;
    IF NOT pg_has_role(current_user, r, 'MEMBER') THEN
        EXECUTE format('GRANT %I TO %I', r, current_user);
    END IF;
    EXECUTE format('CREATE OR REPLACE FUNCTION %I.cv_userquery(query text) RETURNS SETOF record '
                   'LANGUAGE plpgsql SECURITY DEFINER SET search_path = %s, pg_temp AS %L',
                   s, )sql" CORVANE_SCHEMA_PATH("s") R"sql(, ')sql" CORVANE_USER_QUERY_BODY R"sql(');
    f := to_regprocedure(quote_ident(s) || '.cv_userquery(text)');
    IF NOT EXISTS (SELECT FROM pg_proc p JOIN pg_roles g ON g.oid = p.proowner WHERE p.oid = f AND g.rolname = r) THEN
        made := NOT has_schema_privilege(r, s, 'CREATE');
        IF made THEN
            EXECUTE format('GRANT CREATE ON SCHEMA %I TO %I', s, r);
        END IF;
        EXECUTE format('ALTER FUNCTION %s OWNER TO %I', f, r);
        IF made THEN
            EXECUTE format('REVOKE CREATE ON SCHEMA %I FROM %I', s, r);
        END IF;
    END IF;
    FOR kept IN SELECT b.revoke FROM pg_proc p CROSS JOIN LATERAL ()sql" CORVANE_FUNCTION_RIGHTS_BEYOND("p") R"sql() b
             WHERE p.oid = f AND b.grantor = p.proowner LOOP
        EXECUTE kept.revoke;
    END LOOP;
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I, %I', f, r, current_user);
    IF old <> r THEN
        FOR kept IN SELECT o.revoke FROM ()sql" CORVANE_ROLE_RIGHTS("to_regrole(quote_ident(old))") R"sql() o
                 WHERE o.nsp = to_regnamespace(quote_ident(s)) AND pg_has_role(current_user, o.grantor, 'USAGE') LOOP
            EXECUTE kept.revoke;
        END LOOP;
    END IF;
END
$cv$)sql";

// The rights of the role of user queries, given again wherever they fall short of
// this rule (a back-end made before, a table or column an upgrade made since, a
// schema closed to PUBLIC), by the tables' owner or a superuser. It uses the schema
// by a right of its own, not PUBLIC's, which a hardened server takes back. It reads
// every table of the schema that the owner of tbl_user owns (the login, before
// there is one), and of tbl_user every column but userPassword (SELECT on the table
// would cover every column, those an upgrade adds included); nothing else: no view
// or other relation, which may show what it may not read (a view over the
// passwords runs with its owner's rights), and nothing made later through default
// privileges, which cannot tell a view from a table (those of a role that the
// tables' owner may not act as are told, UserQueryCheck).
constexpr const char *UserQueryRights = R"sql(DO $cv$
DECLARE
    s text := {schema};
    ns oid := )sql" CORVANE_PROGRAM_SCHEMA R"sql(;
    t regclass := )sql" CORVANE_USERS_TABLE R"sql(;
    r text;
    x record;
    readable text;
BEGIN
    SELECT g.rolname INTO r FROM pg_proc p JOIN pg_roles g ON g.oid = p.proowner
    WHERE p.oid = )sql" CORVANE_USER_QUERY_FUNCTION R"sql(;
    IF r IS NULL THEN
        RETURN;
    END IF;
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO %I', s, r);
    FOR x IN SELECT o.revoke FROM ()sql" CORVANE_ROLE_RIGHTS("to_regrole(quote_ident(r))") R"sql() o
             WHERE o.kind = 'd' AND pg_has_role(current_user, o.grantor, 'MEMBER') LOOP
        EXECUTE x.revoke;
    END LOOP;
    FOR x IN SELECT c.oid::regclass AS rel, c.relkind FROM pg_class c WHERE c.relnamespace = ns
             AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND c.oid IS DISTINCT FROM t
             AND CASE WHEN c.relkind IN ('r', 'p')
                 THEN c.oid IN ()sql" CORVANE_PROGRAM_TABLES R"sql() AND NOT has_table_privilege(r, c.oid, 'SELECT')
                 ELSE has_any_column_privilege(r, c.oid, 'SELECT') END LOOP
        IF x.relkind IN ('r', 'p') THEN
            EXECUTE format('GRANT SELECT ON %s TO %I', x.rel, r);
        ELSE
            EXECUTE format('REVOKE ALL ON %s FROM %I', x.rel, r);
        END IF;
    END LOOP;
    IF t IS NULL OR NOT EXISTS (SELECT FROM pg_attribute a WHERE a.attrelid = t AND a.attnum > 0 AND NOT a.attisdropped
                                AND has_column_privilege(r, t, a.attnum, 'SELECT') = (a.attname = 'userpassword')) THEN
        RETURN;
    END IF;
    SELECT string_agg(quote_ident(a.attname), ', ' ORDER BY a.attnum) INTO readable FROM pg_attribute a
    WHERE a.attrelid = t AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'userpassword';
    EXECUTE format('REVOKE SELECT ON %s FROM %I', t, r);
    EXECUTE format('GRANT SELECT (%s) ON %s TO %I', readable, t, r);
END
$cv$)sql";

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

QByteArray decodeBytea(const char *p, int n)
{
    if (n >= 2 && p[0] == '\\' && p[1] == 'x') {
        QByteArray out((n - 2) / 2, Qt::Uninitialized);
        for (int i = 0; i < out.size(); ++i)
            out[i] = char(hexValue(p[2 + 2 * i]) << 4 | hexValue(p[3 + 2 * i]));
        return out;
    }
    size_t length = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &length);
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(length));
    PQfreemem(raw);
    return out;
}

// The server's rows stay in the result it sent; values are converted when read.
// Queries ask for the binary form, which costs the server less to write and the
// program less to read than text; other statements come as text.
class PgEngine;

class PgResult final : public ResultData {
public:
    PgResult(ResultPtr r, std::vector<Wire> wires) : m_result(std::move(r)), m_wires(std::move(wires))
    {
        m_first = PQntuples(m_result.get());
        for (int c = 0; c < PQnfields(m_result.get()); ++c) {
            m_bytea.push_back(PQftype(m_result.get(), c) == ByteaOid);
            m_text.push_back(!m_bytea.back() && (m_wires.empty() || m_wires[size_t(c)] == Wire::Text));
        }
    }
    ~PgResult() override;
    // The next stretch of a result read in stretches, after `like`.
    static std::unique_ptr<PgResult> following(const PgResult &like)
    {
        auto next = std::unique_ptr<PgResult>(new PgResult);
        next->m_wires = like.m_wires;
        next->m_bytea = like.m_bytea;
        next->m_text = like.m_text;
        return next;
    }
    int rowCount() const override
    {
        return m_first + (m_rest ? PQntuples(m_rest.get()) : 0) + int(m_single.size())
               + (m_wires.empty() ? 0 : int(m_copied.at.size() / m_wires.size()));
    }
    bool isNull(int r, int c) const override { return cell(r, c).null; }
    QVariant value(int r, int c, int adoType) const override
    {
        const auto [p, n, null] = cell(r, c);
        if (null)
            return {};
        // Text in a text column, most of what a list reads, without the choice by
        // wire and type that binaryValue and fromText make.
        if (m_text[size_t(c)] && isTextType(adoType))
            return variantOf(textOf(p, n));
        if (!m_wires.empty())
            return binaryValue(m_wires[size_t(c)], p, n, adoType);
        if (m_bytea[size_t(c)]) {
            const QByteArray bytes = decodeBytea(p, n);
            if (adoType == adType::LongVarBinary)
                return bytes;
            return fromText(bytes.constData(), int(bytes.size()), adoType);
        }
        return fromText(p, n, adoType);
    }

    bool appendText(int r, int c, QString &out, bool &ascii) const override
    {
        ascii = true;
        if (!m_text[size_t(c)])
            return false;
        // A Null has no characters, as an empty text has none: both append nothing,
        // so the length alone tells.
        const Cell v = cell(r, c);
        ascii = appendUtf8(out, v.p, v.n);
        return true;
    }

    bool dateParts(int r, int c, QDate &date, QTime &time) const override
    {
        const auto [p, n, null] = cell(r, c);
        if (null) {
            date = QDate();
            return true;
        }
        const Wire wire = m_wires.empty() ? Wire::Text : m_wires[size_t(c)];
        if (wireDateParts(wire, p, date, time))
            return true;
        // A zoned value needs the zone; text comes from statements other than queries.
        return wire == Wire::Text && !m_bytea[size_t(c)] && parseDateParts(p, n, date, time);
    }

    bool complete() const override { return !m_engine && !m_error; }
    void fetchAll() override;
    std::unique_ptr<ResultData> nextStretch(int rows) override;

private:
    friend class PgEngine;

    PgResult() = default;

    // A value as the server sent it; a Null has no bytes.
    struct Cell {
        const char *p;
        int n;
        bool null;
    };

    Cell cell(int r, int c) const
    {
        if (r >= m_first && !m_copied.at.empty()) {
            const char *at = m_copied.bytes.data() + m_copied.at[size_t(r - m_first) * m_wires.size() + size_t(c)];
            const qint32 n = qint32(bigEndian<4>(at));
            return {at + 4, std::max(n, 0), n < 0};
        }
        const PGresult *res = part(r);
        // Only an empty value can be Null: the flag is asked for no other.
        const int n = PQgetlength(res, r, c);
        return {PQgetvalue(res, r, c), n, n == 0 && PQgetisnull(res, r, c)};
    }

    // The part of the result that holds a row, and the row's index in it.
    PGresult *part(int &r) const
    {
        if (r < m_first)
            return m_result.get();
        r -= m_first;
        if (!m_single.empty()) {
            PGresult *row = m_single[size_t(r)].get();
            r = 0;
            return row;
        }
        return m_rest.get();
    }

    // Takes in one message of a binary copy: a row, the end mark (false), or either
    // after the copy's header when it is the first. Each value is kept as sent, its
    // length word first; a message the program cannot read is a failure.
    bool takeCopied(const char *p, int length, bool first)
    {
        const char *end = p + length;
        static constexpr char Signature[] = "PGCOPY\n\377\r\n";
        if (first) {
            if (length < 19 || memcmp(p, Signature, 11) != 0)
                throw unreadableCopy();
            const qint64 extension = qint32(bigEndian<4>(p + 15));
            if (extension < 0 || extension > end - p - 19)
                throw unreadableCopy();
            p += 19 + extension;
        }
        if (end - p < 2)
            throw unreadableCopy();
        const int fields = qint16(bigEndian<2>(p));
        if (fields == -1)
            return false;
        if (size_t(fields) != m_wires.size())
            throw unreadableCopy();
        p += 2;
        const size_t base = m_copied.bytes.size();
        const char *from = p;
        for (int c = 0; c < fields; ++c) {
            if (end - p < 4)
                throw unreadableCopy();
            const qint32 n = qint32(bigEndian<4>(p));
            if (n > end - p - 4)
                throw unreadableCopy();
            m_copied.at.push_back(base + size_t(p - from));
            p += 4 + std::max(n, 0);
        }
        m_copied.bytes.insert(m_copied.bytes.end(), from, p);
        return true;
    }

    static Error unreadableCopy()
    {
        return Error(err::Provider, QStringLiteral("The server sent rows in a form the program cannot read."));
    }

    ResultPtr m_result;        // every row, or the first rows of a result fetched in two parts
    ResultPtr m_rest;          // the other rows of such a result, once fetched
    std::vector<ResultPtr> m_single; // the rows of a result read one row at a time, after m_result's
    struct {
        std::vector<char> bytes; // the rows of a result read as a binary copy, after m_result's
        std::vector<size_t> at;  // where each value's length word is in bytes, row by row
    } m_copied;
    int m_first = 0;           // rows in m_result
    PgEngine *m_engine = nullptr; // set while the rest is still to be fetched
    std::optional<Error> m_error; // why the rest could not be fetched
    std::vector<Wire> m_wires; // empty for a result in text form
    std::vector<bool> m_bytea;
    std::vector<unsigned char> m_text; // the value is its text as stored, read as UTF-8
};

void ignoreNotice(void *, const char *) {}

class PgEngine final : public Engine {
public:
    PgEngine(const QString &conninfo, bool exclusive)
    {
        loadClientLibrary();
        m_conn = PQconnectdb(conninfo.toUtf8().constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            if (message.isEmpty())
                message = QStringLiteral("Could not connect to the server.");
            const bool needsPassword = PQconnectionNeedsPassword(m_conn);
            const QString login = QString::fromUtf8(PQuser(m_conn));
            PQfinish(m_conn);
            m_conn = nullptr;
            if (needsPassword)
                throw PasswordNeeded(err::Provider, message, login);
            throw Error(err::Provider, message);
        }
        PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
        try {
            run(QStringLiteral("SET client_encoding TO 'UTF8'"));
            run(QStringLiteral("SET datestyle TO ISO, YMD"));
            run(QStringLiteral("SET client_min_messages TO warning"));
            decideSchema();
            takeUseLock(exclusive);
            m_exclusive = exclusive;
        } catch (...) {
            PQfinish(m_conn);
            m_conn = nullptr;
            throw;
        }
    }

    ~PgEngine() override
    {
        if (m_streaming)
            endStream(Error(err::ObjectClosed, QStringLiteral("Operation is not allowed when the object is closed.")));
        if (!m_conn)
            return;
        // The server ends a session a moment after the client has gone, and only
        // then lets its locks go: the exclusive use lock is given back first, so
        // the next workstation may open the database as soon as this one is closed.
        if (m_exclusive)
            PQclear(PQexec(m_conn, "SELECT pg_catalog.pg_advisory_unlock_all()"));
        PQfinish(m_conn);
    }

    const Dialect &dialect() const override { return m_dialect; }

    // The query's rows come as the server makes them, each taken in when a stretch
    // asks for it, with no cursor (a cursor's rows cost the server more to make).
    // They come as a binary copy of the query's result, which costs the program a
    // third of what rows sent one at a time cost: each of those is a result of its
    // own. A query the server will not copy, or one with a column read only as text,
    // comes one row at a time. The statement is described first: its columns'
    // tables are looked up in the catalogue, which cannot be asked while rows come.
    Result runStretches(const QString &sql, int rows) override
    {
        if (m_inTransaction || !isQuery(sql))
            return run(sql);
        finishStream();
        const QByteArray text = sql.toUtf8();
        Result result;
        std::unique_ptr<PgResult> data;
        bool copying = false;
        try {
            ResultPtr described(PQprepare(m_conn, "", text.constData(), 0, nullptr));
            if (PQresultStatus(described.get()) == PGRES_COMMAND_OK)
                described.reset(PQdescribePrepared(m_conn, ""));
            if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
                throw refusal(described.get());
            std::vector<Wire> wires = binaryWires(described.get(), true);
            const int columns = PQnfields(described.get());
            result.columns.resize(size_t(columns));
            for (int c = 0; c < columns; ++c)
                describe(described.get(), c, result.columns[size_t(c)]);
            if (!wires.empty() && columns > 0) {
                // The statement on a line of its own, without the semicolons that may
                // end it (it was described, so it is one statement): a comment at its
                // end ends there.
                qsizetype end = text.size();
                while (end > 0 && (text[end - 1] == ';' || std::isspace(static_cast<unsigned char>(text[end - 1]))))
                    --end;
                const ResultPtr copy(
                    PQexec(m_conn, "COPY (" + text.first(end) + "\n) TO STDOUT (FORMAT binary)"));
                copying = PQresultStatus(copy.get()) == PGRES_COPY_OUT;
            }
            const int format = wires.empty() ? 0 : 1; // a type read only as text: all in text form
            // Sent again as text: describing the columns used the unnamed statement.
            if (!copying && !PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, format))
                throw refusal(nullptr);
            data = std::make_unique<PgResult>(std::move(described), std::move(wires));
        } catch (const Refusal &r) {
            throw errorOf(r, sql);
        }
        if (!copying)
            PQsetSingleRowMode(m_conn);
        m_streaming = data.get();
        m_streaming->m_engine = this;
        m_streamSql = sql;
        m_streamRows = true;
        m_streamCopy = copying;
        m_copyBegun = false;
        readRows(*data, std::max(rows, 1));
        result.data = std::move(data);
        return result;
    }

    // The next stretch of the result still coming, into a result of its own that
    // takes the read over. A row sent on its own costs a result of its own (over
    // 3 KB), so such a stretch holds two thousand rows at the most; copied rows cost
    // their bytes.
    std::unique_ptr<PgResult> readStretch(PgResult &from, int rows)
    {
        if (!m_streamRows) {
            finishStream(); // a result of runFirstRows: the rest into it at once
            return nullptr;
        }
        constexpr int MaxSingleRows = 2048;
        std::unique_ptr<PgResult> next = PgResult::following(from);
        from.m_engine = nullptr;
        m_streaming = next.get();
        next->m_engine = this;
        if (m_streamCopy) {
            // As much again as the last stretch took: its rows are usually alike.
            next->m_copied.bytes.reserve(from.m_copied.bytes.size());
            next->m_copied.at.reserve(size_t(rows) * next->m_wires.size());
        }
        readRows(*next, m_streamCopy ? rows : std::min(rows, MaxSingleRows));
        return next;
    }

    // Takes in up to `rows` more rows of the result still coming (every row left when
    // rows is -1), ending the read after its last. A failure ends it and is thrown.
    void readRows(PgResult &into, int rows)
    {
        if (m_streamCopy) {
            readCopied(into, rows);
            return;
        }
        int fetched = 0;
        ExecStatusType status = PGRES_SINGLE_TUPLE;
        ResultPtr res;
        while (rows < 0 || fetched < rows) {
            res.reset(PQgetResult(m_conn));
            status = res ? PQresultStatus(res.get()) : PGRES_TUPLES_OK;
            if (status != PGRES_SINGLE_TUPLE)
                break;
            into.m_single.push_back(std::move(res));
            ++fetched;
        }
        m_rowsFetched.add(fetched);
        if (status == PGRES_SINGLE_TUPLE)
            return;
        if (status == PGRES_TUPLES_OK) {
            endStream();
            return;
        }
        throw endFailedStream(res.get());
    }

    // readRows for rows that come as a binary copy: a message a row, then the end
    // mark, then the statement's own result.
    void readCopied(PgResult &into, int rows)
    {
        int fetched = 0;
        while (rows < 0 || fetched < rows) {
            char *message = nullptr;
            const int length = PQgetCopyData(m_conn, &message, 0);
            if (length < 0) {
                m_rowsFetched.add(fetched);
                ResultPtr res(PQgetResult(m_conn));
                if (PQresultStatus(res.get()) == PGRES_COMMAND_OK) {
                    endStream();
                    return;
                }
                throw endFailedStream(res.get());
            }
            bool row = false;
            try {
                row = into.takeCopied(message, length, !m_copyBegun);
            } catch (const Error &e) {
                PQfreemem(message);
                m_rowsFetched.add(fetched);
                endStream();
                throw;
            }
            PQfreemem(message);
            m_copyBegun = true;
            fetched += row;
        }
        m_rowsFetched.add(fetched);
    }

    // Ends the read of the result whose rest failed to come; the error is described
    // once it is ended, as in run: the description may look in the catalogue.
    Error endFailedStream(PGresult *res)
    {
        const QString sql = m_streamSql;
        std::optional<Refusal> r;
        std::optional<Error> lost;
        try {
            r = refusal(res);
        } catch (const Error &e) {
            lost = e;
        }
        endStream();
        return lost ? *lost : errorOf(*r, sql);
    }

    // The first rows come from a cursor, in the transaction the cursor needs; the
    // rest are fetched from it in one piece when asked for. Binary form as in run.
    // The rest is asked for at once, so the cursor is planned for every row, as a
    // plain query is (a cursor is otherwise planned for a tenth of them: quick to
    // the first rows, slower to the last).
    Result runFirstRows(const QString &sql, int rows) override
    {
        if (m_inTransaction || !isQuery(sql))
            return run(sql);
        finishStream();
        rows = std::max(rows, 1);
        const QByteArray declare = "DECLARE cv_rows BINARY NO SCROLL CURSOR FOR " + sql.toUtf8() + "; FETCH FORWARD "
                                   + QByteArray::number(rows) + " FROM cv_rows";
        Result result;
        std::unique_ptr<PgResult> data;
        try {
            // One round trip for the transaction, the cursor and its first rows.
            ResultPtr res(PQexec(m_conn, ("BEGIN; SET LOCAL cursor_tuple_fraction = 1; " + declare).constData()));
            if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
                throw refusal(res.get());
            std::vector<Wire> wires = binaryWires(res.get());
            if (wires.empty()) { // a type read only as text: the cursor again in text form
                res.reset(PQexec(m_conn, ("CLOSE cv_rows; " + QByteArray(declare).replace(" BINARY ", " ")).constData()));
                if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
                    throw refusal(res.get());
            }
            const int columns = PQnfields(res.get());
            result.columns.resize(size_t(columns));
            for (int c = 0; c < columns; ++c)
                describe(res.get(), c, result.columns[size_t(c)]);
            data = std::make_unique<PgResult>(std::move(res), std::move(wires));
        } catch (const Refusal &r) {
            // Described once the transaction is ended: the description may look in
            // the catalogue.
            ResultPtr(PQexec(m_conn, "ROLLBACK"));
            throw errorOf(r, sql);
        } catch (...) {
            ResultPtr(PQexec(m_conn, "ROLLBACK"));
            throw;
        }
        m_rowsFetched.add(data->rowCount());
        if (data->rowCount() < rows) {
            ResultPtr(PQexec(m_conn, "ROLLBACK")); // every row is in: the cursor's transaction only read
        } else {
            m_streaming = data.get();
            m_streaming->m_engine = this;
            m_streamSql = sql;
            // The rest is asked for at once: the server produces it while the first
            // rows are shown. Should the request not go out, it is made when needed.
            m_restAsked = PQsendQuery(m_conn, "FETCH ALL FROM cv_rows") == 1;
        }
        result.data = std::move(data);
        return result;
    }

    long long rowsFetched() const override { return m_rowsFetched.get(); }

    // Fetches the rest of the result still open on the cursor and ends the cursor's
    // transaction, before any other statement runs on the connection. A failure is
    // kept in the result for its owner, not thrown to whoever runs the next statement.
    void finishStream()
    {
        if (!m_streaming)
            return;
        if (m_streamRows) {
            PgResult &data = *m_streaming;
            try {
                readRows(data, -1);
            } catch (const Error &e) {
                data.m_error = e;
            }
            return;
        }
        ResultPtr res = m_restAsked ? rest() : ResultPtr(PQexec(m_conn, "FETCH ALL FROM cv_rows"));
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
            m_rowsFetched.add(PQntuples(res.get()));
            m_streaming->m_rest = std::move(res);
            endStream();
            return;
        }
        PgResult &data = *m_streaming;
        data.m_error = endFailedStream(res.get());
    }

    // Ends the cursor's transaction, the rest fetched or not. It only read, so a
    // rollback ends it whether or not a fetch failed in it.
    void endStream(std::optional<Error> failure = std::nullopt)
    {
        if (m_streamRows) {
            // Rows no longer wanted are read to free the connection.
            if (m_streamCopy) {
                char *message = nullptr;
                while (PQgetCopyData(m_conn, &message, 0) > 0)
                    PQfreemem(message);
            }
            while (PGresult *res = PQgetResult(m_conn))
                PQclear(res);
            m_streamRows = false;
            m_streamCopy = false;
        } else {
            if (m_restAsked)
                rest(); // rows no longer wanted, read to free the connection
            ResultPtr(PQexec(m_conn, "ROLLBACK"));
        }
        m_streaming->m_engine = nullptr;
        m_streaming->m_error = std::move(failure);
        m_streaming = nullptr;
        m_streamSql.clear();
    }

    // The answer to the request for the rest sent at open.
    ResultPtr rest()
    {
        m_restAsked = false;
        ResultPtr last;
        while (PGresult *res = PQgetResult(m_conn))
            last.reset(res);
        return last;
    }

    Result run(const QString &sql, const std::vector<QVariant> &params = {}) override
    {
        requireStorable(params);
        finishStream();
        // Inside a transaction each statement runs under a savepoint, so a failing
        // statement is undone alone and the transaction goes on, as on the file
        // back-end; the caller decides whether to roll the whole back. The savepoint of
        // the statement before is released, this one's set and the statement run in
        // one round trip: an import runs many statements, and each round trip to the
        // server costs more than the statement. A text that may hold several
        // statements cannot share a round trip so, and sets its savepoint first.
        const bool pipelined = m_inTransaction && !sql.contains(QLatin1Char(';'));
        if (m_inTransaction && !pipelined) {
            simple(m_savepointHeld ? "RELEASE SAVEPOINT cv_statement; SAVEPOINT cv_statement"
                                   : "SAVEPOINT cv_statement");
            m_savepointHeld = true;
        }
        ResultPtr res;
        std::vector<Wire> wires;
        try {
            const int format = params.empty() && isQuery(sql) ? 1 : 0;
            res = pipelined ? executeUnderSavepoint(sql, params, format) : execute(sql, params, format);
            if (format == 1) {
                wires = binaryWires(res.get());
                if (wires.empty()) // a type read only as text: ask again in text form
                    res = execute(sql, params, 0);
            }
        } catch (const Refusal &r) {
            // Described once the transaction can read again: the description may
            // look in the catalogue.
            if (m_inTransaction && m_savepointHeld)
                simple("ROLLBACK TO SAVEPOINT cv_statement");
            throw errorOf(r, sql);
        } catch (...) {
            if (m_inTransaction && m_savepointHeld)
                simple("ROLLBACK TO SAVEPOINT cv_statement");
            throw;
        }
        if (isDdl(sql))
            clearCatalogue();
        return resultOf(std::move(res), std::move(wires), sql);
    }

    // The query runs in a read-only transaction that is rolled back, so that the
    // server refuses any write it hides (a writing function such as nextval, a
    // data-changing WITH, SELECT … INTO), and every setting it changes goes back.
    //
    // Reading is not all a query can do on a server: functions signal other sessions
    // (every workstation logs in as the same role, and a role may end its own
    // sessions), read server files or hold the connection. So the query runs under
    // the role of user queries, which may only read the program's tables: inside
    // cv_userquery, a function that role owns and that runs as its owner. Inside such a
    // function the server refuses to change the role or the session's user, so a
    // query cannot switch back to the login as it could after a plain SET ROLE; the
    // SET LOCAL ROLE before it keeps even the outer statement under that role. The
    // function returns records whose columns the caller names: the query is
    // described first (which also refuses a text of several statements), and its
    // columns are cast to the types the server reports, as a function must return
    // exactly the types it was told (a column of a domain reports its base type).
    Result runReadOnly(const QString &sql, int timeLimit) override
    {
        finishStream();
        const QByteArray call = userQueryCall();
        const QByteArray text = sql.left(queryLength(sql, Dialect::Kind::Postgres)).toUtf8();
        simple("BEGIN TRANSACTION READ ONLY");
        Result result;
        try {
            simple(("SET LOCAL statement_timeout = " + QByteArray::number(qint64(std::max(timeLimit, 1)) * 1000)
                    + "; SET LOCAL ROLE " + m_userQueryRole)
                       .constData());
            ResultPtr described(PQprepare(m_conn, "", text.constData(), 0, nullptr));
            if (PQresultStatus(described.get()) == PGRES_COMMAND_OK)
                described.reset(PQdescribePrepared(m_conn, ""));
            if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
                throw refusal(described.get());
            const int columns = PQnfields(described.get());
            if (columns == 0) // a statement that returns nothing, such as SELECT … INTO or WITH … DELETE
                throw Error(err::CommandText, QStringLiteral("Only a query can run here, and this statement returns "
                                                             "no columns to read."));
            const std::vector<QByteArray> types = typeNames(described.get());
            QByteArray casts, names, declared;
            for (int c = 0; c < columns; ++c) {
                const QByteArray &type = types[size_t(c)];
                const QByteArray name = "c" + QByteArray::number(c + 1);
                const QByteArray comma = c > 0 ? ", " : "";
                casts += comma + "q." + name + "::" + type;
                names += comma + name;
                declared += comma + name + " " + type;
            }
            const QByteArray wrapped = "SELECT " + casts + " FROM (\n" + text + "\n) AS q(" + names + ")";
            const QByteArray statement = "SELECT * FROM " + call + "($1) AS r(" + declared + ")";
            std::vector<Wire> wires = binaryWires(described.get(), true);
            const char *values[] = {wrapped.constData()};
            ResultPtr res(PQexecParams(m_conn, statement.constData(), 1, nullptr, values, nullptr, nullptr,
                                       wires.empty() ? 0 : 1));
            if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
                throw refusal(res.get());
            result = resultOf(std::move(res), std::move(wires), sql);
            // The query's own names and the tables its columns come from.
            for (int c = 0; c < columns; ++c)
                describe(described.get(), c, result.columns[size_t(c)]);
        } catch (const Refusal &r) {
            // Described once the transaction is ended: the description may look in
            // the catalogue.
            endReadOnly();
            throw userQueryError(r, sql, timeLimit);
        } catch (...) {
            endReadOnly();
            throw;
        }
        endReadOnly();
        return result;
    }

    QString userQueryProblem() override
    {
        finishStream();
        const ResultPtr res = ask(UserQueryCheck, {statistics(&ServerStatistic::name)});
        m_userQueryRole.clear();
        m_userQueryFunction.clear();
        // The back-end's role is made and repaired by the login that owns the tables;
        // any other workstation login is granted it by the database's administrator.
        const QString prepare = QStringLiteral(" Ask the database's administrator to prepare it (corvane-dbtool "
                                               "prepare-reports).");
        if (PQgetisnull(res.get(), 0, 0))
            return QStringLiteral("The server back-end has no role yet under which a query of a report runs, one that "
                                  "may only read the program's tables.")
                   + prepare;
        // Each text of the answer that names objects, as printed.
        const auto shown = [&res](int column) { return printed(QString::fromUtf8(PQgetvalue(res.get(), 0, column))); };
        const QString role = shown(1);
        const QString problem = shown(2);
        // What PUBLIC may read is said with the statement that ends it: neither the
        // tool nor the owner's start can take it from the role alone, and taking it
        // from PUBLIC takes it from every other role too, which is the relation
        // owner's choice.
        const QString publicReads = shown(5);
        // So are the role's rights outside the program's schema: they are given by
        // the owner of what they are on, which need not be the program's login (or by
        // a role it let give them on, or by another login's default privileges).
        const QString elsewhere = shown(7);
        // And what it owns there, which its member the program's login, or the
        // schema's owner, drops.
        const QString owned = shown(9);
        // And the roles beyond the program's that may run its function, which a member
        // may have let run it acting as the role.
        const QString runBy = shown(11);
        if (!problem.isEmpty() || !publicReads.isEmpty() || !elsewhere.isEmpty() || !owned.isEmpty()
            || !runBy.isEmpty()) {
            QStringList findings;
            if (!problem.isEmpty())
                findings << problem;
            if (!publicReads.isEmpty())
                findings << QStringLiteral("it may read %1 by a right that PUBLIC holds, which every role has and which "
                                           "cannot be taken back from this role alone")
                                .arg(publicReads);
            if (!elsewhere.isEmpty())
                findings << QStringLiteral("it holds rights outside the program's schema %1, on %2")
                                .arg(printedName(programSchema()), elsewhere);
            if (!owned.isEmpty())
                findings << QStringLiteral("it owns objects outside the program's schema %1: %2")
                                .arg(printedName(programSchema()), owned);
            if (!runBy.isEmpty())
                findings << QStringLiteral("other roles may run its function %1(text) (%2), and read through it what "
                                           "it may read")
                                .arg(shown(0), runBy);
            QString text = QStringLiteral("The role %1, under which a query of a report runs, is not fit for it: %2.")
                               .arg(role, findings.join(QLatin1String("; ")));
            if (!problem.isEmpty())
                text += prepare;
            if (!publicReads.isEmpty())
                text += QStringLiteral(" Ask the database's administrator to take that right back from PUBLIC, as the "
                                       "owner of the relation or a superuser:\n")
                        + shown(6);
            if (!elsewhere.isEmpty())
                text += QStringLiteral("%1Ask the database's administrator to take those rights back from the role, each "
                                       "as the one named or a superuser:\n")
                            .arg(publicReads.isEmpty() ? QStringLiteral(" ") : QStringLiteral("\n"))
                        + shown(8);
            if (!owned.isEmpty())
                text += QStringLiteral("%1Ask the database's administrator to drop those objects, each as the one "
                                       "named or a superuser:\n")
                            .arg(publicReads.isEmpty() && elsewhere.isEmpty() ? QStringLiteral(" ")
                                                                                : QStringLiteral("\n"))
                        + shown(10);
            if (!runBy.isEmpty())
                text += QStringLiteral("%1Ask the database's administrator to take those rights on its function back, "
                                       "each as the one named or a superuser:\n")
                            .arg(publicReads.isEmpty() && elsewhere.isEmpty() && owned.isEmpty() ? QStringLiteral(" ")
                                                                                                 : QStringLiteral("\n"))
                        + shown(12);
            return text;
        }
        if (PQgetvalue(res.get(), 0, 4)[0] != 't') {
            const QString login = QString::fromUtf8(PQuser(m_conn));
            return QStringLiteral("The login %1 may run no report: it is not a member of the role %2, under which a "
                                  "query of a report runs on the server. ")
                       .arg(printedName(login), role)
                   + grantLoginAdvice(login);
        }
        m_userQueryFunction = PQgetvalue(res.get(), 0, 0);
        m_userQueryRole = PQgetvalue(res.get(), 0, 3);
        return {};
    }

    void prepareUserQueries() override
    {
        finishStream();
        prepareAsOwner();
        // Checked as the start-up checks it: what the work could not mend is said,
        // with what ends it, and is no success.
        const QString problem = userQueryProblem();
        if (!problem.isEmpty())
            throw SetupError(err::Provider, problem);
    }

    // The role of user queries, or every role while there is none yet, may run none
    // of the lock functions once they are reserved.
    QString userQueryLockProblem() override
    {
        finishStream();
        Result open = run(inSchema(
            "SELECT EXISTS (" CORVANE_ADVISORY_LOCK_FUNCTIONS " AND has_function_privilege(coalesce("
            "(SELECT r.rolname FROM pg_proc u JOIN pg_roles r ON r.oid = u.proowner "
            "WHERE u.oid = " CORVANE_USER_QUERY_FUNCTION "), 'public'), "
            "p.oid, 'EXECUTE'))"));
        if (!open.data->value(0, 0, adType::Boolean).toBool())
            return {};
        return QStringLiteral("A report's own SQL may still take the locks by which the workstations know of each "
                              "other on the database server: one such report could keep every other workstation out "
                              "of the database for as long as it runs, or let go of this workstation's hold on it.\n\n"
                              "The server's administrator reserves these locks for the workstations' logins, once, "
                              "as a superuser, naming every login the workstations use:\n%1")
            .arg(reserveLocksCommand(QStringLiteral("<login> ...")));
    }

    QString workstationRightsProblem() override
    {
        finishStream();
        return rightsProblem(false);
    }

    QString schemaRightsProblem() override { return m_schemaRightsProblem; }

    QString newBackEndProblem() override
    {
        finishStream();
        const ResultPtr misowned = ask(MisownedNewBackEnd);
        if (PQntuples(misowned.get()) == 0)
            return {};
        const auto shown = [&misowned](const char *name) { return printed(fieldText(misowned.get(), name)); };
        // The role of report queries, where it is missing too, is made in the same
        // turn: the administrator runs every statement the step needs at once. What
        // the schema needs is told once the login owns the database.
        QString others;
        const QStringList role = reportRoleStatements(QString::fromUtf8(PQuser(m_conn)), &others, false);
        return QStringLiteral("The database %1 is owned by %2, and the program's tables made now would be owned by "
                              "%3, which makes them. %4, so the start of the program and every later step would "
                              "refuse them. Make the login the database's owner, as a superuser%5:\n  %6")
                   .arg(shown("database"), shown("database_owner"), shown("tables_owner"), trustedWithTheBackEnd(),
                        role.isEmpty() ? QString()
                                       : QStringLiteral(", and make the role under which a query of a report runs, "
                                                        "which may only read the program's tables"),
                        shown("database_to_owner"))
               + (role.isEmpty() ? QString() : QLatin1Char('\n') + role.join(QLatin1Char('\n')));
    }

    void reserveLocks(const QStringList &logins) override
    {
        finishStream();
        if (!superuserLogin())
            throw Error(err::Provider, QStringLiteral("Only a superuser of the server may reserve its locks for the "
                                                      "workstations' logins."));
        QStringList grantees;
        for (QString login : logins)
            grantees << QLatin1Char('"') + login.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        const bool own = !m_inTransaction;
        if (own)
            begin(false);
        try {
            Result list = run(QStringLiteral("SELECT string_agg(f.oid::regprocedure::text, ', ') FROM ("
                                             CORVANE_ADVISORY_LOCK_FUNCTIONS ") f"));
            const QString functions = list.data->value(0, 0, adType::VarWChar).toString();
            run(QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM PUBLIC").arg(functions));
            if (!grantees.isEmpty())
                run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(functions, grantees.join(QLatin1String(", "))));
            if (own)
                commit();
        } catch (...) {
            if (own)
                rollback();
            throw;
        }
    }

    QString programSchema() override
    {
        finishStream();
        if (!m_schema.isEmpty())
            return m_schema;
        const ResultPtr res = ask("SELECT current_schema()");
        return QString::fromUtf8(PQgetvalue(res.get(), 0, 0));
    }

    bool superuserLogin() const override
    {
        const char *value = PQparameterStatus(m_conn, "is_superuser");
        return value && qstrcmp(value, "on") == 0;
    }

    QStringList loginRisks(const QString &login) override
    {
        finishStream();
        const ResultPtr res = ask(LoginRisks, {login});
        QStringList risks;
        for (int row = 0; row < PQntuples(res.get()); ++row)
            risks << QString::fromUtf8(PQgetvalue(res.get(), row, 0));
        return risks;
    }

    void grantProgramTables(const QString &login) override
    {
        finishStream();
        const ResultPtr names = ask(ProgramRelationNames, {login});
        const QString grantee = QString::fromUtf8(PQgetvalue(names.get(), 0, 2));
        if (!PQgetisnull(names.get(), 0, 0))
            run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON TABLE %1 TO %2")
                    .arg(QString::fromUtf8(PQgetvalue(names.get(), 0, 0)), grantee));
        if (!PQgetisnull(names.get(), 0, 1))
            run(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE %1 TO %2")
                    .arg(QString::fromUtf8(PQgetvalue(names.get(), 0, 1)), grantee));
        // A right the granting login may not give is only warned of by the server.
        if (askedYes(MissingTableRights, {login}))
            throw Error(err::Provider, QStringLiteral("the program's tables were not granted"));
    }

    QString reportRoleName() override
    {
        finishStream();
        return QString::fromUtf8(PQgetvalue(ask("SELECT " CORVANE_REPORT_ROLE).get(), 0, 0));
    }

    void grantUserQueries(const QString &login) override
    {
        finishStream();
        // The administrator who may act as the tables' owner prepares the role as the
        // owner's start would (a function of an earlier version, a role of another
        // back-end); one who may only grant gives the role its rights.
        if (!prepareAsOwner())
            run(inSchema(UserQueryRights));
        const QString problem = userQueryProblem();
        if (!problem.isEmpty())
            throw SetupError(err::Provider, problem);
        const QString grantee = QString::fromUtf8(PQgetvalue(ask("SELECT quote_ident($1)", {login}).get(), 0, 0));
        run(QStringLiteral("GRANT %1 TO %2").arg(QString::fromUtf8(m_userQueryRole), grantee));
        run(QStringLiteral("GRANT EXECUTE ON FUNCTION %1(text) TO %2").arg(QString::fromUtf8(m_userQueryFunction), grantee));
    }

    // Row locks come from SELECT ... FOR UPDATE; the transaction itself needs none.
    void begin(bool) override { beginWith("BEGIN"); }
    void beginReading() override { beginWith("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    void beginWith(const char *statement)
    {
        m_owed.clear();
        simple(statement);
        m_inTransaction = true;
        m_savepointHeld = false;
    }
    // A transaction that failed is not committed: the server ends it with a rollback and
    // says so only in the answer's command tag, which is no error to the client library.
    void commit() override
    {
        m_inTransaction = false;
        m_savepointHeld = false;
        if (simple("COMMIT") == "ROLLBACK")
            throw Error(err::Provider, QStringLiteral("The server rolled the transaction back instead of committing it, "
                                                      "as a statement in it had failed; none of its changes were saved."));
    }
    void rollback() override
    {
        m_inTransaction = false;
        m_savepointHeld = false;
        m_owed.clear(); // undone with the rest
        simple("ROLLBACK");
    }
    bool inTransaction() const override { return m_inTransaction; }
    void renewPlans() override { simple("DISCARD PLANS"); }
    // The statements' own savepoint is set afresh inside this one, and goes with it.
    void savepoint() override
    {
        finishStream();
        if (m_savepointHeld)
            m_owed.push_back("RELEASE SAVEPOINT cv_statement");
        m_owed.push_back(SetItem);
        m_savepointHeld = false;
    }
    void releaseSavepoint() override
    {
        finishStream();
        m_savepointHeld = false;
        if (!m_owed.empty() && m_owed.back() == SetItem)
            m_owed.pop_back(); // nothing ran under it
        else
            m_owed.push_back("RELEASE SAVEPOINT cv_item");
    }
    void rollbackToSavepoint() override
    {
        finishStream();
        m_savepointHeld = false;
        if (!m_owed.empty() && m_owed.back() == SetItem)
            m_owed.pop_back();
        else
            simple("ROLLBACK TO SAVEPOINT cv_item; RELEASE SAVEPOINT cv_item");
    }

    QStringList primaryKey(const QString &table) override
    {
        const QString key = table.toLower();
        auto it = m_keys.find(key);
        if (it != m_keys.end())
            return *it;
        Result r = run(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                      "AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND i.indrelid = to_regclass($1) "
                                      "ORDER BY array_position(i.indkey, a.attnum)"),
                       {table});
        QStringList columns;
        for (int i = 0; r.data && i < r.data->rowCount(); ++i)
            columns << r.data->value(i, 0, adType::VarWChar).toString();
        m_keys.insert(key, columns);
        return columns;
    }

    QString property(const QString &name) const override
    {
        if (name.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("PostgreSQL");
        if (name.compare(QLatin1String("DBMS Version"), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(PQparameterStatus(m_conn, "server_version"));
        if (name.compare(QLatin1String("Provider Friendly Name"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("PostgreSQL client library");
        if (name.compare(QLatin1String("Provider Version"), Qt::CaseInsensitive) == 0) {
            const int v = PQlibVersion();
            return QStringLiteral("%1.%2").arg(v / 10000).arg(v % 10000);
        }
        if (name.compare(QLatin1String("Data Source Name"), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(PQdb(m_conn));
        if (name.compare(QLatin1String("Server Name"), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(PQhost(m_conn)) + QLatin1Char(':') + QString::fromUtf8(PQport(m_conn));
        return {};
    }

    QString defaultDatabase() const override { return QString::fromUtf8(PQdb(m_conn)); }

private:
    struct TableColumn {
        QString name;
        TypeInfo type;
    };
    struct TableInfo {
        QString name;
        QHash<int, TableColumn> columns;
    };

    // The readers of each column of a binary result; none when a column has a type
    // the program reads only as text.
    std::vector<Wire> binaryWires(PGresult *res, bool described = false)
    {
        if (!described && PQresultStatus(res) != PGRES_TUPLES_OK)
            return {};
        if (m_citext == InvalidOid + 1)
            m_citext = lookupCitext();
        std::vector<Wire> wires;
        for (int c = 0; c < PQnfields(res); ++c) {
            const Wire w = wireOf(PQftype(res, c), m_citext);
            if (int(w) < 0)
                return {};
            wires.push_back(w);
        }
        return wires;
    }

    Oid lookupCitext()
    {
        ResultPtr res(PQexec(m_conn, "SELECT oid FROM pg_type WHERE typname = 'citext'"));
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) > 0)
            return Oid(strtoul(PQgetvalue(res.get(), 0, 0), nullptr, 10));
        return InvalidOid;
    }

    Result resultOf(ResultPtr res, std::vector<Wire> wires, const QString &sql)
    {
        Result result;
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
            const int columns = PQnfields(res.get());
            result.columns.resize(size_t(columns));
            for (int c = 0; c < columns; ++c)
                describe(res.get(), c, result.columns[size_t(c)]);
            result.rowsAffected = isDml(sql) ? QByteArray(PQcmdTuples(res.get())).toLongLong() : -1;
            m_rowsFetched.add(PQntuples(res.get()));
            result.data = std::make_unique<PgResult>(std::move(res), std::move(wires));
        } else {
            result.rowsAffected = QByteArray(PQcmdTuples(res.get())).toLongLong();
        }
        return result;
    }

    // Ends the read-only transaction. Advisory locks outlive a rollback: should the
    // query have taken one or let the use lock go (pg_advisory_unlock_all), the
    // session's locks are put back to the use lock alone, so that no workstation is
    // kept out by a lock nobody will release, nor let in while this one works.
    void endReadOnly()
    {
        const QByteArray check = QByteArray("ROLLBACK; SELECT count(*) = 1 AND bool_and(classid = 0 AND objid = ") + UseLockKey
                                 + " AND objsubid = 1 AND mode = '" + (m_exclusive ? "ExclusiveLock" : "ShareLock")
                                 + "') FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()";
        ResultPtr res(PQexec(m_conn, check.constData()));
        if (PQstatus(m_conn) != CONNECTION_OK)
            return; // the server ended the transaction and the locks with the session
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1 && *PQgetvalue(res.get(), 0, 0) == 't')
            return;
        ResultPtr(PQexec(m_conn, "SELECT pg_catalog.pg_advisory_unlock_all()"));
        takeUseLock(m_exclusive);
    }

    // oneStatement: through the extended protocol even for a text result, so that the
    // server refuses a text of several statements.
    ResultPtr execute(const QString &sql, const std::vector<QVariant> &params, int resultFormat, bool oneStatement = false)
    {
        const QByteArray text = sql.toUtf8();
        ResultPtr res;
        if (params.empty() && resultFormat == 0 && !oneStatement) {
            res.reset(PQexec(m_conn, text.constData()));
        } else if (params.empty()) {
            res.reset(PQexecParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, resultFormat));
        } else {
            std::vector<QByteArray> storage(params.size());
            std::vector<const char *> values(params.size());
            std::vector<int> lengths(params.size()), formats(params.size());
            for (size_t i = 0; i < params.size(); ++i)
                encode(params[i], storage[i], values[i], lengths[i], formats[i]);
            res.reset(PQexecParams(m_conn, text.constData(), int(params.size()), nullptr, values.data(), lengths.data(),
                                   formats.data(), 0));
        }
        const ExecStatusType status = PQresultStatus(res.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
            throw refusal(res.get());
        return res;
    }

public:
    // Inside a transaction the writes go through the pipeline in one piece, each under
    // its savepoint as run sets them; the server skips everything after a failure
    // until the end of the pipeline, which is what stops the run there. A write that
    // must find its row is asked to fail when it finds none (a division by the count
    // of rows it changed), so that the server stops there too.
    std::optional<WriteFailure> runUntilFailure(std::span<const Write> writes) override
    {
        if (!m_inTransaction || writes.empty())
            return Engine::runUntilFailure(writes);
        // The writes before one that cannot be sent run as a list of their own.
        if (const std::ptrdiff_t unstorable = firstUnstorable(writes); unstorable >= 0) {
            if (std::optional<WriteFailure> failure = runUntilFailure(writes.first(size_t(unstorable))))
                return failure;
            return WriteFailure{size_t(unstorable), textWithNul()};
        }
        finishStream();
        struct Encoded {
            QByteArray text;
            std::vector<QByteArray> storage;
            std::vector<const char *> values;
            std::vector<int> lengths, formats;
        };
        std::vector<Encoded> encoded(writes.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            const Write &w = writes[i];
            Encoded &e = encoded[i];
            e.text = w.mustFindRow ? "WITH w AS (" + w.sql.toUtf8() + " RETURNING 1) SELECT 1 / count(*) FROM w"
                                   : w.sql.toUtf8();
            const size_t n = w.params.size();
            e.storage.resize(n);
            e.values.resize(n);
            e.lengths.resize(n);
            e.formats.resize(n);
            for (size_t p = 0; p < n; ++p)
                encode(w.params[p], e.storage[p], e.values[p], e.lengths[p], e.formats[p]);
        }
        if (PQenterPipelineMode(m_conn) != 1)
            throw Error(err::Provider, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        const size_t owed = m_owed.size();
        bool sent = sendOwed();
        bool held = m_savepointHeld;
        for (const Encoded &e : encoded) {
            sent = sent
                   && (!held || PQsendQueryParams(m_conn, "RELEASE SAVEPOINT cv_statement", 0, nullptr, nullptr, nullptr,
                                                  nullptr, 0) == 1)
                   && PQsendQueryParams(m_conn, "SAVEPOINT cv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
                   && PQsendQueryParams(m_conn, e.text.constData(), int(e.values.size()), nullptr, e.values.data(),
                                        e.lengths.data(), e.formats.data(), 0) == 1;
            held = true;
        }
        sent = sent && PQpipelineSync(m_conn) == 1;
        std::vector<ResultPtr> results = pipelineResults(sent);
        try {
            paidOwed(results, owed);
        } catch (...) {
            PQexitPipelineMode(m_conn);
            throw;
        }
        // The results run release (after the first write or a held savepoint),
        // savepoint, write for each write, until the first failure.
        std::optional<Refusal> refused;
        size_t failed = 0;
        size_t r = 0;
        held = m_savepointHeld;
        for (size_t i = 0; i < writes.size() && !refused; ++i) {
            const size_t commands = held ? 3 : 2;
            for (size_t c = 0; c < commands && !refused; ++c, ++r) {
                if (r >= results.size()) {
                    PQexitPipelineMode(m_conn);
                    m_savepointHeld = false;
                    throw Error(err::Provider, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
                }
                const ExecStatusType status = PQresultStatus(results[r].get());
                if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
                    if (c + 1 < commands) { // the savepoint itself: the connection is in trouble
                        PQexitPipelineMode(m_conn);
                        m_savepointHeld = false;
                        const Refusal broken = refusal(results[r].get());
                        throw Error(mapPostgresError(broken.state, writes[i].sql), broken.message);
                    }
                    refused = refusal(results[r].get());
                    failed = i;
                }
            }
            held = true;
        }
        PQexitPipelineMode(m_conn);
        m_savepointHeld = true;
        if (!refused)
            return std::nullopt;
        simple("ROLLBACK TO SAVEPOINT cv_statement");
        const Write &w = writes[failed];
        return WriteFailure{failed, w.mustFindRow && refused->state == "22012" ? rowNotLocatedForUpdate()
                                                                                : errorOf(*refused, w.sql)};
    }

private:
    // The results of a pipeline up to its end (when it was sent whole); a null result
    // only separates one command's results from the next one's.
    std::vector<ResultPtr> pipelineResults(bool sent)
    {
        std::vector<ResultPtr> results;
        while (sent) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) != CONNECTION_OK)
                    break;
                continue;
            }
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            results.emplace_back(r);
        }
        return results;
    }

    // Sends the owed savepoint commands into the pipeline.
    bool sendOwed()
    {
        for (const QByteArray &owed : m_owed)
            if (PQsendQueryParams(m_conn, owed.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
                return false;
        return true;
    }

    // Takes the results of the owed commands sent first in a pipeline off its results.
    // Should one have failed, the pipeline did nothing after it, and the transaction
    // can only be rolled back.
    void paidOwed(std::vector<ResultPtr> &results, size_t owed)
    {
        m_owed.clear();
        for (size_t i = 0; i < owed; ++i) {
            if (i >= results.size() || PQresultStatus(results[i].get()) != PGRES_COMMAND_OK) {
                m_savepointHeld = false;
                const Refusal broken = refusal(i < results.size() ? results[i].get() : nullptr);
                throw Error(mapPostgresError(broken.state, QString()), broken.message);
            }
        }
        results.erase(results.begin(), results.begin() + qsizetype(owed));
    }

    // Releases the savepoint of the statement before, sets this statement's and runs
    // it, in one round trip through the client library's pipeline.
    ResultPtr executeUnderSavepoint(const QString &sql, const std::vector<QVariant> &params, int resultFormat)
    {
        const QByteArray text = sql.toUtf8();
        std::vector<QByteArray> storage(params.size());
        std::vector<const char *> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        for (size_t i = 0; i < params.size(); ++i)
            encode(params[i], storage[i], values[i], lengths[i], formats[i]);
        if (PQenterPipelineMode(m_conn) != 1)
            throw Error(err::Provider, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        const size_t owed = m_owed.size();
        const bool release = m_savepointHeld;
        const bool sent = sendOwed()
                          && (!release || PQsendQueryParams(m_conn, "RELEASE SAVEPOINT cv_statement", 0, nullptr, nullptr,
                                                             nullptr, nullptr, 0) == 1)
                          && PQsendQueryParams(m_conn, "SAVEPOINT cv_statement", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1
                          && PQsendQueryParams(m_conn, text.constData(), int(params.size()), nullptr, values.data(),
                                               lengths.data(), formats.data(), resultFormat) == 1
                          && PQpipelineSync(m_conn) == 1;
        std::vector<ResultPtr> results = pipelineResults(sent);
        PQexitPipelineMode(m_conn);
        paidOwed(results, owed);
        const size_t statement = release ? 2 : 1;
        m_savepointHeld = results.size() > statement - 1
                          && PQresultStatus(results[statement - 1].get()) == PGRES_COMMAND_OK;
        for (size_t i = 0; i < statement && i < results.size(); ++i)
            if (PQresultStatus(results[i].get()) != PGRES_COMMAND_OK)
                throw refusal(results[i].get());
        if (results.size() <= statement)
            throw refusal(nullptr);
        ResultPtr res = std::move(results[statement]);
        const ExecStatusType status = PQresultStatus(res.get());
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
            throw refusal(res.get());
        return res;
    }

    // What the server tells of a statement it refused.
    struct Refusal {
        QByteArray state;
        QString message, detail, table, column, datatype;
        int position = 0; // of the error in the statement, from 1; 0 when not told
    };

    // The refusal a result carries (res may be null: no memory). A connection lost
    // is thrown as such at once: there is nothing to describe.
    Refusal refusal(PGresult *res) const
    {
        Refusal r;
        auto field = [res](int code) {
            const char *v = res ? PQresultErrorField(res, code) : nullptr;
            return v ? QString::fromUtf8(v) : QString();
        };
        r.state = field(PG_DIAG_SQLSTATE).toLatin1();
        r.message = field(PG_DIAG_MESSAGE_PRIMARY);
        if (r.message.isEmpty())
            r.message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw Error(err::Provider, r.message);
        r.detail = field(PG_DIAG_MESSAGE_DETAIL);
        r.table = field(PG_DIAG_TABLE_NAME).toLower();
        r.column = field(PG_DIAG_COLUMN_NAME).toLower();
        r.datatype = field(PG_DIAG_DATATYPE_NAME);
        r.position = field(PG_DIAG_STATEMENT_POSITION).toInt();
        return r;
    }

    Error errorOf(const Refusal &r, const QString &sql)
    {
        return Error(mapPostgresError(r.state, sql, r.message), describeRefusal(r, sql), postgresBusy(r.state),
                     postgresScope(r.state));
    }

    // What a user query's refusal says: a query stopped at its time limit or refused
    // a right is told as such, so that the user sees why.
    Error userQueryError(const Refusal &r, const QString &sql, int timeLimit)
    {
        const Error e = errorOf(r, sql);
        if (r.state == "57014")
            return Error(e.number(), QStringLiteral("The query ran longer than the %1 seconds a query of a report may "
                                                    "take, and was stopped.")
                                         .arg(timeLimit));
        static const QRegularExpression users(QStringLiteral("\\btable tbl_user$"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (r.state == "42501" && users.match(r.message).hasMatch())
            return Error(e.number(), QStringLiteral("A query of a report may not read the users' passwords: name the "
                                                    "columns of tbl_user that it reads, without userPassword (a * "
                                                    "names them all). The server refused this one: ")
                                         + r.message);
        if (r.state == "42501")
            return Error(e.number(), QStringLiteral("A query of a report may only read the program's tables; the "
                                                    "server refused this one: ")
                                         + r.message);
        return e;
    }

    QString describeRefusal(const Refusal &r, const QString &sql)
    {
        using describe::Kind;
        static const QRegularExpression quotedName(QStringLiteral("\"([^\"]+)\""));
        // The object a message names first, in double quotes.
        const QString named = quotedName.match(r.message).captured(1).toLower();
        const QByteArray &s = r.state;
        if (s == "23505") {
            // "Key (a, b)=(x, y) already exists."
            static const QRegularExpression key(QStringLiteral("^Key \\((.*)\\)=\\((.*)\\) already exists"));
            const QRegularExpressionMatch m = key.match(r.detail);
            QStringList fields = m.captured(1).toLower().split(QLatin1String(", "));
            QStringList values = fields.size() == 1 ? QStringList{m.captured(2)} : m.captured(2).split(QLatin1String(", "));
            if (values.size() != fields.size()) { // a value with a comma of its own
                fields = QStringList{fields.join(QLatin1String(", "))};
                values = QStringList{m.captured(2)};
            }
            QStringList d{r.table};
            for (qsizetype i = 0; i < fields.size(); ++i)
                d << fields.at(i) << values.at(i);
            return description(Kind::DuplicateKey, d);
        }
        if (s == "23514" || s == "22001") {
            // The server names the width's type, not the column: the columns of that
            // width among those the statement writes.
            static const QRegularExpression width(QStringLiteral("(?:text_ci_|\\()(\\d+)"));
            const int n = width.match(r.datatype.isEmpty() ? r.message : r.datatype).captured(1).toInt();
            const QString table = describe::targetTable(sql);
            return description(Kind::TooLong, QStringList{table, QString::number(n)} + columnsOfWidth(table, n, sql));
        }
        if (s == "23502")
            return description(Kind::Required, {r.table, r.column});
        if (s == "23503") {
            // "... is not present in table "parent"." or "... is still referenced from table "child"."
            static const QRegularExpression related(QStringLiteral("table \"([^\"]+)\"\\.?$"));
            const QString other = related.match(r.detail).captured(1).toLower();
            if (r.detail.contains(QLatin1String("still referenced")))
                return description(Kind::RelatedRecordsExist, {other.isEmpty() ? r.table : other});
            return description(Kind::RelatedRecordRequired, {other});
        }
        if (s == "42P01")
            return description(Kind::NoSuchTable, {named});
        if (s == "42703") {
            // 'column "x" does not exist' or 'column t.x does not exist'
            static const QRegularExpression column(QStringLiteral("^column \"?([^\" ]+)"));
            return description(Kind::NoSuchField, {column.match(r.message).captured(1).toLower()});
        }
        if (s == "42704" && isMissingIndex(r.message))
            return description(Kind::NoSuchIndex, {named});
        if (s == "42P07")
            return description(Kind::TableExists, {named});
        if (s == "42701")
            return description(Kind::FieldExists, {named});
        if (s == "42710")
            return description(Kind::RelationExists, {named});
        if (s == "42601" && r.position > 0)
            return description(Kind::Syntax, {describe::wordAt(sql, r.position - 1)});
        if (s == "42883") {
            static const QRegularExpression function(QStringLiteral("^function (\\w+)\\("));
            const QRegularExpressionMatch m = function.match(r.message);
            if (m.hasMatch())
                return description(Kind::UndefinedFunction, {m.captured(1).toLower()});
        }
        if (s == "22P02" || s == "22007") {
            const bool date = r.message.contains(QLatin1String("timestamp")) || r.message.contains(QLatin1String("date"));
            return description(Kind::NotOfItsType,
                               {quotedName.match(r.message).captured(1), date ? QStringLiteral("date") : QStringLiteral("number")});
        }
        if (s == "22003" || s == "22008")
            return description(Kind::OutOfRange);
        if (s == "55P03")
            return description(Kind::Locked);
        return r.message;
    }

    // The text columns of a table that hold n characters, narrowed to those the
    // statement names where it names any.
    QStringList columnsOfWidth(const QString &table, int n, const QString &sql)
    {
        if (table.isEmpty())
            return {};
        const QByteArray name = table.toUtf8();
        const char *values[] = {name.constData()};
        ResultPtr res(PQexecParams(m_conn, "SELECT to_regclass($1)::oid", 1, nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) == 0 || PQgetisnull(res.get(), 0, 0))
            return {};
        const TableInfo &info = tableInfo(Oid(strtoul(PQgetvalue(res.get(), 0, 0), nullptr, 10)));
        QList<int> numbers = info.columns.keys();
        std::sort(numbers.begin(), numbers.end());
        QStringList all, named;
        for (int number : numbers) {
            const TableColumn &c = info.columns[number];
            if (c.type.type != adType::VarWChar || c.type.size != n)
                continue;
            all << c.name;
            const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(c.name)),
                                          QRegularExpression::CaseInsensitiveOption);
            if (word.match(sql).hasMatch())
                named << c.name;
        }
        return named.isEmpty() ? all : named;
    }

    void encode(const QVariant &v, QByteArray &storage, const char *&value, int &length, int &format)
    {
        format = 0;
        if (isNull(v)) {
            value = nullptr;
            length = 0;
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: storage = v.toBool() ? "1" : "0"; break;
        case QMetaType::Double:
        case QMetaType::Float: storage = QByteArray::number(v.toDouble(), 'g', 17); break;
        case QMetaType::QDateTime: storage = Dialect::formatDateTime(v.toDateTime()).toUtf8(); break;
        case QMetaType::QDate: storage = Dialect::formatDateTime(QDateTime(v.toDate(), QTime(0, 0))).toUtf8(); break;
        case QMetaType::QByteArray:
            storage = v.toByteArray();
            format = 1; // binary, so the bytes need no escaping
            break;
        default: storage = v.toString().toUtf8(); break;
        }
        value = storage.constData();
        length = int(storage.size());
    }

    // Runs a statement of the program's own, after the savepoint commands owed; the
    // answer's command tag.
    QByteArray simple(const char *sql)
    {
        finishStream();
        QByteArray text;
        for (const QByteArray &owed : std::exchange(m_owed, {}))
            text += owed + "; ";
        ResultPtr res(PQexec(m_conn, text.isEmpty() ? sql : (text + sql).constData()));
        if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            const char *state = PQresultErrorField(res.get(), PG_DIAG_SQLSTATE);
            const QByteArray sqlState(state ? state : "");
            throw Error(mapPostgresError(sqlState, QString::fromLatin1(sql)), message, postgresBusy(sqlState));
        }
        return PQcmdStatus(res.get());
    }

    void describe(PGresult *res, int c, Column &col)
    {
        col.name = QString::fromUtf8(PQfname(res, c));
        const Oid table = PQftable(res, c);
        const int number = PQftablecol(res, c);
        if (table != InvalidOid && number > 0) {
            const TableInfo &info = tableInfo(table);
            auto it = info.columns.find(number);
            if (it != info.columns.end()) {
                col.baseTable = info.name;
                col.baseColumn = it->name;
                col.type = it->type;
                // The column under its own name, not an alias: as the program spells it.
                if (col.name == it->name)
                    col.name = names().column(info.name, it->name);
                return;
            }
        }
        col.type = computedType(PQftype(res, c));
    }

    const TableInfo &tableInfo(Oid table)
    {
        auto it = m_tables.find(table);
        if (it != m_tables.end())
            return *it;
        const QByteArray oid = QByteArray::number(table);
        const char *values[] = {oid.constData()};
        ResultPtr res(PQexecParams(m_conn,
                                   "SELECT c.relname, a.attnum, a.attname, format_type(a.atttypid, a.atttypmod) "
                                   "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                                   "WHERE c.oid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped",
                                   1, nullptr, values, nullptr, nullptr, 0));
        TableInfo info;
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK) {
            for (int r = 0; r < PQntuples(res.get()); ++r) {
                info.name = QString::fromUtf8(PQgetvalue(res.get(), r, 0));
                info.columns.insert(atoi(PQgetvalue(res.get(), r, 1)),
                                    {QString::fromUtf8(PQgetvalue(res.get(), r, 2)),
                                     m_dialect.typeFromDeclaration(QString::fromUtf8(PQgetvalue(res.get(), r, 3)))});
            }
        }
        return *m_tables.insert(table, info);
    }

    void clearCatalogue()
    {
        m_citext = InvalidOid + 1; // the extension may just have been created
        m_tables.clear();
        m_keys.clear();
    }

    void takeUseLock(bool exclusive)
    {
        if (exclusive) {
            // Every workstation holds the shared use lock, so the lock alone refuses them;
            // the count also refuses other clients of the database, whatever their login.
            // The server tells a login what kind of process another login's session is
            // only when it may read every statistic; what it shows everyone still
            // leaves out its own processes: those that serve no login (autovacuum and
            // the like) show none, and walsenders and subscription workers are listed
            // apart. A parallel worker of another session's query may be counted, as
            // that session is anyway. A connection closed just before keeps its lock
            // and stays listed until its server process has ended, which a busy server
            // can take a moment to do: both are looked at again, for up to two seconds,
            // before the opening is refused.
            bool locked = false;
            int others = 1;
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (attempt > 0)
                    QThread::msleep(100);
                if (!locked)
                    locked = tryUseLock("pg_catalog.pg_try_advisory_lock");
                if (locked) {
                    Result count = run(QStringLiteral(
                        "SELECT count(*) FROM pg_stat_activity a WHERE a.datname = current_database() "
                        "AND a.pid <> pg_backend_pid() AND coalesce(a.backend_type = 'client backend', "
                        "a.usesysid IS NOT NULL "
                        "AND NOT EXISTS (SELECT FROM pg_stat_get_wal_senders() w WHERE w.pid = a.pid) "
                        "AND NOT EXISTS (SELECT FROM pg_stat_subscription s WHERE s.pid = a.pid))"));
                    others = count.data->value(0, 0, adType::Integer).toInt();
                    if (others == 0)
                        break;
                }
            }
            if (!locked || others > 0)
                throw Error(err::ExclusiveRefused,
                            QStringLiteral("Could not use the database '%1'; it is in use by another user.")
                                .arg(QString::fromUtf8(PQdb(m_conn))),
                            Error::Busy::Yes);
        } else {
            if (!tryUseLock("pg_catalog.pg_try_advisory_lock_shared"))
                throw Error(err::Provider,
                            QStringLiteral("The database '%1' is opened exclusively by another user.")
                                .arg(QString::fromUtf8(PQdb(m_conn))),
                            Error::Busy::Yes);
        }
    }

    // Whether the use lock was granted to the lock function. A login refused the
    // function itself was left out when the locks were reserved for the
    // workstations' logins.
    bool tryUseLock(const char *function)
    {
        const QByteArray sql = QByteArray("SELECT ") + function + "(" + UseLockKey + ")";
        ResultPtr res(PQexec(m_conn, sql.constData()));
        if (PQresultStatus(res.get()) == PGRES_TUPLES_OK)
            return *PQgetvalue(res.get(), 0, 0) == 't';
        const Refusal r = refusal(res.get());
        if (r.state != "42501")
            throw errorOf(r, QString::fromLatin1(sql));
        throw SetupError(err::Provider, rightsProblem(true));
    }

    // What the session's login has not been given of what a workstation needs, asked
    // of the server, and what gives it all; empty when it lacks nothing. locksRefused:
    // the server has just refused the login the use lock.
    QString rightsProblem(bool locksRefused)
    {
        const ResultPtr missing = ask(MissingTableRights, {QString()});
        const bool schema = !PQgetisnull(missing.get(), 0, 1);
        const bool tables = schema || PQgetvalue(missing.get(), 0, 0)[0] == 't';
        const bool locks = locksRefused || askedYes(MissingLockRights);
        if (!tables && !locks)
            return {};
        const QString tablesText =
            schema ? QStringLiteral("the use of the schema %1, which holds the program's tables,")
                         .arg(printedName(QString::fromUtf8(PQgetvalue(missing.get(), 0, 1))))
                   : QStringLiteral("the program's tables");
        const QString locksText = QStringLiteral("the locks by which the workstations know of each other");
        const QString login = QString::fromUtf8(PQuser(m_conn));
        const QString lacks = tables && locks ? QStringLiteral("has been given neither %1 nor %2").arg(tablesText, locksText)
                                              : QStringLiteral("has not been given %1").arg(tables ? tablesText : locksText);
        return QStringLiteral("The login %1 %2 on the database server%3. ")
                   .arg(printedName(login), lacks,
                        locks ? QStringLiteral(" (its administrator reserved those locks for the workstations' logins)")
                              : QString())
               + grantLoginAdvice(login);
    }

    // A connection string of the tool for this database, with a superuser's login
    // left for the administrator to fill in.
    QString superuserConnectionString()
    {
        return shellWord(QStringLiteral("driver={PostgreSQL};server=%1:%2;uid=<superuser>;database=%3")
                             .arg(QString::fromUtf8(PQhost(m_conn)), QString::fromUtf8(PQport(m_conn)),
                                  connectionStringValue(QString::fromUtf8(PQdb(m_conn)))),
                         QStringLiteral("\"driver={PostgreSQL};server=<host>;uid=<superuser>;database=<database>\""));
    }

    // A name as the program prints it for an administrator: quoted by the server, as
    // printed().
    QString printedName(const QString &name) override
    {
        finishStream();
        return printed(QString::fromUtf8(PQgetvalue(ask("SELECT quote_ident($1)", {name}).get(), 0, 0)));
    }

    // A word of a shell command printed for an administrator, as the shell takes it
    // whole: as it stands where it holds nothing the shell would read, in double
    // quotes where it holds nothing they leave to the shell, in single quotes
    // otherwise. A text that no printed line may hold (printed()) is left for
    // the administrator to put in: the placeholder stands in its place.
    QString shellWord(const QString &word, const QString &placeholder) override
    {
        if (printedName(word).startsWith(QLatin1String("U&")))
            return placeholder;
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@+,%-]+$"));
        static const QRegularExpression doubled(QStringLiteral("[\"\\\\$`!]"));
        if (plain.match(word).hasMatch())
            return word;
        if (!doubled.match(word).hasMatch())
            return QLatin1Char('"') + word + QLatin1Char('"');
        return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
    }

    // The tool's command that reserves the locks of this database for the logins
    // given, as a superuser of the server.
    QString reserveLocksCommand(const QString &logins)
    {
        return QStringLiteral("  corvane-dbtool reserve-locks %1 %2").arg(superuserConnectionString(), logins);
    }

    // What the administrator runs to give a login everything a workstation needs:
    // the program's tables and numberings, the reports' role and, where they are
    // reserved, the locks, which only a superuser may give.
    QString grantLoginAdvice(const QString &login)
    {
        return QStringLiteral("Ask the database's administrator to give the login what a workstation needs, as a "
                              "superuser of the server:\n  corvane-dbtool grant-login %1 %2")
            .arg(superuserConnectionString(), shellWord(login, QStringLiteral("<login>")));
    }

    // A query of the catalogue with text parameters ($1 …), all its rows; throws when
    // the server refuses it.
    ResultPtr ask(const char *text, const QStringList &params = {})
    {
        const QByteArray sql = inSchema(text).toUtf8();
        std::vector<QByteArray> texts;
        std::vector<const char *> values;
        for (const QString &p : params)
            texts.push_back(p.toUtf8());
        for (const QByteArray &t : texts)
            values.push_back(t.constData());
        ResultPtr res(PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
            throw errorOf(refusal(res.get()), QString::fromUtf8(sql));
        return res;
    }
    bool askedYes(const char *sql, const QStringList &params = {})
    {
        return PQgetvalue(ask(sql, params).get(), 0, 0)[0] == 't';
    }

    // Decides the program's schema once, as the connection opens: the one that holds
    // the back-end, found by what it holds (ProgramSchemas). The session's search
    // path is that schema alone (with the citext extension's), so that neither a
    // schema of the login's own name, which the server's default search path puts
    // first, nor a site's schema that a role's search path puts first takes the place
    // of the program's tables. A database that holds no back-end yet gets the schema
    // the login makes its tables in (with the extension's, where an administrator
    // made it beforehand): create-server makes the back-end there, where every
    // connection finds it afterwards. Where the database holds the program's tables
    // but no back-end, for who owns them (MisownedBackEnd), that is told instead.
    //
    // Until the schema is known to be safe (SchemaSafety), the session sees the
    // catalogue alone: the server picks among the functions and operators of every
    // schema on the path the one that fits a statement's types best, so one that
    // another role made in a schema of the server's default path could otherwise run
    // as this login in the very queries that decide. The first query, run on the
    // path the connection was given, names the catalogue's own.
    void decideSchema()
    {
        const ResultPtr given(PQexec(m_conn, "SELECT pg_catalog.current_setting('search_path'), "
                                             "(SELECT s.source OPERATOR(pg_catalog.=) 'client' FROM pg_catalog.pg_settings s "
                                             "WHERE s.name OPERATOR(pg_catalog.=) 'search_path'), "
                                             "pg_catalog.current_schema()"));
        if (PQresultStatus(given.get()) != PGRES_TUPLES_OK)
            throw errorOf(refusal(given.get()), QString());
        const QString setting = QString::fromUtf8(PQgetvalue(given.get(), 0, 0));
        const bool chosen = PQgetvalue(given.get(), 0, 1)[0] == 't';
        const QString maker = QString::fromUtf8(PQgetvalue(given.get(), 0, 2));
        simple("SET search_path TO pg_catalog");

        const ResultPtr found = ask(ProgramSchemas, {chosen ? setting : QString()});
        const int schemas = PQntuples(found.get());
        const auto foundText = [&found](const char *name, int row) { return fieldText(found.get(), name, row); };
        const auto yes = [&foundText](const char *name, int row) { return foundText(name, row) == QLatin1String("t"); };
        int usable = 0;
        for (int row = 0; row < schemas; ++row)
            usable += yes("usable", row);
        if (schemas > 1 && !yes("chosen", 0) && usable != 1) {
            // Those the login may use, or all when it may use none.
            QStringList names;
            for (int row = 0; row < schemas; ++row)
                if (usable == 0 || yes("usable", row))
                    names << printed(foundText("schema_name", row));
            throw Error(err::Provider,
                        QStringLiteral("The database %1 holds a back-end of the program in more than one schema (%2). "
                                       "Name the one to use in the connection string, in the client library's form: "
                                       "options='-c search_path=<schema>'.")
                            .arg(printedName(QString::fromUtf8(PQdb(m_conn))), names.join(QLatin1String(", "))));
        }
        // A search path the connection chose names the back-end's schema: one that
        // holds none is no choice of another back-end to be passed over.
        if (schemas > 0 && chosen && !yes("chosen", 0)) {
            QStringList names;
            for (int row = 0; row < schemas; ++row)
                names << printed(foundText("schema_name", row));
            const QString database = printedName(QString::fromUtf8(PQdb(m_conn))), where = names.join(QLatin1String(", "));
            const QString choice =
                QString(setting).remove(QLatin1Char('"')).trimmed().isEmpty()
                    ? QStringLiteral("an empty search path, which names no schema: the database %1 holds the back-end "
                                     "of the program in %2.")
                          .arg(database, where)
                    : QStringLiteral("the schema %1, which holds no back-end of the program: the database %2 holds it "
                                     "in %3.")
                          .arg(setting, database, where);
            throw Error(err::Provider, QStringLiteral("The connection string chooses ") + choice
                                           + QStringLiteral(" Name that schema in the connection string "
                                                            "(options='-c search_path=<schema>'), or leave the search "
                                                            "path out."));
        }
        QString schema = schemas > 0 ? foundText("schema", 0) : maker;
        if (schemas == 0) {
            const ResultPtr misowned = ask(MisownedBackEnd, {schema});
            if (PQntuples(misowned.get()) > 0) {
                const auto value = [&misowned](const char *name) { return fieldText(misowned.get(), name); };
                const auto shown = [&value](const char *name) { return printed(value(name)); };
                // The owner's tables in a schema of another role's: that schema is
                // told as the one the program's statements would run in.
                if (value("owners_tables") == QLatin1String("t"))
                    schema = value("schema");
                else
                    throw TablesOfAnotherOwner(
                        err::Provider,
                        QStringLiteral("The database %1 is owned by %2, and the program's tables in its schema %3 by "
                                       "%4. %5, so nothing runs there. Where those tables are the site's back-end, "
                                       "made by corvane-dbtool create-server, ask the server's administrator to give "
                                       "the database to their owner, as a superuser:\n  %6")
                            .arg(shown("database"), shown("database_owner"), shown("schema_name"),
                                 shown("tables_owner"), trustedWithTheBackEnd(), shown("database_to_owner")));
            }
        }
        if (schema.isEmpty()) {
            // No back-end, and no schema to make one in: the path as it was given.
            ask("SELECT pg_catalog.set_config('search_path', $1, false)", {setting});
            return;
        }
        // The schema is not the session's yet: the texts the query shares with others
        // name it as $1.
        const ResultPtr safety =
            ask(QByteArray(SchemaSafety).replace("{schema}", "$1::text").constData(),
                {schema, statistics(&ServerStatistic::name), statistics(&ServerStatistic::finalFunction),
                 QLatin1String(serverTextDomainPrefix)});
        const auto value = [&safety](const char *name) { return fieldText(safety.get(), name); };
        const auto shown = [&value](const char *name) { return printed(value(name)); };
        const QString extension = shown("citext_schema_name");
        const QString toOwner = shown("schema_to_owner"), revokes = shown("revokes"), drops = shown("drops");
        if (!toOwner.isEmpty() || !revokes.isEmpty() || !drops.isEmpty()) {
            // The database's owner and its administrator run nothing there, and no
            // login runs what another role made there; a right alone is told.
            const bool trusted = value("refused") == QLatin1String("t");
            const bool made = value("made") == QLatin1String("t");
            const QString problem = schemaRightsText(shown("schemas").split(QLatin1String(", ")), toOwner, revokes,
                                                     drops, trusted, made);
            if (trusted || made)
                throw UnsafeSchema(err::Provider, problem);
            m_schemaRightsProblem = problem;
        }
        if (const QString unusableBy = shown("citext_unusable_by"); !unusableBy.isEmpty())
            throw SetupError(err::Provider,
                             QStringLiteral("The citext extension, whose comparisons the program's texts use, is in the "
                                            "schema %1, which %2 may not use: the texts would be compared with regard "
                                            "to case. Ask the database's administrator to let every role use that "
                                            "schema, as its owner or a superuser:\n  GRANT USAGE ON SCHEMA %3 TO PUBLIC;")
                                 .arg(extension, unusableBy, extension));
        if (const QString relations = shown("citext_relations"); !relations.isEmpty()) {
            // Moved, the extension's comparisons leave the columns of its type
            // elsewhere to sessions whose search path holds the program's schema.
            const QString columns = shown("citext_columns_outside");
            const QString moved =
                columns.isEmpty()
                    ? QString()
                    : QStringLiteral(" Moved, it leaves the columns of the type citext outside the schema %1 (%2) "
                                     "compared with regard to case where the search path does not hold %1: add %1 to "
                                     "the search path of the roles that use them (ALTER ROLE … SET search_path).")
                          .arg(shown("schema_name"), columns);
            throw SetupError(err::Provider,
                             QStringLiteral("The citext extension, whose comparisons the program's texts use, is in the "
                                            "schema %1, which holds relations of other uses (%2). The program's "
                                            "statements see that schema beside its own, %3, so a name missing from its "
                                            "own would reach one of them.%4 Ask the database's administrator to move "
                                            "the extension into the program's schema, as the extension's owner or a "
                                            "superuser:\n  ALTER EXTENSION citext SET SCHEMA %5;")
                                 .arg(extension, relations, shown("schema_name"), moved, shown("schema_name")));
        }
        simple(("SET search_path TO " + value("search_path")).toUtf8().constData());
        if (schemas > 0)
            m_schema = schema;
    }

    // Why tables of the program's that another role than the database's owner owns are
    // no back-end.
    static QString trustedWithTheBackEnd()
    {
        return QStringLiteral("The back-end is the one the database's owner made: only the database's owner and the "
                              "superusers are trusted with the program's statements");
    }

    // The names of the program's statistics, or of their final functions, as an
    // array parameter of a query.
    static QString statistics(const char *ServerStatistic::*part)
    {
        QStringList names;
        for (const ServerStatistic &s : serverStatistics)
            names << QLatin1String(s.*part);
        return QLatin1Char('{') + names.join(QLatin1Char(',')) + QLatin1Char('}');
    }

    // The value of the named column of a result's row, as text (empty for Null).
    static QString fieldText(const PGresult *res, const char *name, int row = 0)
    {
        const int column = PQfnumber(res, name);
        if (column < 0)
            throw Error(err::Provider, QStringLiteral("The catalogue's answer lacks %1.").arg(QLatin1String(name)));
        return QString::fromUtf8(PQgetvalue(res, row, column));
    }

    // What makes the schemas the program's statements run in unsafe for them, told
    // with the statements that end it, in the order they run: roles other than the
    // database's owner and the superusers own such a schema or may make objects
    // there, or have made some (SchemaSafety). trusted: the login is the database's
    // owner or a superuser, whose connection is refused rather than run there; made:
    // objects that the program's statements could run stand there, and any other
    // login is refused too; otherwise it is told.
    static QString schemaRightsText(const QStringList &schemas, const QString &toOwner, const QString &revokes,
                                    const QString &drops, bool trusted, bool made)
    {
        const QString where = schemas.size() == 1 ? QStringLiteral("the schema ") + schemas.front()
                                                  : QStringLiteral("the schemas ") + schemas.join(QLatin1String(", "));
        const bool mayMake = !toOwner.isEmpty() || !revokes.isEmpty();
        QString text = (mayMake ? QStringLiteral("Roles other than the database's owner and the superusers may make "
                                                 "objects in %1, where the program's statements find their functions "
                                                 "and operators")
                                : QStringLiteral("Roles other than the database's owner and the superusers have made "
                                                 "objects in %1, where the program's statements find their functions "
                                                 "and operators"))
                           .arg(where);
        text += !mayMake || drops.isEmpty() ? QStringLiteral(".") : QStringLiteral(", and have made some there.");
        text += QStringLiteral(" The server runs such an object in place of the program's own wherever it fits a "
                               "statement more closely, as the login that runs the statement.");
        text += trusted ? QStringLiteral(" So nothing runs there as the database's owner or its administrator until "
                                         "a superuser ends it:\n")
                : made  ? QStringLiteral(" So the program runs nothing there as any login until the database's "
                                         "administrator ends it, as a superuser:\n")
                        : QStringLiteral(" Ask the database's administrator to end it, as a superuser:\n");
        if (drops.contains(QLatin1String(" CASCADE;  -- also drops ")))
            text.insert(text.size() - 2, QStringLiteral(" (a statement with CASCADE also drops what holds the object "
                                                        "from elsewhere, named beside it: decide on that first)"));
        QStringList statements;
        for (const QString &part : {toOwner, revokes, drops})
            if (!part.isEmpty())
                statements << part;
        return text + statements.join(QLatin1Char('\n'));
    }

    // A text of the catalogue with the program's schema put in for {schema}: its
    // name as a text value, or, while the database holds no back-end, the schema
    // the login makes its tables in.
    QString inSchema(const char *sql) const
    {
        return QString::fromUtf8(sql).replace(QLatin1String("{schema}"), m_schema.isEmpty()
                                                                              ? QStringLiteral("current_schema()")
                                                                              : Dialect::textLiteral(m_schema));
    }

    // Makes or repairs the role of user queries and its function, and gives the role
    // its rights, as the login that owns the program's tables: that login itself, or
    // the administrator (a superuser, or a member of the owner's role) acting as it,
    // so that what is made is the owner's as when the owner's start makes it. False,
    // with nothing done, for any other login: it can neither hand the tables to the
    // role nor make its function, and is granted what it needs instead. A table of
    // the site's own beside them, whoever owns it, does not count.
    bool prepareAsOwner()
    {
        const ResultPtr owner = ask("SELECT quote_ident(pg_get_userbyid(c.relowner)), pg_get_userbyid(c.relowner), "
                                    "pg_get_userbyid(c.relowner) <> current_user, "
                                    "pg_has_role(session_user, c.relowner, 'MEMBER') "
                                    "FROM pg_class c WHERE c.oid = " CORVANE_USERS_TABLE);
        const bool another = PQntuples(owner.get()) > 0 && PQgetvalue(owner.get(), 0, 2)[0] == 't';
        if (another && PQgetvalue(owner.get(), 0, 3)[0] != 't')
            return false;
        const QString login = another ? QString::fromUtf8(PQgetvalue(owner.get(), 0, 1)) : QString::fromUtf8(PQuser(m_conn));
        const bool own = !m_inTransaction;
        if (own)
            begin(false);
        try {
            if (another)
                run(QStringLiteral("SET LOCAL ROLE ") + QString::fromUtf8(PQgetvalue(owner.get(), 0, 0)));
            run(inSchema(UserQuerySetup));
            run(inSchema(UserQueryRights));
            // The statistics its queries use, made again where one is missing.
            for (const QString &sql : m_dialect.statisticsSetup())
                run(sql);
            if (another)
                run(QStringLiteral("RESET ROLE"));
            if (own)
                commit();
        } catch (const Error &e) {
            if (own)
                rollback();
            else if (another)
                run(QStringLiteral("RESET ROLE"));
            // What the administrator runs is what is missing (reportRoleStatements).
            QStringList statements;
            QString others;
            try {
                statements = reportRoleStatements(login, &others);
            } catch (const Error &) {
                // The server said why the setup failed; what to run cannot be told.
                throw SetupError(e.number(), e.description(), e.busy());
            }
            const QString failed =
                QStringLiteral("The role under which a query of a report runs on the server could not be prepared: %1")
                    .arg(printed(e.description()));
            if (statements.isEmpty())
                throw SetupError(e.number(), failed, e.busy());
            const QString why =
                others.isEmpty()
                    ? QStringLiteral("A query of a report runs under a role of its own, which may only read the "
                                     "program's tables.")
                    : QStringLiteral("The database holds back-ends of the program in more than one schema (%1), and "
                                     "each has a role of report queries of its own, which may only read that "
                                     "back-end's tables.")
                          .arg(others);
            throw SetupError(e.number(),
                             QStringLiteral("%1\n\n%2 The database's administrator prepares it once, as a superuser:\n")
                                     .arg(failed, why)
                                 + statements.join(QLatin1Char('\n')),
                             e.busy());
        }
        return true;
    }

    // What the administrator runs, as a superuser, before the login that owns (or
    // is to own) the program's tables can prepare the role of report queries, one a
    // line, each where it is missing: the role, the login's membership of it, and,
    // with schemaToo, the login's right to let it make its function in the program's
    // schema, which the schema's owner gives (a schema public of the bootstrap
    // superuser's, as a database made on PostgreSQL 14 or older has it). others: the
    // back-ends of the database where it holds more than one, each with a role of
    // its own (empty otherwise).
    QStringList reportRoleStatements(const QString &login, QString *others, bool schemaToo = true)
    {
        const ResultPtr named = ask("SELECT " CORVANE_REPORT_ROLE ", " CORVANE_OTHER_BACK_ENDS ", "
                                    "quote_ident({schema})");
        const auto shown = [&named](int column) { return printed(QString::fromUtf8(PQgetvalue(named.get(), 0, column))); };
        const QString role = QString::fromUtf8(PQgetvalue(named.get(), 0, 0));
        // The role named in double quotes whatever it holds, as the README writes it.
        const auto quoted = [](QString name) {
            return printed(QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
        };
        const QString printedRole = quoted(role);
        if (!PQgetisnull(named.get(), 0, 1))
            *others = shown(2) + QStringLiteral(", ") + shown(1);
        const ResultPtr needs = ask(
            "SELECT r.oid IS NOT NULL AS made, coalesce(pg_has_role($2, r.oid, 'MEMBER'), false) AS granted, "
            "(SELECT " CORVANE_SCHEMA_TO_OWNER("n.nspname") " FROM pg_namespace n WHERE n.nspname = {schema} "
            "AND NOT has_schema_privilege($2, n.oid, 'CREATE WITH GRANT OPTION') "
            "AND NOT (r.oid IS NOT NULL AND has_schema_privilege(r.oid, n.oid, 'CREATE')) "
            "AND NOT EXISTS (SELECT FROM pg_proc p WHERE p.oid = " CORVANE_USER_QUERY_FUNCTION " "
            "AND p.proowner = r.oid)) AS schema_to_owner "
            "FROM (SELECT (SELECT oid FROM pg_roles WHERE rolname = $1) AS oid) r",
            {role, login});
        QStringList statements;
        if (fieldText(needs.get(), "made") != QLatin1String("t"))
            statements << QStringLiteral("  CREATE ROLE %1 NOLOGIN;").arg(printedRole);
        if (fieldText(needs.get(), "granted") != QLatin1String("t"))
            statements << QStringLiteral("  GRANT %1 TO %2;").arg(printedRole, quoted(login));
        if (const QString schemaToOwner = printed(fieldText(needs.get(), "schema_to_owner"));
            schemaToo && !schemaToOwner.isEmpty())
            statements << QStringLiteral("  ") + schemaToOwner;
        return statements;
    }

    // The function that runs a user query, checked before it is first used on the
    // connection; a refusal says what is missing.
    QByteArray userQueryCall()
    {
        if (m_userQueryFunction.isEmpty()) {
            const QString problem = userQueryProblem();
            if (!problem.isEmpty())
                throw SetupError(err::Provider, problem);
        }
        return m_userQueryFunction;
    }

    // The types the columns of a described query are cast to and declared as in a
    // user query's record: the types the server reports, text for a pseudo-type
    // (void, record), which a record cannot declare. Names are looked up once per
    // connection, all that are missing in one round trip.
    std::vector<QByteArray> typeNames(PGresult *described)
    {
        const int columns = PQnfields(described);
        auto key = [described](int c) { return (quint64(PQftype(described, c)) << 32) | quint32(PQfmod(described, c)); };
        QByteArray oids, modifiers;
        for (int c = 0; c < columns; ++c) {
            if (m_typeNames.contains(key(c)))
                continue;
            oids += (oids.isEmpty() ? "{" : ",") + QByteArray::number(PQftype(described, c));
            modifiers += (modifiers.isEmpty() ? "{" : ",") + QByteArray::number(PQfmod(described, c));
        }
        if (!oids.isEmpty()) {
            oids += '}';
            modifiers += '}';
            const char *values[] = {oids.constData(), modifiers.constData()};
            ResultPtr res(PQexecParams(m_conn,
                                       "SELECT t.o, t.m, CASE WHEN p.typtype = 'p' OR p.oid IS NULL THEN 'text' "
                                       "ELSE format_type(t.o, t.m) END "
                                       "FROM unnest($1::oid[], $2::integer[]) AS t(o, m) LEFT JOIN pg_type p ON p.oid = t.o",
                                       2, nullptr, values, nullptr, nullptr, 0));
            if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
                throw refusal(res.get());
            for (int r = 0; r < PQntuples(res.get()); ++r)
                m_typeNames.insert((quint64(strtoul(PQgetvalue(res.get(), r, 0), nullptr, 10)) << 32)
                                       | quint32(atoi(PQgetvalue(res.get(), r, 1))),
                                   PQgetvalue(res.get(), r, 2));
        }
        std::vector<QByteArray> names;
        for (int c = 0; c < columns; ++c)
            names.push_back(m_typeNames.value(key(c), "text"));
        return names;
    }

    PGconn *m_conn = nullptr;
    QString m_schema; // the program's schema, empty while the database holds no back-end
    QString m_schemaRightsProblem; // what other roles may do in the schemas it works in, told to a workstation
    QByteArray m_userQueryFunction; // schema-qualified, set once checked
    QByteArray m_userQueryRole;     // quoted
    QHash<quint64, QByteArray> m_typeNames;
    bool m_exclusive = false;
    bool m_inTransaction = false;
    bool m_savepointHeld = false; // the last statement's savepoint, kept until the next statement
    // Savepoint commands owed to the server, sent ahead of the next command in its
    // round trip: the items of a long piece of work (the files of an import) each
    // begin and end with one, which would otherwise cost a round trip of its own.
    std::vector<QByteArray> m_owed;
    Oid m_citext = InvalidOid + 1; // not looked up yet
    PostgresDialect m_dialect;
    QHash<Oid, TableInfo> m_tables;
    QHash<QString, QStringList> m_keys;
    RowCount m_rowsFetched;
    PgResult *m_streaming = nullptr; // the result whose rest is still on the cursor
    QString m_streamSql;
    bool m_restAsked = false; // the request for that rest is out, its answer not yet read
    bool m_streamRows = false; // that result's rows come one at a time, not from the cursor
    bool m_streamCopy = false; // those rows come as a binary copy
    bool m_copyBegun = false;  // the copy's header has been read
};

PgResult::~PgResult()
{
    if (m_engine)
        m_engine->endStream();
}

std::unique_ptr<ResultData> PgResult::nextStretch(int rows)
{
    if (m_error)
        throw *m_error;
    if (!m_engine)
        return nullptr;
    return m_engine->readStretch(*this, std::max(rows, 1));
}

void PgResult::fetchAll()
{
    if (m_engine)
        m_engine->finishStream();
    if (m_error)
        throw *m_error;
}

}

std::unique_ptr<Engine> openPostgres(const QString &conninfo, bool exclusive)
{
    return std::make_unique<PgEngine>(conninfo, exclusive);
}

}
