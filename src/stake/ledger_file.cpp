#include "stake/ledger_file.h"

#include "base/convert.h"
#include "platform/services.h"
#include "window/app.h"

#include <algorithm>

namespace tessaly::stake {

namespace {

/// A day's file of a one-minute lottery holds 1440 rows of about 120 bytes; anything near this
/// cap is not a ledger file of ours, and is left alone.
constexpr std::size_t kMaxLedgerBytes = 16 * 1024 * 1024;
/// The longest day range one export covers.
constexpr int kMaxExportDays = 366;

/// One field as CSV (the file is UTF-8 without a byte-order mark: the spreadsheets read it as
/// such when told, and a mark would stand before the first header name in every other tool).
std::string CsvField(const Text& field)
{
    std::string bytes = ToUtf8(field);
    if (bytes.find_first_of(",\"\r\n") == std::string::npos)
        return bytes;
    std::string quoted = "\"";
    for (char c : bytes) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

/// A text field as CSV that a spreadsheet cannot run: one that starts as a formula would
/// (= + - @, a tab or a CR) is marked as text with a leading '. Number fields go as they are,
/// since a negative profit starts with '-'.
std::string TextCsvField(const Text& field)
{
    if (!field.empty() && (field.front() == u'=' || field.front() == u'+' || field.front() == u'-' ||
                           field.front() == u'@' || field.front() == u'\t' || field.front() == u'\r'))
        return CsvField(u"'" + field);
    return CsvField(field);
}

Text DigitsOnly(TextView t)
{
    Text out;
    for (char16_t c : t) {
        if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

bool IsDigits(TextView t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

/// yyyymmdd as a date; empty unless it names a real day.
std::optional<Date> ParseDay(TextView t)
{
    if (t.size() != 8 || !IsDigits(t))
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (t[i] - u'0');
        return v;
    };
    const Date d{number(0, 4), number(4, 2), number(6, 2)};
    if (d.month < 1 || d.month > 12 || d.day < 1 || CivilFromDays(DaysFromCivil(d)) != d)
        return std::nullopt;
    return d;
}

Text DayText(const Date& d)
{
    Text t = FormatInt(d.year);
    for (int part : {d.month, d.day}) {
        if (part < 10)
            t += u'0';
        t += FormatInt(part);
    }
    return t;
}

/// The row's fields as CSV; without the page field for a file of an older program's kind.
std::string FormatLedgerFields(const LedgerRow& r, bool withPage)
{
    std::string line;
    const std::pair<const Text*, bool> fields[] = {{&r.lottery, true},      {&r.issue, true},
                                                   {&r.drawTime, true},     {&r.drawnDigits, true},
                                                   {&r.position, true},     {&r.digitsBet, true},
                                                   {&r.digitCount, false},  {&r.multiplier, false},
                                                   {&r.unit, true},         {&r.amount, false},
                                                   {&r.profitAfter, false}, {&r.hitOrMiss, true},
                                                   {&r.dry, false},         {&r.pendingThenSettled, false},
                                                   {&r.page, true}};
    for (const auto& [field, text] : fields) {
        if (field == &r.page && !withPage)
            break;
        // After the first field, also an empty one: a row never loses a field.
        if (field != &r.lottery)
            line += ',';
        line += text ? TextCsvField(*field) : CsvField(*field);
    }
    return line + "\r\n";
}

/// The number of fields of a CSV line, quoted fields read whole.
std::size_t CsvFieldCount(const std::string& line)
{
    std::size_t count = 1;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++count;
    }
    return count;
}

/// The fields of an older program's row, which ends before the page field.
constexpr std::size_t kFieldsWithoutPage = 14;

/// Whether the bytes of a ledger file start with the header of an older program's files.
bool HasHeaderWithoutPage(const std::string& bytes)
{
    const std::string_view head(bytes);
    const std::size_t n = kLedgerHeaderWithoutPage.size();
    return head.starts_with(kLedgerHeaderWithoutPage) && head.size() > n &&
           (head[n] == '\n' || head.substr(n).starts_with("\r\n"));
}

/// Whether a file's last bytes end its header or a row with the page field: the field is empty,
/// checked or unchecked, where an older program's row ends with pending_then_settled's 0 or 1.
bool EndsAsRowWithPage(std::string_view tail)
{
    return tail.ends_with(",\r\n") || tail.ends_with(",checked\r\n") || tail.ends_with(",unchecked\r\n") ||
           tail.ends_with(",page\r\n");
}

} // namespace

bool SettlementWasPending(const window::Form1& form)
{
    return form.bookingLate;
}

LedgerRow BuildLedgerRow(const window::Form1& form, const settlement::DrawPieces& draw, bool hit,
                         const StakeFigures& figures, double amount, std::int16_t digitCount)
{
    LedgerRow row;
    row.lottery = form.Frame1.caption();
    row.issue = Text(draw.issue);
    row.drawTime = Text(draw.drawTime);
    row.drawnDigits = Text(draw.digits);
    row.position = Left(form.Combo1.text(), 1);
    // The plan text comes from the plan tool's clipboard: only its digits were bet, and only they
    // go into the file.
    row.digitsBet = DigitsOnly(form.Text1.text());
    row.digitCount = FormatInt(digitCount);
    row.multiplier = FormatFourDigits(figures.multiple);
    // The unit label reads "厘：": the column holds the unit alone.
    row.unit = form.Label19.caption();
    while (!row.unit.empty() &&
           (row.unit.back() == u'：' || row.unit.back() == u':' || row.unit.back() == u' '))
        row.unit.pop_back();
    row.amount = FormatFixed(amount, 4);
    row.profitAfter = FormatFixed(form.profit.toDouble(), 4);
    row.hitOrMiss = hit ? u"中" + FormatTwoDigits(form.hitStreak) : u"挂" + FormatTwoDigits(form.missStreak);
    // Dry: the dry run's bet, entered nowhere. A draw without a bet (flag 0) is no dry run: its
    // row says so by its amount, which is 0 (the cost and the win are both priced by the flag).
    row.dry = form.betPlaced && form.betDry ? u"1" : u"0";
    row.pendingThenSettled = SettlementWasPending(form) ? u"1" : u"0";
    return row;
}

std::string FormatLedgerRow(const LedgerRow& r)
{
    return FormatLedgerFields(r, true);
}

Text LedgerFileName(TextView feedName, const Date& day)
{
    // Only the letters and digits of the catalogue's feed ("/HN60.json" gives "HN60").
    TextView feed = feedName;
    if (const auto dot = feed.rfind(u'.'); dot != TextView::npos)
        feed = feed.substr(0, dot);
    Text code;
    for (char16_t c : feed) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            code += c;
    }
    if (code.empty())
        code = u"ledger";
    return code + u"-" + DayText(day) + u".csv";
}

Text LedgerDir(window::App& app)
{
    const Text data = app.os.dataFiles.dataDir();
    return data.empty() ? Text() : app.os.dataFiles.join(data, u"ledger");
}

Date LedgerDayOf(window::App& app, const LedgerRow& row)
{
    if (const auto day = ParseDay(Left(row.issue, 8)))
        return *day;
    return app.os.clock.now().date;
}

bool AppendLedgerRow(window::App& app, const LedgerRow& row)
{
    return AppendLedgerRow(app, row, app.form.feedName);
}

bool AppendLedgerRow(window::App& app, const LedgerRow& row, TextView feedName)
{
    const Text dir = LedgerDir(app);
    if (dir.empty())
        return false;
    platform::DataFiles& files = app.os.dataFiles;
    const Text path = files.join(dir, LedgerFileName(feedName, LedgerDayOf(app, row)));

    std::string bytes = FormatLedgerRow(row);
    // The last bytes tell whether the file ends with a whole row of this program's kind; only a
    // torn file, or one of an older program's kind, is read whole.
    std::optional<std::string> existing = files.readTail(path, 16);
    if (existing && !existing->empty() && !EndsAsRowWithPage(*existing))
        existing = files.readAll(path, kMaxLedgerBytes);
    if (!existing) {
        // Missing, or too large to be ours: a missing file starts with the header, a file
        // of another kind is not touched.
        if (files.readTail(path, 0))
            return false;
        bytes = std::string(kLedgerHeader) + "\r\n" + bytes;
    } else if (existing->empty()) {
        bytes = std::string(kLedgerHeader) + "\r\n" + bytes;
    } else if (HasHeaderWithoutPage(*existing)) {
        // An older program's file: brought whole to the header with the page field, its rows with
        // the field empty (a torn last row left out), so every row reads under one header.
        std::string upgraded = std::string(kLedgerHeader) + "\r\n";
        for (const std::string& line : CompleteLedgerLines(*existing))
            upgraded += line + "\r\n";
        if (files.replaceAtomically(path, upgraded + bytes))
            return true;
        // The old file stands: the row goes in as its rows are, after a torn one is cut off.
        bytes = FormatLedgerFields(row, false);
        if (existing->back() != '\n') {
            const auto lastEnd = existing->rfind('\n');
            if (!files.truncate(path, lastEnd + 1))
                return false;
        }
    } else if (existing->back() != '\n') {
        // A row torn by a crash: cut it off, so the new row starts on a line of its own. A file
        // torn inside its header starts again with the header.
        const auto lastEnd = existing->rfind('\n');
        const std::uint64_t keep = lastEnd == std::string::npos ? 0 : lastEnd + 1;
        if (!files.truncate(path, keep))
            return false;
        if (keep == 0)
            bytes = std::string(kLedgerHeader) + "\r\n" + bytes;
    }
    return files.append(path, bytes);
}

bool LedgerHoldsIssue(window::App& app, TextView feedName, TextView issue)
{
    return !LedgerBetsOf(app, feedName, issue).empty();
}

std::vector<std::pair<Text, Text>> LedgerBetsOf(window::App& app, TextView feedName, TextView issue)
{
    std::vector<std::pair<Text, Text>> bets;
    const Text dir = LedgerDir(app);
    const auto day = ParseDay(Left(issue, 8));
    if (dir.empty() || !day)
        return bets;
    const auto bytes =
        app.os.dataFiles.readAll(app.os.dataFiles.join(dir, LedgerFileName(feedName, *day)), kMaxLedgerBytes);
    if (!bytes)
        return bets;
    // After the issue come the draw time, the drawn digits, the position and the digits bet,
    // none of which holds a comma.
    std::string field = ",";
    field += ToUtf8(Text(issue));
    field += ',';
    for (const std::string& line : CompleteLedgerLines(*bytes)) {
        const std::size_t at = line.find(field);
        if (at == std::string::npos)
            continue;
        const std::vector<Text> rest = Split(FromUtf8(line.substr(at + field.size())), u",");
        if (rest.size() > 3)
            bets.emplace_back(rest[2], rest[3]);
    }
    return bets;
}

std::vector<std::string> CompleteLedgerLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find('\n', start);
        if (end == std::string::npos)
            break; // a torn last line
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line != kLedgerHeader && line != kLedgerHeaderWithoutPage) {
            // An older program's row: its page field, empty, so it reads under kLedgerHeader.
            if (CsvFieldCount(line) == kFieldsWithoutPage)
                line += ',';
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    return lines;
}

void Cmddaochu_Click(window::App& app)
{
    window::Form1& f = app.form;
    const Text title = u"导出账本";
    const Text today = DayText(app.os.clock.now().date);
    const auto fromText = app.os.dialogs.inputBox(u"导出从哪一天开始(yyyymmdd):", title, today);
    if (!fromText)
        return;
    const auto toText = app.os.dialogs.inputBox(u"导出到哪一天为止(yyyymmdd):", title, *fromText);
    if (!toText)
        return;
    const auto from = ParseDay(*fromText);
    const auto to = ParseDay(*toText);
    if (!from || !to || DaysFromCivil(*to) < DaysFromCivil(*from) ||
        DaysFromCivil(*to) - DaysFromCivil(*from) >= kMaxExportDays) {
        app.os.dialogs.messageBox(u"日期格式为yyyymmdd，结束日不早于开始日，最多导出366天.", title,
                                  platform::MessageIcon::Information);
        return;
    }
    const Text suggested =
        Left(LedgerFileName(f.feedName, *from), LedgerFileName(f.feedName, *from).size() - 4) + u"-" +
        DayText(*to) + u".csv";
    const auto target = app.os.fileDialog.askSavePath(title, suggested, u"CSV (*.csv)");
    if (!target)
        return;

    std::string out = std::string(kLedgerHeader) + "\r\n";
    std::size_t rows = 0;
    const Text dir = LedgerDir(app);
    for (std::int64_t day = DaysFromCivil(*from); !dir.empty() && day <= DaysFromCivil(*to); ++day) {
        const Text path = app.os.dataFiles.join(dir, LedgerFileName(f.feedName, CivilFromDays(day)));
        const auto bytes = app.os.dataFiles.readAll(path, kMaxLedgerBytes);
        if (!bytes)
            continue;
        for (const std::string& line : CompleteLedgerLines(*bytes)) {
            out += line + "\r\n";
            ++rows;
        }
    }
    if (!app.os.dataFiles.replaceAtomically(*target, out)) {
        app.os.dialogs.messageBox(u"导出失败，无法写入文件:\r\n" + *target, title,
                                  platform::MessageIcon::Information);
        return;
    }
    app.os.dialogs.messageBox(u"已导出" + FormatInt(static_cast<std::int64_t>(rows)) + u"条记录到:\r\n" +
                                  *target,
                              title, platform::MessageIcon::Information);
}

void WireLedgerFile(window::App& app)
{
    app.form.Cmddaochu.onClick = [&app] { Cmddaochu_Click(app); };
}

} // namespace tessaly::stake
