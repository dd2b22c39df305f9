#include "drawstore/csv_import.h"

#include "base/text.h"
#include "drawstore/issues.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tessaly::drawstore {

namespace {

// A draw file of ten years of a one-minute lottery is about 100 MB; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 512ull << 20;

std::string_view Trim(std::string_view s)
{
    // The carriage return is cut only at the back, where a file with Windows line ends leaves one
    // after the split at the newline.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Trims first, so that quotes with blanks around them are still found at the two ends, and then
// removes one pair.
std::string Unquote(std::string_view s)
{
    s = Trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// Splits at commas outside double quotes.
std::vector<std::string> Fields(std::string_view line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        // The quote itself is kept in the field: it only switches the meaning of commas here, and
        // Unquote removes the outer pair afterwards.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    for (std::string& f : fields)
        f = Unquote(f);
    return fields;
}

bool IsDigit(std::string_view item)
{
    return item.size() == 1 && item[0] >= '0' && item[0] <= '9';
}

// The five digits of "30915", "3 0 9 1 5", "3,0,9,1,5" (one quoted field) or five fields of one
// digit each; empty when they are not five digits.
std::string Digits(std::vector<std::string> items)
{
    if (items.size() == 1) {
        const std::string one = items[0];
        if (one.size() == 5 && one.find_first_not_of("0123456789") == std::string::npos)
            return one;
        // One field that is not five digits in a row is cut again at commas and spaces. The comma
        // added at the end flushes the last item: "3 0 9 1 5" becomes 3, 0, 9, 1, 5. Two
        // separators side by side give an empty item, which IsDigit refuses.
        items.clear();
        std::string item;
        for (char c : one + ",") {
            if (c == ',' || c == ' ') {
                items.push_back(item);
                item.clear();
            } else {
                item.push_back(c);
            }
        }
    }
    std::string digits;
    for (const std::string& item : items) {
        if (!IsDigit(item))
            return {};
        digits += item;
    }
    return digits.size() == 5 ? digits : std::string();
}

// An issue starts with a digit, so a first field starting with anything else names a column. An
// empty first field is no header and is reported as a bad row.
bool IsHeader(const std::vector<std::string>& fields)
{
    return !fields.empty() && !fields[0].empty() && (fields[0][0] < '0' || fields[0][0] > '9');
}

// A line of a draw file is some 30 characters; one far longer is no row, and is not kept.
constexpr std::size_t kMaxLineBytes = 1024;
// The file is read in pieces of this size.
constexpr std::size_t kReadBytes = 1 << 20;

template <typename T> void Name(std::vector<T>& named, T item)
{
    if (named.size() < kMostNamedRows)
        named.push_back(std::move(item));
}

} // namespace

DrawCsvReader::DrawCsvReader(const window::LotteryRow& lottery, std::string source)
    : lottery_(lottery), source_(std::move(source))
{}

DrawCsvReader::Row DrawCsvReader::next(std::string_view raw)
{
    ++lineNo_;
    if (lineNo_ == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#')
        return {};
    const std::vector<std::string> fields = Fields(line);
    if (firstRow_) {
        firstRow_ = false;
        if (IsHeader(fields))
            return {};
    }
    auto bad = [&](std::string reason) { return CsvProblem{lineNo_, std::move(reason)}; };
    if (fields.size() < 2)
        return bad("expected issue,digits");
    const std::optional<IssueSlot> issue = ParseIssue(fields[0], lottery_);
    if (!issue) {
        return bad("\"" + fields[0] + "\" is no issue of " + ToUtf8(lottery_.displayName) +
                   " (yyyymmdd-NNNN, 1 .. " + std::to_string(lottery_.periodsPerDay) + ")");
    }
    const std::string digits = Digits(std::vector<std::string>(fields.begin() + 1, fields.end()));
    if (digits.empty())
        return bad("the digits of " + issue->id + " are not five digits 0 .. 9");
    return StoredDraw{ToUtf8(lottery_.feed), issue->id, FormatStoreTime(issue->drawTime), digits, source_};
}

CsvProblem DrawCsvReader::nextTooLong()
{
    ++lineNo_;
    firstRow_ = false;
    return CsvProblem{lineNo_,
                      "longer than " + std::to_string(kMaxLineBytes) + " characters: no row of issue,digits"};
}

CsvDraws ParseDrawCsv(std::string_view content, const window::LotteryRow& lottery, const std::string& source)
{
    CsvDraws out;
    DrawCsvReader reader(lottery, source);
    for (std::size_t at = 0; at <= content.size();) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        if (end == content.size() && at == end)
            break;
        DrawCsvReader::Row row = reader.next(content.substr(at, end - at));
        at = end + 1;
        if (auto* draw = std::get_if<StoredDraw>(&row))
            out.draws.push_back(std::move(*draw));
        else if (auto* problem = std::get_if<CsvProblem>(&row))
            out.problems.push_back(std::move(*problem));
    }
    return out;
}

ImportReport ImportCsvFile(DrawStore& store, const std::string& path, const window::LotteryRow& lottery,
                           const ImportOptions& options)
{
    ImportReport report;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        report.error = path + ": " + ec.message();
        return report;
    }
    if (size > kMaxFileBytes) {
        report.error = path + ": too large for a draw file";
        return report;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.error = path + ": cannot be read";
        return report;
    }
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    DrawCsvReader reader(lottery, ec ? path : absolute);
    const std::unique_ptr<DrawStore::Import> import = store.beginImport(report.error);
    if (!import)
        return report;

    // A row is staged or reported. Staging fails only when the store does, and then nothing
    // of the file is kept.
    std::size_t staged = 0;
    auto take = [&](DrawCsvReader::Row row) {
        if (auto* problem = std::get_if<CsvProblem>(&row)) {
            ++report.badRows;
            Name(report.problems, std::move(*problem));
            return true;
        }
        const auto* draw = std::get_if<StoredDraw>(&row);
        if (!draw)
            return true;
        std::size_t firstLine = 0;
        switch (import->stage(*draw, reader.line(), firstLine, report.error)) {
        case DrawStore::Import::Staged::Fresh:
            ++staged;
            return true;
        case DrawStore::Import::Staged::Again:
            ++report.badRows;
            Name(report.problems,
                 CsvProblem{reader.line(), "issue " + draw->issue + " again (first on line " +
                                               std::to_string(firstLine) + ")"});
            return true;
        case DrawStore::Import::Staged::Failed:
            break;
        }
        return false;
    };

    // The file a piece at a time; a line is kept only up to the longest a row can be.
    std::string buffer(kReadBytes, '\0');
    std::string pending;
    bool overlong = false;
    bool ok = true;
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(in.gcount()));
        for (std::size_t at = 0; ok && at < piece.size();) {
            const std::size_t end = std::min(piece.find('\n', at), piece.size());
            if (!overlong) {
                pending.append(piece.substr(at, std::min(end - at, kMaxLineBytes + 1 - pending.size())));
                overlong = pending.size() > kMaxLineBytes;
            }
            if (end < piece.size()) {
                ok = take(overlong ? DrawCsvReader::Row(reader.nextTooLong()) : reader.next(pending));
                pending.clear();
                overlong = false;
            }
            at = end + 1;
        }
    }
    if (ok && in.bad()) {
        report.error = path + ": cannot be read";
        return report;
    }
    if (ok && (overlong || !pending.empty()))
        ok = take(overlong ? DrawCsvReader::Row(reader.nextTooLong()) : reader.next(pending));
    if (!ok)
        return report;

    // Every row is staged: now the file is set against the store.
    const std::optional<std::size_t> conflicts =
        import->conflicts(report.conflicts, kMostNamedRows, report.error);
    const std::optional<std::size_t> unchanged = conflicts ? import->unchanged(report.error) : std::nullopt;
    if (!conflicts || !unchanged)
        return report;
    report.conflictCount = *conflicts;
    if (*conflicts > 0 && !options.replace) {
        report.error = std::to_string(*conflicts) + (*conflicts == 1 ? " row gives" : " rows give") +
                       " other digits than the store holds for the issue; nothing was imported (--replace "
                       "stores the file's digits instead)";
        return report;
    }
    if (!import->commit(report.error))
        return report;
    report.replaced = *conflicts;
    report.unchanged = *unchanged;
    report.added = staged - report.replaced - report.unchanged;
    return report;
}

} // namespace tessaly::drawstore
