#pragma once
// The draw store: the draws of past issues per lottery, in one SQLite file of the user's cache,
// for replaying the rules over them. Every write is one transaction, so a store is never left
// half-written, and every statement is prepared with its values bound, never built from them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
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

    std::optional<StoredDraw> find(std::string_view feed, std::string_view issue) const;
    /// The feed's draws from issue `from` to issue `to` (both included), oldest first. A stop
    /// request ends the read within a few thousand rows: the draws read until then are only a
    /// part, for a caller that has stopped caring.
    std::vector<StoredDraw> range(std::string_view feed, std::string_view from, std::string_view to,
                                  std::stop_token stop = {}) const;
    /// The issues of those draws.
    std::set<std::string> issues(std::string_view feed, std::string_view from, std::string_view to) const;
    std::size_t count(std::string_view feed) const;

private:
    explicit DrawStore(sqlite3* db);
    sqlite3* db_;
};

} // namespace tessaly::drawstore
