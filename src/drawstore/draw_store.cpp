#include "drawstore/draw_store.h"

#include "drawstore/issues.h"

#include <algorithm>
#include <cstdlib>
#include <sqlite3.h>
#include <system_error>

namespace tessaly::drawstore {

namespace {

// One prepared statement, finalised when it goes.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        // On failure SQLite leaves stmt_ null, which sqlite3_finalize accepts, so the destructor
        // needs no check.
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    void bind(int index, std::string_view text)
    {
        // Once ok_ is false it stays false and later binds do nothing, so step reports the
        // failure. SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not
        // outlive this call. Parameters count from 1, while result columns count from 0.
        ok_ = ok_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::string text(int column) const
    {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        // SQLite's pointer is valid only until the next step, reset or finalize, hence the copy. A
        // NULL column reads as an empty string.
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    /// Ready for the next row of values.
    void reset()
    {
        // A reset alone keeps the old bindings; clearing them keeps a value of the previous row
        // from reaching the next one.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message is allocated by SQLite and must go back through sqlite3_free, after it has been
    // copied into error.
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Gives 0 for a file just created, since that is SQLite's default, and -1 when the file cannot be
// read as a database.
int UserVersion(sqlite3* db)
{
    Statement s(db, "PRAGMA user_version");
    return s.step() == SQLITE_ROW ? s.integer(0) : -1;
}

// The table and the version are written in one transaction, so a file never carries version 1
// without its table. IF NOT EXISTS covers two processes that both read version 0: the second waits
// for the lock and then finds the table there. The 1 must move together with kSchemaVersion, and a
// new layout needs its own migration step, because IF NOT EXISTS leaves an older table as it is.
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS draws ("
    " feed TEXT NOT NULL,"
    " issue TEXT NOT NULL CHECK (issue GLOB"
    " '[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]'),"
    " draw_time TEXT NOT NULL,"
    " digits TEXT NOT NULL CHECK (length(digits) = 5 AND digits NOT GLOB '*[^0-9]*'),"
    " source TEXT NOT NULL,"
    " PRIMARY KEY (feed, issue)) WITHOUT ROWID;"
    "PRAGMA user_version = 1;"
    "COMMIT;";

// The order of the columns must match both the SELECT lists in find and range and the order of the
// members of StoredDraw.
StoredDraw DrawOf(const Statement& s)
{
    return StoredDraw{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

// SQLite found the file malformed: a page that is no page, or a file that is no database.
bool IsDamage(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

std::string DamagedText(const std::string& path, std::string_view detail)
{
    return path + ": the draw store is damaged (" + std::string(detail) +
           "); nothing was read from it. Restore it from a copy, or move it away and fill a new one "
           "with zephrin-backtest fetch or import";
}

// The schema keeps out every row whose issue is not yyyymmdd-NNNN or whose digits are not five
// digits: a row read that breaks it was not written so, it is damage.
bool KeepsTheSchema(const StoredDraw& draw)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string& i = draw.issue;
    return i.size() == 13 && i[8] == '-' && std::all_of(i.begin(), i.begin() + 8, digit) &&
           std::all_of(i.begin() + 9, i.end(), digit) && draw.digits.size() == 5 &&
           std::all_of(draw.digits.begin(), draw.digits.end(), digit);
}

} // namespace

std::filesystem::path DefaultStorePath(bool windows,
                                       const std::function<std::optional<std::string>(const char*)>& env)
{
    if (windows) {
        const auto local = env("LOCALAPPDATA");
        return local ? std::filesystem::path(*local) / "Zephrin" / "draws.sqlite" : std::filesystem::path();
    }
    // A relative XDG_CACHE_HOME is passed over, as it would move the store with the working
    // directory; HOME is tried next. With HOME=/home/u the result is
    // /home/u/.cache/zephrin/draws.sqlite.
    if (const auto cache = env("XDG_CACHE_HOME"); cache && std::filesystem::path(*cache).is_absolute())
        return std::filesystem::path(*cache) / "zephrin" / "draws.sqlite";
    if (const auto home = env("HOME"))
        return std::filesystem::path(*home) / ".cache" / "zephrin" / "draws.sqlite";
    return {};
}

std::filesystem::path DefaultStorePath()
{
    auto env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value || !*value)
            return std::nullopt;
        return std::string(value);
    };
#ifdef _WIN32
    return DefaultStorePath(true, env);
#else
    return DefaultStorePath(false, env);
#endif
}

std::unique_ptr<DrawStore> DrawStore::Open(const std::filesystem::path& path, std::string& error)
{
    if (path.empty()) {
        error = "no folder for the draw store (set XDG_CACHE_HOME or HOME)";
        return nullptr;
    }
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = path.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<DrawStore> store(new DrawStore(db, path.string()));
    // Another process (a filler still running) may hold the file for a moment.
    sqlite3_busy_timeout(db, 5000);
    // The write-ahead log keeps a store whole when a filler is killed, and makes the commit of
    // each draw cheap enough to commit every one.
    std::string ignored;
    Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", ignored);
    const int version = UserVersion(db);
    if (version < 0) {
        error = IsDamage(sqlite3_extended_errcode(db))
                    ? DamagedText(path.string(), sqlite3_errmsg(db))
                    : path.string() + ": not a draw store (" + sqlite3_errmsg(db) + ")";
        return nullptr;
    }
    if (version > kSchemaVersion) {
        error = path.string() + ": written by a later version (schema " + std::to_string(version) + ")";
        return nullptr;
    }
    if (version < kSchemaVersion && !Exec(db, kCreateSchema, error)) {
        Exec(db, "ROLLBACK", ignored);
        error = path.string() + ": " + error;
        return nullptr;
    }
    return store;
}

DrawStore::DrawStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

namespace {

// Why a step on the store ended in `rc`: damage named as damage, with what to do about it.
std::string ReadFailureText(sqlite3* db, const std::string& path, int rc)
{
    // A statement that could not be prepared steps to SQLITE_ERROR; the connection knows why.
    if (rc == SQLITE_ERROR)
        rc = sqlite3_extended_errcode(db);
    if (IsDamage(rc))
        return DamagedText(path, sqlite3_errmsg(db));
    return path + ": the draw store cannot be read (" + sqlite3_errmsg(db) + ")";
}

} // namespace

void DrawStore::failRead(int rc) const
{
    throw StoreError(ReadFailureText(db_, path_, rc));
}

void DrawStore::failRow(const StoredDraw& draw) const
{
    throw StoreError(
        DamagedText(path_, "a row of " + draw.feed +
                               " breaks the store's rules: an issue yyyymmdd-NNNN and five digits"));
}

DrawStore::~DrawStore()
{
    sqlite3_close(db_);
}

int DrawStore::schemaVersion() const
{
    return UserVersion(db_);
}

namespace {

// What a row must be to be stored: an issue of the feed's lottery, five digits and a time.
std::string RowProblem(const StoredDraw& draw)
{
    // The catalogue's feed itself ("/HN60.json"), never another name the command line takes for
    // a lottery: rows stored under it would be read by no query.
    const auto lottery = FindLottery(draw.feed);
    if (!lottery || ToUtf8(window::LotteryCatalogue().at(*lottery).feed) != draw.feed)
        return "feed " + draw.feed + " is no lottery's";
    if (!IsIssueOf(draw.issue, window::LotteryCatalogue().at(*lottery)))
        return "\"" + draw.issue + "\" is no issue of " + draw.feed;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (draw.digits.size() != 5 || !std::all_of(draw.digits.begin(), draw.digits.end(), digit))
        return "the digits of " + draw.issue + " are not five digits 0 .. 9";
    const std::string& t = draw.drawTime;
    const bool timeForm = t.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' &&
                          t[16] == ':' && ParseDate(t.substr(0, 10)) && digit(t[11]) && digit(t[12]) &&
                          digit(t[14]) && digit(t[15]) && digit(t[17]) && digit(t[18]);
    if (!timeForm)
        return "the draw time of " + draw.issue + " is not yyyy-mm-dd HH:MM:SS";
    return {};
}

} // namespace

// Every row is checked before BEGIN, so a bad one is refused without taking the write lock. An
// empty list commits an empty transaction and succeeds.
bool DrawStore::put(const std::vector<StoredDraw>& draws, std::string& error)
{
    for (const StoredDraw& draw : draws) {
        if (std::string problem = RowProblem(draw); !problem.empty()) {
            error = std::move(problem);
            return false;
        }
    }
    // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // halfway through the rows.
    if (!Exec(db_, "BEGIN IMMEDIATE", error))
        return false;
    {
        // The inner block finalises the statement before COMMIT runs.
        Statement insert(db_, "INSERT OR REPLACE INTO draws (feed, issue, draw_time, digits, source)"
                              " VALUES (?1, ?2, ?3, ?4, ?5)");
        for (const StoredDraw& draw : draws) {
            insert.reset();
            insert.bind(1, draw.feed);
            insert.bind(2, draw.issue);
            insert.bind(3, draw.drawTime);
            insert.bind(4, draw.digits);
            insert.bind(5, draw.source);
            if (insert.step() != SQLITE_DONE) {
                // The message must be read before the ROLLBACK, which replaces the connection's
                // last error.
                error = "issue " + draw.issue + ": " + sqlite3_errmsg(db_);
                std::string ignored;
                Exec(db_, "ROLLBACK", ignored);
                return false;
            }
        }
    }
    // A COMMIT that fails, for instance on a busy file, can leave the transaction open, and the
    // next BEGIN on this connection would then fail; hence the ROLLBACK.
    if (!Exec(db_, "COMMIT", error)) {
        std::string ignored;
        Exec(db_, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

std::optional<StoredDraw> DrawStore::find(std::string_view feed, std::string_view issue) const
{
    Statement s(db_,
                "SELECT feed, issue, draw_time, digits, source FROM draws WHERE feed = ?1 AND issue = ?2");
    s.bind(1, feed);
    s.bind(2, issue);
    const int rc = s.step();
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        failRead(rc);
    StoredDraw draw = DrawOf(s);
    if (!KeepsTheSchema(draw))
        failRow(draw);
    return draw;
}

std::vector<StoredDraw> DrawStore::range(std::string_view feed, std::string_view from, std::string_view to,
                                         std::stop_token stop) const
{
    // A year of a one-minute lottery is half a million rows: the stop is looked at between
    // batches of rows, so a cancel ends the read in well under a millisecond.
    constexpr std::size_t kRowsBetweenStopChecks = 4096;
    // yyyymmdd-NNNN sorts as the issues follow each other.
    Statement s(db_, "SELECT feed, issue, draw_time, digits, source FROM draws"
                     " WHERE feed = ?1 AND issue >= ?2 AND issue <= ?3 ORDER BY issue");
    s.bind(1, feed);
    s.bind(2, from);
    s.bind(3, to);
    std::vector<StoredDraw> draws;
    int rc = SQLITE_ROW;
    while ((rc = s.step()) == SQLITE_ROW) {
        draws.push_back(DrawOf(s));
        if (!KeepsTheSchema(draws.back()))
            failRow(draws.back());
        if (draws.size() % kRowsBetweenStopChecks == 0 && stop.stop_requested())
            return draws;
    }
    if (rc != SQLITE_DONE)
        failRead(rc);
    return draws;
}

std::set<std::string> DrawStore::issues(std::string_view feed, std::string_view from,
                                        std::string_view to) const
{
    Statement s(db_, "SELECT issue FROM draws WHERE feed = ?1 AND issue >= ?2 AND issue <= ?3");
    s.bind(1, feed);
    s.bind(2, from);
    s.bind(3, to);
    std::set<std::string> found;
    int rc = SQLITE_ROW;
    while ((rc = s.step()) == SQLITE_ROW)
        found.insert(s.text(0));
    if (rc != SQLITE_DONE)
        failRead(rc);
    return found;
}

std::size_t DrawStore::count(std::string_view feed) const
{
    Statement s(db_, "SELECT count(*) FROM draws WHERE feed = ?1");
    s.bind(1, feed);
    if (const int rc = s.step(); rc != SQLITE_ROW)
        failRead(rc);
    return static_cast<std::size_t>(s.integer(0));
}

struct DrawStore::Import::Impl
{
    Impl(sqlite3* database, std::string storePath, sqlite3* importLock)
        : db(database), path(std::move(storePath)), lock(importLock),
          insert(db, "INSERT INTO temp.import_rows (feed, issue, line, draw_time, digits, source)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING"),
          firstLine(db, "SELECT line FROM temp.import_rows WHERE feed = ?1 AND issue = ?2")
    {}
    ~Impl() { sqlite3_close(lock); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    /// Ends the staging and takes the store's write lock: from here the check against the
    /// stored draws and the write are one transaction.
    bool hold(std::string& error)
    {
        if (held)
            return true;
        insert.reset();
        firstLine.reset();
        // The staging wrote the temporary database only; its commit leaves the scratch table.
        if (!Exec(db, "COMMIT", error))
            return false;
        if (!Exec(db, "BEGIN IMMEDIATE", error)) {
            error = path + ": the draw store cannot be written (" + error + ")";
            return false;
        }
        held = true;
        return true;
    }

    sqlite3* db;
    std::string path;
    sqlite3* lock; ///< holds the import lock file while the import lasts
    Statement insert;
    Statement firstLine;
    bool held = false; ///< the store's write lock is taken
};

namespace {

// One import at a time: an import holds a write transaction on a small file beside the store
// from its start to its end. The store itself stays open to fills while the file is staged.
sqlite3* TakeImportLock(const std::string& storePath, std::string& error)
{
    const std::string lockPath = storePath + "-import";
    sqlite3* lock = nullptr;
    if (sqlite3_open_v2(lockPath.c_str(), &lock, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = lockPath + ": " + (lock ? sqlite3_errmsg(lock) : "cannot be opened");
        sqlite3_close(lock);
        return nullptr;
    }
    if (Exec(lock, "BEGIN EXCLUSIVE", error))
        return lock;
    error = (sqlite3_errcode(lock) & 0xFF) == SQLITE_BUSY
                ? storePath + ": another import holds the draw store; run this one when it has ended"
                : lockPath + ": " + error;
    sqlite3_close(lock);
    return nullptr;
}

} // namespace

std::unique_ptr<DrawStore::Import> DrawStore::beginImport(std::string& error)
{
    sqlite3* lock = TakeImportLock(path_, error);
    if (!lock)
        return nullptr;
    // The scratch table lives in SQLite's temporary file, never in memory. The rows are staged
    // in one transaction that writes that file only, so the store's write lock is not taken
    // until the staged rows are set against it.
    std::string ignored;
    if (!Exec(db_, "PRAGMA temp_store = FILE", error) ||
        !Exec(db_, "DROP TABLE IF EXISTS temp.import_rows", error) ||
        !Exec(db_,
              "CREATE TEMP TABLE import_rows (feed TEXT NOT NULL, issue TEXT NOT NULL, line INTEGER NOT NULL,"
              " draw_time TEXT NOT NULL, digits TEXT NOT NULL, source TEXT NOT NULL,"
              " PRIMARY KEY (feed, issue)) WITHOUT ROWID",
              error) ||
        !Exec(db_, "BEGIN", error)) {
        sqlite3_close(lock);
        Exec(db_, "DROP TABLE IF EXISTS temp.import_rows", ignored);
        return nullptr;
    }
    auto impl = std::make_unique<Import::Impl>(db_, path_, lock);
    if (!impl->insert.ok() || !impl->firstLine.ok()) {
        error = sqlite3_errmsg(db_);
        impl.reset();
        Exec(db_, "ROLLBACK", ignored);
        Exec(db_, "DROP TABLE IF EXISTS temp.import_rows", ignored);
        return nullptr;
    }
    return std::unique_ptr<Import>(new Import(std::move(impl)));
}

DrawStore::Import::Import(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DrawStore::Import::~Import()
{
    if (!impl_)
        return; // committed
    sqlite3* db = impl_->db;
    impl_.reset(); // the statements go before the rollback, the import lock with them
    std::string ignored;
    if (!sqlite3_get_autocommit(db))
        Exec(db, "ROLLBACK", ignored);
    Exec(db, "DROP TABLE IF EXISTS temp.import_rows", ignored);
}

DrawStore::Import::Staged DrawStore::Import::stage(const StoredDraw& draw, std::size_t line,
                                                   std::size_t& firstLine, std::string& error)
{
    if (std::string problem = RowProblem(draw); !problem.empty()) {
        error = std::move(problem);
        return Staged::Failed;
    }
    if (impl_->held) {
        error = "issue " + draw.issue + ": staged after the import was set against the store";
        return Staged::Failed;
    }
    Statement& insert = impl_->insert;
    insert.reset();
    insert.bind(1, draw.feed);
    insert.bind(2, draw.issue);
    insert.bind(3, std::to_string(line));
    insert.bind(4, draw.drawTime);
    insert.bind(5, draw.digits);
    insert.bind(6, draw.source);
    if (insert.step() != SQLITE_DONE) {
        error = "issue " + draw.issue + ": " + sqlite3_errmsg(impl_->db);
        return Staged::Failed;
    }
    if (sqlite3_changes(impl_->db) == 1)
        return Staged::Fresh;
    Statement& first = impl_->firstLine;
    first.reset();
    first.bind(1, draw.feed);
    first.bind(2, draw.issue);
    if (first.step() != SQLITE_ROW) {
        error = "issue " + draw.issue + ": " + sqlite3_errmsg(impl_->db);
        return Staged::Failed;
    }
    firstLine = static_cast<std::size_t>(first.integer(0));
    return Staged::Again;
}

std::optional<std::size_t> DrawStore::Import::conflicts(std::vector<ImportConflict>& named, std::size_t limit,
                                                        std::string& error)
{
    if (!impl_->hold(error))
        return std::nullopt;
    Statement s(impl_->db, "SELECT i.line, i.issue, d.digits, d.source, i.digits FROM temp.import_rows i"
                           " JOIN main.draws d ON d.feed = i.feed AND d.issue = i.issue"
                           " WHERE d.digits <> i.digits ORDER BY i.line");
    std::size_t count = 0;
    int rc = SQLITE_ROW;
    while ((rc = s.step()) == SQLITE_ROW) {
        if (++count <= limit)
            named.push_back(ImportConflict{static_cast<std::size_t>(s.integer(0)), s.text(1), s.text(2),
                                           s.text(3), s.text(4)});
    }
    if (rc != SQLITE_DONE) {
        error = ReadFailureText(impl_->db, impl_->path, rc);
        return std::nullopt;
    }
    return count;
}

std::optional<std::size_t> DrawStore::Import::unchanged(std::string& error)
{
    if (!impl_->hold(error))
        return std::nullopt;
    Statement s(impl_->db,
                "SELECT count(*) FROM temp.import_rows i"
                " JOIN main.draws d ON d.feed = i.feed AND d.issue = i.issue WHERE d.digits = i.digits");
    if (const int rc = s.step(); rc != SQLITE_ROW) {
        error = ReadFailureText(impl_->db, impl_->path, rc);
        return std::nullopt;
    }
    return static_cast<std::size_t>(s.integer(0));
}

bool DrawStore::Import::commit(std::string& error)
{
    if (!impl_->hold(error))
        return false;
    sqlite3* db = impl_->db;
    // A stored draw with the same digits keeps its row (and where it came from).
    const bool written =
        Exec(db,
             "INSERT INTO main.draws (feed, issue, draw_time, digits, source)"
             " SELECT feed, issue, draw_time, digits, source FROM temp.import_rows WHERE true"
             " ON CONFLICT (feed, issue) DO UPDATE SET draw_time = excluded.draw_time,"
             " digits = excluded.digits, source = excluded.source WHERE digits <> excluded.digits",
             error) &&
        Exec(db, "COMMIT", error);
    if (!written) {
        if (IsDamage(sqlite3_extended_errcode(db)))
            error = DamagedText(impl_->path, error);
        return false; // the end of the import rolls back
    }
    impl_.reset(); // no statement of the scratch table may be left when it is dropped
    std::string ignored;
    Exec(db, "DROP TABLE IF EXISTS temp.import_rows", ignored);
    return true;
}

} // namespace tessaly::drawstore
