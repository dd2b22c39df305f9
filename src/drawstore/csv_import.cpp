/*
 * Turns the text of a CSV file into draws and passes them to the store. ImportCsvFile checks the
 * size, reads the file whole and gives the text to ParseDrawCsv, which splits it into lines, each
 * line into fields, and checks the issue before the digits. A row that fails a check becomes a
 * CsvProblem and parsing goes on; the rest are collected and written by one put call, so a refusal
 * by the store leaves none of them stored.
 */
#include "drawstore/csv_import.h"

#include "base/text.h"
#include "drawstore/issues.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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

} // namespace

CsvDraws ParseDrawCsv(std::string_view content, const window::LotteryRow& lottery, const std::string& source)
{
    CsvDraws out;
    std::map<std::string, std::size_t> seen; // issue -> line
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    std::size_t lineNo = 0;
    bool firstRow = true;
    for (std::size_t at = 0; at <= content.size();) {
        const std::size_t end = std::min(content.find('\n', at), content.size());
        const std::string_view line = Trim(content.substr(at, end - at));
        // Steps past the newline. After a last line without one this is size + 1, which ends the
        // loop.
        at = end + 1;
        ++lineNo;
        // A file ending in a newline leaves an empty piece behind it, which is not a line of its
        // own.
        if (end == content.size() && line.empty())
            break;
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string> fields = Fields(line);
        // Blank lines and '#' lines were passed over above, so a header may follow them; after the
        // first real row nothing is taken for a header.
        if (firstRow) {
            firstRow = false;
            if (IsHeader(fields))
                continue;
        }
        auto bad = [&](std::string reason) { out.problems.push_back(CsvProblem{lineNo, std::move(reason)}); };
        if (fields.size() < 2) {
            bad("expected issue,digits");
            continue;
        }
        const std::optional<IssueSlot> issue = ParseIssue(fields[0], lottery);
        if (!issue) {
            bad("\"" + fields[0] + "\" is no issue of " + ToUtf8(lottery.displayName) +
                " (yyyymmdd-NNNN, 1 .. " + std::to_string(lottery.periodsPerDay) + ")");
            continue;
        }
        const std::string digits = Digits(std::vector<std::string>(fields.begin() + 1, fields.end()));
        if (digits.empty()) {
            bad("the digits of " + issue->id + " are not five digits 0 .. 9");
            continue;
        }
        // Reached only by rows whose digits are good, so a bad row does not claim its issue and a
        // later good row for it is accepted. Of two good rows the first wins.
        if (const auto [it, fresh] = seen.emplace(issue->id, lineNo); !fresh) {
            bad("issue " + issue->id + " again (first on line " + std::to_string(it->second) + ")");
            continue;
        }
        out.draws.push_back(
            StoredDraw{ToUtf8(lottery.feed), issue->id, FormatStoreTime(issue->drawTime), digits, source});
    }
    return out;
}

ImportReport ImportCsvFile(DrawStore& store, const std::string& path, const window::LotteryRow& lottery)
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
    std::ostringstream content;
    content << in.rdbuf();
    if (!in && !in.eof()) {
        report.error = path + ": cannot be read";
        return report;
    }
    // The absolute path is stored as the source, so it still names the file when read from another
    // working directory; if it cannot be formed, the path is stored as given.
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    CsvDraws parsed = ParseDrawCsv(content.str(), lottery, ec ? path : absolute);
    report.problems = std::move(parsed.problems);
    // With no good rows the store is not touched, and the report holds just the problems.
    if (!parsed.draws.empty() && !store.put(parsed.draws, report.error))
        return report;
    report.stored = parsed.draws.size();
    return report;
}

} // namespace tessaly::drawstore
