// The draw store on disk: its schema, its transactions, and the CSV import through the
// program's own command line.

#include "drawdata/issue_clock.h"
#include "drawstore/draw_store.h"
#include "drawstore/issues.h"
#include "drawstore_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

namespace tessaly::drawstore {
namespace {

using testing::BacktestProcess;
using testing::TempFolder;

// The time stays 00:01:00 whatever the issue, and the store takes such rows: it does not demand
// that the time match the period.
StoredDraw Draw(const std::string& issue, const std::string& digits)
{
    return StoredDraw{"/HN60.json", issue, "2026-12-20 00:01:00", digits, "https://127.0.0.1:1/"};
}

// Changes the schema number inside the file without going through DrawStore. An ASSERT that fails
// here leaves this helper alone, and the calling test carries on.
void SetUserVersion(const std::filesystem::path& file, int version)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("PRAGMA user_version = " + std::to_string(version)).c_str(), nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(DrawStoreFile, KeepsDrawsAcrossOpeningsAndWritesAllOrNothing)
{
    TempFolder dir;
    // Nothing here creates "sub", so Open has to make the folder.
    const auto file = dir.path / "sub" / "draws.sqlite";
    std::string error;
    {
        // The block ends the first store's life before the file is opened again, so what is read
        // later comes from the disk and not from the first object.
        auto store = DrawStore::Open(file, error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(store->schemaVersion(), kSchemaVersion);
        // The later issue goes in first; range must still return 0001 before 0002.
        ASSERT_TRUE(store->put({Draw("20261220-0002", "22222"), Draw("20261220-0001", "11111")}, error))
            << error;
        // One bad draw (four digits) in a batch: the batch is refused whole.
        EXPECT_FALSE(store->put({Draw("20261220-0003", "33333"), Draw("20261220-0004", "4444")}, error));
        EXPECT_NE(error.find("20261220-0004"), std::string::npos) << error;
    }
    auto store = DrawStore::Open(file, error);
    ASSERT_TRUE(store) << error;
    // The bounds need not be real issues: 9999 lies past this lottery's last period, 1440, and
    // simply takes in the rest of the day.
    const auto draws = store->range("/HN60.json", "20261220-0001", "20261220-9999");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0], Draw("20261220-0001", "11111"));
    EXPECT_EQ(draws[1].digits, "22222");
    // 0003 was a valid draw, but it shared its batch with the bad 0004 and so must be absent.
    EXPECT_FALSE(store->find("/HN60.json", "20261220-0003"));
    EXPECT_EQ(store->count("/HN300.json"), 0u);
    // A value that looks like SQL is only a value.
    ASSERT_TRUE(store->put({StoredDraw{"/HN60.json", "20261220-0005", "2026-12-20 00:05:00", "55555",
                                       "x'); DROP TABLE draws; --"}},
                           error));
    // Two draws from the first batch and this one make three, so the table is still there and the
    // text was not run as a statement.
    EXPECT_EQ(store->count("/HN60.json"), 3u);
    EXPECT_EQ(store->find("/HN60.json", "20261220-0005")->source, "x'); DROP TABLE draws; --");
}

TEST(DrawStoreFile, RefusesARowThatIsNoDrawOfItsLottery)
{
    TempFolder dir;
    std::string error;
    auto store = DrawStore::Open(dir.path / "draws.sqlite", error);
    ASSERT_TRUE(store) << error;
    // The last check stores this draw by itself, which shows that the refusals before it came from
    // the changed copy in the batch.
    const StoredDraw good = Draw("20261220-0001", "12345");
    // Copies the good draw and changes one field, so an entry of the table breaks one rule and
    // leaves the other fields valid.
    auto with = [&](auto change) {
        StoredDraw d = good;
        change(d);
        return d;
    };
    // The first entry has a valid 13-character issue followed by one more character, so a check of
    // the beginning alone would let it through. The last has a time of the right length with a
    // letter in it.
    const StoredDraw bad[] = {
        with([](StoredDraw& d) { d.issue = "20261220-0001x"; }),
        with([](StoredDraw& d) { d.issue = "20261220-1441"; }), // HN60 draws 1440 a day
        with([](StoredDraw& d) { d.issue = "20261232-0001"; }),
        with([](StoredDraw& d) { d.feed = "/XX60.json"; }),
        with([](StoredDraw& d) { d.digits = "1234a"; }),
        with([](StoredDraw& d) { d.digits = "123456"; }),
        with([](StoredDraw& d) { d.drawTime = "t"; }),
        with([](StoredDraw& d) { d.drawTime = "2026-12-20 00:0x:00"; }),
    };
    for (const StoredDraw& d : bad) {
        // Emptied before the call, so that a message left by the previous round cannot satisfy the
        // check that follows it.
        error.clear();
        EXPECT_FALSE(store->put({good, d}, error))
            << d.feed << " " << d.issue << " " << d.digits << " " << d.drawTime;
        EXPECT_FALSE(error.empty());
    }
    // The good draw came first in each of the eight batches; a count of 0 means that none of them
    // left it behind.
    EXPECT_EQ(store->count("/HN60.json"), 0u) << "a batch with a bad row is refused whole";
    EXPECT_TRUE(store->put({good}, error)) << error;
}

// A row's feed is the key every query names ("/HN60.json"): a lottery's number, bare feed or
// name, which the command line takes for a lottery, stores draws no run ever reads.
TEST(DrawStoreFile, AFeedIsOnlyTheCataloguesFeed)
{
    TempFolder dir;
    std::string error;
    auto store = DrawStore::Open(dir.path / "draws.sqlite", error);
    ASSERT_TRUE(store) << error;
    for (const char* feed : {"0", "HN60", "越南河内一分彩"}) {
        // The issue and digits are valid for HN60, so the feed is the one reason left for a
        // refusal.
        StoredDraw d = Draw("20261220-0001", "12345");
        d.feed = feed;
        error.clear();
        EXPECT_FALSE(store->put({d}, error)) << feed;
    }
}

TEST(DrawStoreFile, RefusesALaterSchemaAndAFileThatIsNoStore)
{
    TempFolder dir;
    std::string error;
    const auto later = dir.path / "later.sqlite";
    // The opened store is a temporary that ends with this statement, so the file is closed before
    // SetUserVersion writes to it.
    ASSERT_TRUE(DrawStore::Open(later, error));
    // The tables stay as Open made them; the raised number alone must cause the refusal.
    SetUserVersion(later, kSchemaVersion + 1);
    EXPECT_FALSE(DrawStore::Open(later, error));
    EXPECT_NE(error.find("later version"), std::string::npos) << error;

    const auto text = dir.path / "notes.sqlite";
    // The file must have content: SQLite takes an empty file for a new database, whereas this text
    // lacks the header that a database begins with.
    testing::WriteAll(text, std::string(4096, 'x'));
    EXPECT_FALSE(DrawStore::Open(text, error));
    EXPECT_FALSE(error.empty());
}

// Three days of the one-minute lottery 0, each draw's digits from its issue.
std::vector<StoredDraw> ThreeDays()
{
    std::vector<StoredDraw> draws;
    for (const IssueSlot& slot :
         IssuesBetween(Date{2026, 12, 18}, Date{2026, 12, 20}, window::LotteryCatalogue()[0]))
        draws.push_back(StoredDraw{"/HN60.json", slot.id, FormatStoreTime(slot.drawTime),
                                   slot.id.substr(9) + "7", "https://127.0.0.1:1/"});
    return draws;
}

void Sql(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// One page in the middle of the file overwritten, as a disk or a copy gone wrong leaves it.
void DamageAPage(const std::filesystem::path& file)
{
    Sql(file, "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string bytes = testing::ReadAll(file);
    const std::size_t pageSize =
        (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GT(pageSize, 0u);
    const std::size_t page = bytes.size() / pageSize / 2;
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(page * pageSize));
    out << std::string(pageSize, '\xA5');
}

// A store that cannot give every row asked for fails: never a store with fewer draws, which a
// run would take for gaps in the history and replay without them.
TEST(DrawStoreFile, ADamagedStoreFailsSayingSoInsteadOfReadingAsFewerDraws)
{
    TempFolder home;
    const auto file = home.path / "draws.sqlite";
    std::string error;
    {
        auto store = DrawStore::Open(file, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->put(ThreeDays(), error)) << error;
    }
    const auto copy = home.path / "rules.sqlite";
    std::filesystem::copy_file(file, copy);
    DamageAPage(file);
    // A row past the schema's rules can only be damage too.
    Sql(copy, "PRAGMA ignore_check_constraints = ON;"
              " UPDATE draws SET digits = '12\x01' || '45' WHERE issue = '20261219-0700'");

    for (const auto& damaged : {file, copy}) {
        auto store = DrawStore::Open(damaged, error);
        ASSERT_TRUE(store) << error;
        try {
            const auto draws = store->range("/HN60.json", "20261218-0001", "20261220-1440");
            ADD_FAILURE() << damaged << " read as " << draws.size() << " draws of 4320";
        } catch (const StoreError& e) {
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
    }

    BacktestProcess run(home.path,
                        {"--lottery", "HN60", "--from", "2026-12-18", "--to", "2026-12-20", "--store",
                         file.string(), "--set", "Tbts=1,2,4", "--seeds", "1"},
                        {"QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.wait(), 1) << run.err();
    EXPECT_NE(run.err().find(file.string() + ": the draw store is damaged"), std::string::npos) << run.err();
    EXPECT_EQ(run.err().find("not in the store"), std::string::npos) << run.err();
}

// An import set against a damaged store fails as a run does: naming the store and saying it is
// damaged, not with SQLite's bare words.
TEST(DrawStoreFile, AnImportIntoADamagedStoreSaysTheStoreIsDamaged)
{
    TempFolder home;
    const auto file = home.path / "draws.sqlite";
    std::string error;
    {
        auto store = DrawStore::Open(file, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->put(ThreeDays(), error)) << error;
    }
    DamageAPage(file);
    std::string rows;
    for (const StoredDraw& draw : ThreeDays())
        rows += draw.issue + "," + draw.digits + "\n";
    const auto csv = home.path / "draws.csv";
    testing::WriteAll(csv, rows);

    BacktestProcess import(home.path,
                           {"import", "--lottery", "HN60", "--store", file.string(), csv.string()});
    EXPECT_EQ(import.wait(), 1) << import.err();
    EXPECT_NE(import.err().find(file.string() + ": the draw store is damaged"), std::string::npos)
        << import.err();
}

// A fill stores each draw as it comes; an import of years of draws reads its file for minutes.
// The fill's write beside an import still staging its file is stored, not refused as locked.
TEST(DrawStoreFile, AFillWritesBesideAnImportStillReadingItsFile)
{
    TempFolder home;
    const auto file = home.path / "draws.sqlite";
    std::string error;
    auto importer = DrawStore::Open(file, error);
    ASSERT_TRUE(importer) << error;
    auto filler = DrawStore::Open(file, error);
    ASSERT_TRUE(filler) << error;

    auto import = importer->beginImport(error);
    ASSERT_TRUE(import) << error;
    std::size_t firstLine = 0;
    ASSERT_EQ(import->stage(Draw("20261220-0001", "11111"), 1, firstLine, error),
              DrawStore::Import::Staged::Fresh)
        << error;

    EXPECT_TRUE(filler->put({Draw("20261220-0002", "22222")}, error)) << error;
    ASSERT_TRUE(import->commit(error)) << error;
    EXPECT_EQ(filler->count("/HN60.json"), 2u);
}

// Two imports into one store at once: the second is refused at once, saying another import
// holds the store, and once the first has ended an import may start again.
TEST(DrawStoreFile, ASecondImportSaysAnotherHoldsTheStore)
{
    TempFolder home;
    const auto file = home.path / "draws.sqlite";
    std::string error;
    auto first = DrawStore::Open(file, error);
    ASSERT_TRUE(first) << error;
    auto second = DrawStore::Open(file, error);
    ASSERT_TRUE(second) << error;

    auto running = first->beginImport(error);
    ASSERT_TRUE(running) << error;
    EXPECT_FALSE(second->beginImport(error));
    EXPECT_NE(error.find(file.string() + ": another import holds the draw store"), std::string::npos)
        << error;

    running.reset();
    auto again = second->beginImport(error);
    ASSERT_TRUE(again) << error;
    std::size_t firstLine = 0;
    ASSERT_EQ(again->stage(Draw("20261220-0001", "11111"), 1, firstLine, error),
              DrawStore::Import::Staged::Fresh)
        << error;
    ASSERT_TRUE(again->commit(error)) << error;
    EXPECT_EQ(first->count("/HN60.json"), 1u);
}

TEST(DrawStoreFile, TheDefaultFileFollowsTheCacheFolders)
{
    // Builds a lookup over a copied map that answers nullopt for a name not listed, so a case
    // spells out the variables it depends on instead of using those of the machine running the
    // test.
    auto env = [](std::map<std::string, std::string> vars) {
        return [vars](const char* name) -> std::optional<std::string> {
            const auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    };
    // With false as the first argument, XDG_CACHE_HOME wins over HOME when both are set.
    EXPECT_EQ(DefaultStorePath(false, env({{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}})),
              "/c/zephrin/draws.sqlite");
    EXPECT_EQ(DefaultStorePath(false, env({{"HOME", "/h"}})), "/h/.cache/zephrin/draws.sqlite");
    // A relative XDG folder is to be ignored.
    EXPECT_EQ(DefaultStorePath(false, env({{"XDG_CACHE_HOME", "rel"}, {"HOME", "/h"}})),
              "/h/.cache/zephrin/draws.sqlite");
    // With true the path is built under LOCALAPPDATA, and the folder is "Zephrin" with a capital,
    // unlike the lower-case one above.
    EXPECT_EQ(DefaultStorePath(true, env({{"LOCALAPPDATA", "C:/Users/u/AppData/Local"}})),
              std::filesystem::path("C:/Users/u/AppData/Local") / "Zephrin" / "draws.sqlite");
    // With no folder to build on, the answer is an empty path, which a caller has to check before
    // opening it.
    EXPECT_TRUE(DefaultStorePath(false, env({})).empty());
}

TEST(CsvImportCommand, ReportsBadLinesByNumberAndStoresTheGoodOnesInTheUsersCache)
{
    TempFolder home;
    const auto csv = home.path / "draws.csv";
    testing::WriteAll(csv, "issue,digits\n"
                           "20261220-0001,30915\n"
                           "20261220-0002,3091\n"
                           "20261220-1441,30915\n"
                           "20261220-0003,\"1,2,3,4,5\"\n");
    BacktestProcess import(home.path, {"import", "--lottery", "HN60", csv.string()});
    // Exit code 2 tells of skipped rows although the good ones were stored; the imports further
    // down, with no bad row, end with 0.
    EXPECT_EQ(import.wait(), 2) << import.err();
    const std::string err = import.err();
    EXPECT_NE(err.find(csv.string() + ":3: "), std::string::npos) << err;
    EXPECT_NE(err.find(csv.string() + ":4: "), std::string::npos) << err;
    EXPECT_EQ(err.find(":2: "), std::string::npos) << err;
    EXPECT_EQ(err.find(":5: "), std::string::npos) << err;
    EXPECT_NE(import.out().find("imported 2 draws, skipped 2 bad rows"), std::string::npos) << import.out();

    std::string error;
    // The command was given no --store, so this also checks where it puts the file by default:
    // under the cache folder of the home that the test handed to the process.
    auto store = DrawStore::Open(home.path / "cache" / "zephrin" / "draws.sqlite", error);
    ASSERT_TRUE(store) << error;
    const auto draws = store->range("/HN60.json", "20261220-0000", "20261220-9999");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].digits, "30915");
    EXPECT_EQ(draws[1].digits, "12345");
    // An imported draw keeps the path of its CSV file as its source.
    EXPECT_EQ(draws[1].source, csv.string());
}

// A CSV row never silently gives a fetched draw other digits: the import is refused, naming
// each such row, unless the user asks for the file's digits; a row with the stored digits
// leaves the fetched row as it was.
TEST(CsvImportCommand, OtherDigitsThanAStoredDrawRefuseTheImportUnlessReplaced)
{
    TempFolder home;
    const auto file = home.path / "cache" / "zephrin" / "draws.sqlite";
    std::string error;
    {
        auto store = DrawStore::Open(file, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->put(
            {Draw("20261220-0001", "11111"), Draw("20261220-0002", "22222"), Draw("20261220-0003", "33333")},
            error))
            << error;
    }
    const auto csv = home.path / "draws.csv";
    testing::WriteAll(csv, "issue,digits\n"
                           "20261220-0001,11111\n"   // 2 the same digits
                           "20261220-0002,99999\n"   // 3 other digits
                           "20261220-0003,88888\n"   // 4 other digits
                           "20261220-0004,44444\n"   // 5 new
                           "20261220-0004,45454\n"); // 6 the same issue again
    auto digitsOf = [&](const std::string& issue) {
        auto store = DrawStore::Open(file, error);
        const auto draw = store ? store->find("/HN60.json", issue) : std::nullopt;
        return draw ? draw->digits + " " + draw->source : std::string("none");
    };

    BacktestProcess refused(home.path, {"import", "--lottery", "HN60", csv.string()});
    EXPECT_EQ(refused.wait(), 1) << refused.err();
    const std::string err = refused.err();
    EXPECT_NE(err.find(csv.string() + ":3: issue 20261220-0002 is stored with the digits 22222 (from "
                                      "https://127.0.0.1:1/), the file gives 99999\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(csv.string() + ":4: issue 20261220-0003 is stored with the digits 33333"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(csv.string() + ":6: issue 20261220-0004 again (first on line 5)"), std::string::npos)
        << err;
    EXPECT_NE(err.find("2 rows give other digits"), std::string::npos) << err;
    EXPECT_EQ(err.find(":2:"), std::string::npos) << err;
    EXPECT_EQ(digitsOf("20261220-0002"), "22222 https://127.0.0.1:1/");
    EXPECT_EQ(digitsOf("20261220-0004"), "none") << "a refused import stores nothing";

    BacktestProcess replaced(home.path, {"import", "--lottery", "HN60", "--replace", csv.string()});
    EXPECT_EQ(replaced.wait(), 2) << replaced.err(); // line 6 is still a bad row
    EXPECT_NE(
        replaced.out().find("imported 4 draws, skipped 1 bad rows, replaced the digits of 2 stored draws"),
        std::string::npos)
        << replaced.out();
    EXPECT_EQ(digitsOf("20261220-0001"), "11111 https://127.0.0.1:1/");
    EXPECT_EQ(digitsOf("20261220-0002"), "99999 " + csv.string());
    EXPECT_EQ(digitsOf("20261220-0003"), "88888 " + csv.string());
    EXPECT_EQ(digitsOf("20261220-0004"), "44444 " + csv.string());
}

// Years of draws import a line at a time: the importer's memory does not grow with the file,
// and a refusal found at its very end still leaves the store as it was.
TEST(CsvImportCommand, ALongFileImportsInBoundedMemoryAndWhole)
{
    TempFolder home;
    const auto file = home.path / "cache" / "zephrin" / "draws.sqlite";
    const auto csv = home.path / "years.csv";
    constexpr int kDays = 200; // 288,000 rows, some 6 MB
    std::string last;
    {
        std::ofstream out(csv, std::ios::binary);
        out << "issue,digits\n";
        for (int day = 0; day < kDays; ++day) {
            const std::string date =
                ToUtf8(drawdata::IssueId(AddDays(Date{2025, 1, 1}, day), 1)).substr(0, 9);
            for (int period = 1; period <= 1440; ++period) {
                char row[32];
                std::snprintf(row, sizeof row, "%s%04d,%05d\n", date.c_str(), period,
                              (day * 1440 + period) % 100000);
                out << row;
                last = std::string(row, 13);
            }
        }
    }
    std::string error;
    {
        auto store = DrawStore::Open(file, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->put({Draw(last, "99999")}, error)) << error; // the file's last row differs
    }

    // Holding the file's rows would take many times the file's 6 MB.
    constexpr long kBoundKiB = 64 * 1024;
    BacktestProcess refused(home.path, {"import", "--lottery", "HN60", csv.string()});
    EXPECT_EQ(refused.wait(), 1) << refused.err();
    EXPECT_EQ(DrawStore::Open(file, error)->count("/HN60.json"), 1u);
    EXPECT_LT(refused.peakKiB(), kBoundKiB) << "peak resident set of the import, KiB";

    BacktestProcess import(home.path, {"import", "--lottery", "HN60", "--replace", csv.string()});
    ASSERT_EQ(import.wait(), 0) << import.err();
    EXPECT_EQ(DrawStore::Open(file, error)->count("/HN60.json"), std::size_t{kDays} * 1440);
    EXPECT_LT(import.peakKiB(), kBoundKiB) << "peak resident set of the import, KiB";
}

} // namespace
} // namespace tessaly::drawstore

namespace tessaly::drawstore {
namespace {

// Deterministic digits of an issue, standing in for a draw service's.
std::string TestDigits(int day, int period)
{
    // The product is formed in int before the cast and stays far below its limit: day 20 and
    // period 288 give 158380 + 30161952 = 30320332.
    std::uint32_t h = static_cast<std::uint32_t>(day * 7919 + period * 104729);
    std::string digits;
    for (int i = 0; i < 5; ++i) {
        // Unsigned arithmetic wraps by definition, so the digits are the same on each platform.
        // They are taken from bit 16 upwards because the low bits of such a generator repeat in
        // short cycles.
        h = h * 1103515245u + 12345u;
        digits.push_back(static_cast<char>('0' + (h >> 16) % 10));
    }
    return digits;
}

TEST(BacktestRunCommand, ReplaysTheStoredDrawsInOrderAndWritesItsFiles)
{
    TempFolder home;
    const auto csv = home.path / "draws.csv";
    std::string rows = "issue,digits\n";
    // The run below covers the 20th; the 19th is imported too, so that the replay has draws from
    // before its range.
    for (int day : {19, 20}) {
        for (int period = 1; period <= 288; ++period) {
            // An issue has 8 + 1 + 4 = 13 characters, 14 with the terminator, so 16 are enough.
            char issue[16];
            std::snprintf(issue, sizeof issue, "202612%02d-%04d", day, period);
            rows += std::string(issue) + "," + TestDigits(day, period) + "\n";
        }
    }
    testing::WriteAll(csv, rows);
    BacktestProcess import(home.path, {"import", "--lottery", "HN300", csv.string()});
    ASSERT_EQ(import.wait(), 0) << import.err();

    std::string settings;
    for (int line = 1; line <= 19; ++line)
        settings += (line == 14   ? "1,2,4,8,16,32,64,128,256,512"
                     : line == 15 ? "5"
                                  : "") +
                    std::string("\r\n");
    testing::WriteAll(home.path / "shezhi2.ini", settings);
    const auto out = [&](const char* name) { return (home.path / name).string(); };
    // The offscreen Qt platform lets the program run on a machine without a display.
    BacktestProcess run(home.path,
                        {"--lottery", "HN300", "--from", "2026-12-20", "--to", "2026-12-20", "--settings",
                         out("shezhi2.ini"), "--after-stop", "restart:3", "--seeds", "20", "--csv",
                         out("seeds.csv"), "--json", out("run.json"), "--records", out("records.txt")},
                        {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(run.wait(), 0) << run.err();
    EXPECT_NE(run.out().find("288 draws, 20 seeds"), std::string::npos) << run.out();

    // Every settled draw of the record lines shows the digits the file gave for its period.
    std::ifstream records(out("records.txt"));
    std::size_t settled = 0;
    for (std::string line; std::getline(records, line);) {
        // A settled line starts with a four-digit period and a blank, then eight characters and a
        // blank, then the five digits at 14 to 18. That makes at least 19 characters; lines of
        // another shape are passed over.
        if (line.size() < 19 || line[4] != ' ' || line[13] != ' ')
            continue;
        const int period = std::stoi(line.substr(0, 4));
        // TestDigits is worked out again from the period in the line, so a draw replayed under the
        // wrong period shows up here.
        ASSERT_EQ(line.substr(14, 5), TestDigits(20, period)) << line;
        ++settled;
    }
    // Without this floor, a change in the record layout would make the loop skip its lines and the
    // test pass with nothing compared.
    EXPECT_GT(settled, 100u);

    std::ifstream seeds(out("seeds.csv"));
    std::size_t lines = 0;
    for (std::string line; std::getline(seeds, line);)
        ++lines;
    // One header line and one line for each of the 20 seeds.
    EXPECT_EQ(lines, 21u);
    const std::string json = testing::ReadAll(out("run.json"));
    EXPECT_NE(json.find("\"draws\":288"), std::string::npos);
    // Of the 576 stored draws, 288 are replayed; the history count equals the 288 of the day
    // before.
    EXPECT_NE(json.find("\"historyDraws\":288"), std::string::npos);

    // A run starts from the window as the start-up leaves it, 报警止步 ticked: without it, the
    // same draws and seeds judge by fewer stop rules.
    BacktestProcess without(home.path,
                            {"--lottery", "HN300", "--from", "2026-12-20", "--to", "2026-12-20", "--settings",
                             out("shezhi2.ini"), "--after-stop", "restart:3", "--seeds", "20", "--set",
                             "Check3=0", "--json", out("without.json")},
                            {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(without.wait(), 0) << without.err();
    // Counts how often either alarm counter is written as zero. The search expects JSON without
    // blanks after the colon. With 20 seeds and two counters, 40 finds mean that no seed stopped
    // by either rule.
    const auto idleSeeds = [](const std::string& text) {
        std::size_t n = 0;
        for (const char* zero : {"\"threeRepeats\":0", "\"twoTwoPattern\":0"})
            for (std::size_t at = text.find(zero); at != std::string::npos; at = text.find(zero, at + 1))
                ++n;
        return n;
    };
    EXPECT_EQ(idleSeeds(testing::ReadAll(out("without.json"))), 2u * 20u) << "no seed stops by an alarm rule";
    // Fewer than 40 zeros means that at least one counter of some seed is above zero.
    EXPECT_LT(idleSeeds(json), 2u * 20u) << "with 报警止步 some seed stops by an alarm rule";
}

// The stop-loss and the draws counted as the window would hold them after loading the same file:
// the stake box's change puts the lower limit just above the sequence's whole cost (1023 stakes
// of 5 digits at 0.002 yuan: floor 10.23 + 1), unless a lower limit is given; Tjiange is 30.
TEST(BacktestRunCommand, DefaultLimitsAreTheWindowsAfterLoadingTheFile)
{
    TempFolder home;
    std::string rows = "issue,digits\n";
    for (int period = 1; period <= 288; ++period) {
        char issue[16];
        std::snprintf(issue, sizeof issue, "20261220-%04d", period);
        rows += std::string(issue) + "," + TestDigits(20, period) + "\n";
    }
    testing::WriteAll(home.path / "draws.csv", rows);
    BacktestProcess import(home.path, {"import", "--lottery", "HN300", (home.path / "draws.csv").string()});
    ASSERT_EQ(import.wait(), 0) << import.err();
    std::string settings;
    for (int line = 1; line <= 19; ++line)
        settings += (line == 14   ? "1,2,4,8,16,32,64,128,256,512"
                     : line == 15 ? "5"
                                  : "") +
                    std::string("\r\n");
    testing::WriteAll(home.path / "shezhi2.ini", settings);

    struct Case
    {
        std::vector<std::string> set;
        std::string lowerLimit;
        int statWindow;
    };
    // The sequence sums to 1023. With unit=1 a digit costs 2 yuan, so 1023 x 5 x 2 = 10230, plus 1
    // gives 10231. Text5=2 doubles 10.23 to 20.46, whose whole part plus 1 is 21. A given Textxia
    // of 20 stays, even beside a unit that would otherwise lead to 10231, and a Tjiange of 0 is
    // kept and not replaced by 30.
    const Case cases[] = {
        {{}, "11", 30},
        {{"unit=1"}, "10231", 30},
        {{"Text5=2"}, "21", 30},
        {{"Textxia=20"}, "20", 30},
        {{"Textxia=20", "unit=1", "Tjiange=0"}, "20", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{
            "--lottery", "HN300",      "--from",     "2026-12-20",
            "--to",      "2026-12-20", "--settings", (home.path / "shezhi2.ini").string(),
            "--seeds",   "2",          "--json",     (home.path / "run.json").string()};
        // Each setting gets its own --set flag, in the order listed.
        for (const std::string& s : c.set)
            args.insert(args.end(), {"--set", s});
        BacktestProcess run(home.path, args, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_EQ(run.wait(), 0) << run.err();
        // Exceptions are switched off, so text that is not JSON gives a discarded value; contains
        // then answers false and the next check reports it.
        const auto json = nlohmann::json::parse(testing::ReadAll(home.path / "run.json"), nullptr, false);
        ASSERT_TRUE(json.contains("rules")) << c.lowerLimit;
        EXPECT_EQ(json["rules"]["Textxia"].get<std::string>(), c.lowerLimit) << json["rules"].dump();
        EXPECT_EQ(json["rules"]["Tjiange"].get<int>(), c.statWindow) << json["rules"].dump();
    }
}

// The program's pick reseeds from its own clock at the ticks of the period, whatever time of
// day the service's document names for the draw: a fill stores the service's time (a service
// whose opendate is a few seconds after the period's end stores that), an import stores the
// period's end. The same digits must replay to the same seeds either way, as the 回测 window
// replays them (it times every draw by its issue).
TEST(BacktestRunCommand, TheStoredTimeOfDayDoesNotMoveThePick)
{
    TempFolder home;
    const window::LotteryRow& lottery = window::LotteryCatalogue().at(*FindLottery("HN300"));
    std::string json[2];
    // Runs the same draws twice, from two stores that differ in the stored time alone: the second
    // holds each draw five seconds after its period's end.
    for (int lagSeconds : {0, 5}) {
        const auto file = home.path / ("lag" + std::to_string(lagSeconds) + ".sqlite");
        std::string error;
        {
            // This store goes out of scope before the command opens the same file.
            auto store = DrawStore::Open(file, error);
            ASSERT_TRUE(store) << error;
            std::vector<StoredDraw> draws;
            for (const IssueSlot& slot : IssuesBetween(Date{2026, 12, 19}, Date{2026, 12, 20}, lottery)) {
                // An id has the day at characters 6 and 7 and the period from character 9: "-0288"
                // gives 288. stoi reads base ten, so the leading zeros do no harm.
                const int day = std::stoi(slot.id.substr(6, 2));
                const int period = std::stoi(slot.id.substr(9, 4));
                draws.push_back(StoredDraw{"/HN300.json", slot.id,
                                           FormatStoreTime(AddSeconds(slot.drawTime, lagSeconds)),
                                           TestDigits(day, period), "https://127.0.0.1:1/"});
            }
            ASSERT_TRUE(store->put(draws, error)) << error;
        }
        const auto out = home.path / ("lag" + std::to_string(lagSeconds) + ".json");
        BacktestProcess run(home.path,
                            {"--store", file.string(), "--lottery", "HN300", "--from", "2026-12-20", "--to",
                             "2026-12-20", "--set", "Tbts=1,2,4,8,16", "--after-stop", "restart:3", "--seeds",
                             "20", "--json", out.string()});
        ASSERT_EQ(run.wait(), 0) << run.err();
        json[lagSeconds == 0 ? 0 : 1] = testing::ReadAll(out);
    }
    const auto exact = nlohmann::json::parse(json[0], nullptr, false);
    const auto lagging = nlohmann::json::parse(json[1], nullptr, false);
    // Checked before the lookups below, because indexing by name is valid on an object but not on
    // the discarded value of a failed parse.
    ASSERT_TRUE(exact.is_object() && lagging.is_object());
    ASSERT_EQ(exact["seeds"].size(), 20u);
    // Seeds are compared by position, and the message counts them from 1. The four figures cover
    // the result, the wins and losses and the issue of the deepest drawdown, so a pick that moved
    // would be likely to show in one of them.
    for (std::size_t i = 0; i < 20; ++i) {
        for (const char* figure : {"finalProfit", "hits", "misses", "maxDrawdownIssue"})
            EXPECT_EQ(exact["seeds"][i][figure], lagging["seeds"][i][figure])
                << figure << " of seed " << i + 1;
    }
}

// What the replay cannot judge is refused with a message; what went wrong in it is shown: failed
// settlements in the table, CSV and JSON, and the issues the store lacks by name.
TEST(BacktestRunCommand, RefusesValuesTheWindowCannotHoldAndShowsFailuresAndGaps)
{
    TempFolder home;
    std::string rows = "issue,digits\n";
    for (int period = 1; period <= 288; ++period) {
        // Two neighbouring periods are left out, so the report has to name both and not just the
        // start of the gap.
        if (period == 100 || period == 101)
            continue; // a gap
        char issue[16];
        std::snprintf(issue, sizeof issue, "20261220-%04d", period);
        rows += std::string(issue) + "," + TestDigits(20, period) + "\n";
    }
    testing::WriteAll(home.path / "draws.csv", rows);
    BacktestProcess import(home.path, {"import", "--lottery", "HN300", (home.path / "draws.csv").string()});
    ASSERT_EQ(import.wait(), 0) << import.err();
    const std::vector<std::string> range{"--lottery", "HN300",      "--from",  "2026-12-20",
                                         "--to",      "2026-12-20", "--seeds", "3"};

    struct Refused
    {
        std::vector<std::string> set;
        std::string says;
    };
    // The first three cases give a valid sequence, so that they fail by the value under test and
    // not by an empty sequence; the last gives none. Text6 is tried at 0 and at 11, one more than
    // the ten digits there are.
    const Refused refused[] = {
        {{"Tbts=1,2,4", "unit=7"}, "unit 7"},
        {{"Tbts=1,2,4", "Text6=0"}, "digit count"},
        {{"Tbts=1,2,4", "Text6=11"}, "digit count"},
        {{}, "stake sequence is empty"},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> args = range;
        for (const std::string& s : r.set)
            args.insert(args.end(), {"--set", s});
        BacktestProcess run(home.path, args, {"QT_QPA_PLATFORM=offscreen"});
        // A refused run ends with 1, unlike the 2 of an import that skipped rows.
        EXPECT_EQ(run.wait(), 1) << r.says;
        EXPECT_NE(run.err().find(r.says), std::string::npos) << run.err();
    }

    // "1,,4": the second stage holds no number, so a seed that reaches it fails a settlement.
    std::vector<std::string> args = range;
    args.insert(args.end(), {"--set", "Tbts=1,,4", "--set", "unit=1", "--csv", (home.path / "s.csv").string(),
                             "--json", (home.path / "r.json").string()});
    BacktestProcess run(home.path, args, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(run.wait(), 0) << run.err();
    // A gap does not stop the replay: the run ends with 0 and names the lacking issues on the
    // error stream, in order and parted by a blank.
    EXPECT_NE(run.err().find("20261220-0100 20261220-0101"), std::string::npos) << run.err();
    const auto json = nlohmann::json::parse(testing::ReadAll(home.path / "r.json"), nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["missingIssues"], nlohmann::json::array({"20261220-0100", "20261220-0101"}));
    const int failures = json["summary"]["settlementFailures"].get<int>();
    int perSeed = 0;
    for (const auto& seed : json["seeds"])
        perSeed += seed["settlementFailures"].get<int>();
    // Without this, the comparison after it would also hold for 0 and 0, with no failure having
    // occurred.
    EXPECT_GT(failures, 0);
    // The summary must be the sum over the seeds; the printed table is then held to the same
    // total.
    EXPECT_EQ(perSeed, failures);
    EXPECT_NE(run.out().find("settlement failures " + std::to_string(failures)), std::string::npos)
        << run.out();
    std::ifstream csv(home.path / "s.csv");
    std::string header, line;
    std::getline(csv, header);
    // For the CSV the column's name in the header is checked, not the figures below it.
    EXPECT_NE(header.find("settlement_failures"), std::string::npos) << header;
}

} // namespace
} // namespace tessaly::drawstore
