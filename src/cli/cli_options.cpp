#include "cli/cli_options.h"

#include "drawstore/issues.h"

#include <charconv>
#include <functional>
#include <map>

namespace tessaly::cli {

namespace {

// Accepts the text only if all of it is one number within the range of T. "12x" fails because the
// end is not reached, "300000000000" fails for a 32-bit int, and a leading blank or plus sign is
// refused by from_chars.
template <typename T> std::optional<T> Number(const std::string& text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string Usage()
{
    return "usage:\n"
           "  zephrin-backtest fetch  --lottery L --from DATE --to DATE [--rate N] [--attempts N] "
           "[--key-file F]\n"
           "  zephrin-backtest import --lottery L [--replace] FILE.csv\n"
           "  zephrin-backtest [run]  --lottery L --from DATE --to DATE [--settings FILE] [--set "
           "NAME=VALUE]...\n"
           "                          [--seeds N] [--first-seed N] [--after-stop end|restart:N]\n"
           "                          [--sweep \"seq=A;B digits=4,5 tyczq=5,7\"] [--csv F] [--json F] [--png "
           "F]\n"
           "  every command: [--store FILE] [--quiet]\n"
           "L is the lottery's number (0 .. 11), feed (HN60) or name; DATE is yyyy-mm-dd.\n"
           "The draw service and its CA come from zephrin.ini; requests are at most --rate per second "
           "(10).\n";
}

Parsed ParseOptions(const std::vector<std::string>& args)
{
    Options o;
    std::size_t i = 0;
    if (!args.empty()) {
        static const std::map<std::string, Command> commands{{"run", Command::Run},
                                                             {"fetch", Command::Fetch},
                                                             {"import", Command::Import},
                                                             {"help", Command::Help}};
        if (const auto it = commands.find(args[0]); it != commands.end()) {
            o.command = it->second;
            i = 1;
        }
    }
    bool haveLottery = false;
    auto fail = [](std::string message) { return Parsed{std::nullopt, std::move(message)}; };
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.command = Command::Help;
            continue;
        }
        if (arg == "--quiet") {
            o.quiet = true;
            continue;
        }
        if (arg == "--replace") {
            o.replace = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            if (o.command == Command::Import && o.importFile.empty()) {
                o.importFile = arg;
                continue;
            }
            return fail("unexpected argument \"" + arg + "\"");
        }
        std::string name = arg;
        std::string value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail(arg + " needs a value");
        }
        if (name == "--lottery") {
            const auto lottery = drawstore::FindLottery(value);
            if (!lottery)
                return fail("no lottery \"" + value + "\" (0 .. 11, a feed such as HN60, or a name)");
            o.lottery = *lottery;
            haveLottery = true;
        } else if (name == "--from" || name == "--to") {
            const auto date = drawstore::ParseDate(value);
            if (!date)
                return fail(name + " \"" + value + "\" is no date (yyyy-mm-dd)");
            (name == "--from" ? o.from : o.to) = date;
        } else if (name == "--seeds") {
            const auto n = Number<std::size_t>(value);
            if (!n || *n < 1 || *n > 10'000)
                return fail("--seeds is 1 .. 10000");
            o.seeds = *n;
        } else if (name == "--first-seed") {
            const auto n = Number<std::uint64_t>(value);
            if (!n)
                return fail("--first-seed is a number");
            o.firstSeed = *n;
        } else if (name == "--rate") {
            const auto n = Number<int>(value);
            if (!n || *n < 1 || *n > 1000)
                return fail("--rate is 1 .. 1000 requests per second");
            o.rate = *n;
        } else if (name == "--attempts") {
            const auto n = Number<int>(value);
            if (!n || *n < 1 || *n > 20)
                return fail("--attempts is 1 .. 20");
            o.attempts = *n;
        } else if (name == "--after-stop") {
            // A wait of no periods or more: a negative one would be a wait of none by another name.
            if (value != "end" && !(value.rfind("restart:", 0) == 0 && Number<int>(value.substr(8)) &&
                                    *Number<int>(value.substr(8)) >= 0))
                return fail("--after-stop is end or restart:N");
            o.afterStop = value;
        } else if (name == "--set") {
            if (value.find('=') == std::string::npos || value.front() == '=')
                return fail("--set takes NAME=VALUE");
            o.window.push_back(value);
        } else {
            static const std::map<std::string, std::string Options::*> texts{
                {"--store", &Options::store},     {"--settings", &Options::settings},
                {"--sweep", &Options::sweep},     {"--csv", &Options::csv},
                {"--json", &Options::json},       {"--png", &Options::png},
                {"--records", &Options::records}, {"--key-file", &Options::keyFile}};
            const auto it = texts.find(name);
            if (it == texts.end())
                return fail("unknown option " + name);
            if (value.empty())
                return fail(name + " needs a value");
            o.*(it->second) = value;
        }
    }
    if (o.command == Command::Help)
        return Parsed{o, {}};
    if (!haveLottery)
        return fail("--lottery is needed");
    if (o.command == Command::Import) {
        if (o.importFile.empty())
            return fail("import needs the CSV file");
        return Parsed{o, {}};
    }
    if (!o.from || !o.to)
        return fail("--from and --to are needed");
    if (DaysFromCivil(*o.to) < DaysFromCivil(*o.from))
        return fail("--to is before --from");
    return Parsed{o, {}};
}

} // namespace tessaly::cli
