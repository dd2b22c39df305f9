#pragma once
// The draw store: the draws of past issues per lottery, in one SQLite file of the user's cache,
// for replaying the rules over them. Every write is one transaction, so a store is never left
// half-written, and every statement is prepared with its values bound, never built from them.
// A read either gives every row asked for or fails: a damaged file is never read as a store
// with fewer draws.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tessaly::drawstore {

/// The layout of the file this code writes; a file of a later layout is not opened.
inline constexpr int kSchemaVersion = 1;

struct StoredDraw
{
    std::string feed;     ///< the lottery's feed ("/HN60.json")
    std::string issue;    ///< yyyymmdd-NNNN
    std::string drawTime; ///< "yyyy-mm-dd HH:MM:SS", local time of the lottery
    std::string digits;   ///< five digits, 万位 first ("30915")
    std::string source;   ///< the service's address (without the key) or the CSV file
    friend bool operator==(const StoredDraw&, const StoredDraw&) = default;
};

/// The store's file: $XDG_CACHE_HOME/zephrin/draws.sqlite (~/.cache when unset), or
/// %LOCALAPPDATA%\Zephrin\draws.sqlite on Windows. `env` reads an environment variable (none
/// when unset or empty); empty when no folder can be named.
std::filesystem::path DefaultStorePath(bool windows,
                                       const std::function<std::optional<std::string>(const char*)>& env);
/// The same for this system and its environment.
std::filesystem::path DefaultStorePath();

/// A read of the store that could not give every row asked for: the file is damaged (SQLite
/// found a malformed page, or a row breaks the rules every stored row keeps) or cannot be read.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A staged draw whose issue the store holds with other digits.
struct ImportConflict
{
    std::size_t line = 0;
    std::string issue;
    std::string storedDigits;
    std::string storedSource;
    std::string fileDigits;
};

class DrawStore
{
public:
    /// Opens (and creates, with its folder) the store at `path`. None, with the reason in
    /// `error`, when the file cannot be opened, is no store, or has a later schema.
    static std::unique_ptr<DrawStore> Open(const std::filesystem::path& path, std::string& error);
    ~DrawStore();
    DrawStore(const DrawStore&) = delete;
    DrawStore& operator=(const DrawStore&) = delete;

    /// The file's schema version.
    int schemaVersion() const;

    /// Stores the draws in one transaction: all of them or, on any failure, none. A draw of an
    /// issue already stored replaces it.
    bool put(const std::vector<StoredDraw>& draws, std::string& error);

    /// The reads throw StoreError rather than give part of what was asked for (unless stopped).
    std::optional<StoredDraw> find(std::string_view feed, std::string_view issue) const;
    /// The feed's draws from issue `from` to issue `to` (both included), oldest first. A stop
    /// request ends the read within a few thousand rows: the draws read until then are only a
    /// part, for a caller that has stopped caring.
    std::vector<StoredDraw> range(std::string_view feed, std::string_view from, std::string_view to,
                                  std::stop_token stop = {}) const;
    /// The issues of those draws.
    std::set<std::string> issues(std::string_view feed, std::string_view from, std::string_view to) const;
    std::size_t count(std::string_view feed) const;

    /// One import of many draws: all of them or, at its end without `commit`, none. The draws
    /// are staged one at a time in a scratch table in SQLite's temporary file, so memory stays
    /// bounded however many they are, and the store stays open to other writers meanwhile. The
    /// first of `conflicts`, `unchanged` or `commit` takes the store's write lock: the check
    /// against the stored draws and the write are one transaction, short beside the staging.
    /// One import at a time holds a store; another one's `beginImport` says so.
    class Import
    {
    public:
        ~Import();
        Import(const Import&) = delete;
        Import& operator=(const Import&) = delete;

        enum class Staged
        {
            Fresh,
            Again, ///< the issue was staged before, from `firstLine`
            Failed ///< the row is no draw of its feed, or the write failed: `error`
        };
        /// Stages the draw read from `line` of the file.
        Staged stage(const StoredDraw& draw, std::size_t line, std::size_t& firstLine, std::string& error);
        /// The staged draws whose issue the store holds with other digits, by line: the first
        /// `limit` into `named`; their number, or none on a failure (`error`).
        std::optional<std::size_t> conflicts(std::vector<ImportConflict>& named, std::size_t limit,
                                             std::string& error);
        /// The staged draws whose issue the store holds with the same digits.
        std::optional<std::size_t> unchanged(std::string& error);
        /// Writes the staged draws: new issues added, stored ones given the staged digits where
        /// they differ. False, with nothing written, on a failure.
        bool commit(std::string& error);

    private:
        friend class DrawStore;
        struct Impl;
        explicit Import(std::unique_ptr<Impl> impl);
        std::unique_ptr<Impl> impl_;
    };
    /// Starts an import; none, with the reason in `error`, when the store cannot be written or
    /// another import holds it.
    std::unique_ptr<Import> beginImport(std::string& error);

private:
    DrawStore(sqlite3* db, std::string path);
    /// Throws StoreError for a step that ended in `rc` instead of SQLITE_DONE.
    [[noreturn]] void failRead(int rc) const;
    /// Throws StoreError for a row that breaks the schema's rules.
    [[noreturn]] void failRow(const StoredDraw& draw) const;
    sqlite3* db_;
    std::string path_;
};

} // namespace tessaly::drawstore
