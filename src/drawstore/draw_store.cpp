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
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    void bind(int index, std::string_view text)
    {
        ok_ = ok_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::string text(int column) const
    {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    /// Ready for the next row of values.
    void reset()
    {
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
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

int UserVersion(sqlite3* db)
{
    Statement s(db, "PRAGMA user_version");
    return s.step() == SQLITE_ROW ? s.integer(0) : -1;
}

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

StoredDraw DrawOf(const Statement& s)
{
    return StoredDraw{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

} // namespace

std::filesystem::path DefaultStorePath(bool windows,
                                       const std::function<std::optional<std::string>(const char*)>& env)
{
    if (windows) {
        const auto local = env("LOCALAPPDATA");
        return local ? std::filesystem::path(*local) / "Zephrin" / "draws.sqlite" : std::filesystem::path();
    }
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
    std::unique_ptr<DrawStore> store(new DrawStore(db));
    // Another process (a filler still running) may hold the file for a moment.
    sqlite3_busy_timeout(db, 5000);
    // The write-ahead log keeps a store whole when a filler is killed, and makes the commit of
    // each draw cheap enough to commit every one.
    std::string ignored;
    Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", ignored);
    const int version = UserVersion(db);
    if (version < 0) {
        error = path.string() + ": not a draw store (" + sqlite3_errmsg(db) + ")";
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

DrawStore::DrawStore(sqlite3* db) : db_(db) {}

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
    if (!ParseIssue(draw.issue, window::LotteryCatalogue().at(*lottery)))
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

bool DrawStore::put(const std::vector<StoredDraw>& draws, std::string& error)
{
    for (const StoredDraw& draw : draws) {
        if (std::string problem = RowProblem(draw); !problem.empty()) {
            error = std::move(problem);
            return false;
        }
    }
    if (!Exec(db_, "BEGIN IMMEDIATE", error))
        return false;
    {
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
                error = "issue " + draw.issue + ": " + sqlite3_errmsg(db_);
                std::string ignored;
                Exec(db_, "ROLLBACK", ignored);
                return false;
            }
        }
    }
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
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return DrawOf(s);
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
    while (s.step() == SQLITE_ROW) {
        draws.push_back(DrawOf(s));
        if (draws.size() % kRowsBetweenStopChecks == 0 && stop.stop_requested())
            break;
    }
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
    while (s.step() == SQLITE_ROW)
        found.insert(s.text(0));
    return found;
}

std::size_t DrawStore::count(std::string_view feed) const
{
    Statement s(db_, "SELECT count(*) FROM draws WHERE feed = ?1");
    s.bind(1, feed);
    return s.step() == SQLITE_ROW ? static_cast<std::size_t>(s.integer(0)) : 0;
}

} // namespace tessaly::drawstore
