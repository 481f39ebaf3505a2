/*
 * Turns the argument list, and the data files it names, into one TTsCommandLine.
 * TsParseCommandLine walks the arguments from left to right and stores each result at once; --data
 * calls TsReadDataFile on the spot, so users and faults from files and from the command line share
 * the same lists in the order they are met. Both readers pass users through AddUser and faults
 * through TsParseFault. Bad numbers and unknown options are thrown inside and come out as a
 * message in error. After a failure the output still holds what was accepted before it.
 */
#include "TsCommandLine.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>

// The defaults in this text are typed by hand. The 5 of --live repeats the initialiser of
// liveSeconds, so the two have to change together.
const char* const kTsUsage =
    "usage: mirvale-testserver [options]\n"
    "  --port N            listen on 127.0.0.1:N (default 9008; 0 = a free port)\n"
    "  --user LOGIN:PASS   password of a demo employee (admin, operator, system)\n"
    "  --data FILE         data file: \"user LOGIN PASSWORD\" and \"fault SPEC\" lines\n"
    "  --no-demo           start with empty tables\n"
    "  --minimal           only employee 12 admin, workstation 3 ARM1 and device type 5 ABC\n"
    "  --no-operators      no employee but the system user: the first ping answers 80\n"
    "  --no-demo-slaves    vehicles and contracts without people, addresses, events, moves, OBD values\n"
    "  --synthetic N[:M]   N more vehicles (1001..) on every workstation, M GPS moves each\n"
    "  --live SECONDS      with the demo data, the fleet drives on and reports a point every SECONDS\n"
    "                      (default 5; 0 keeps it still)\n"
    "  --fault SPEC        inject a fault (see README.md), repeatable\n"
    "  --log FILE|-        log every received frame (credentials withheld)\n"
    "  --expect-version V  version the first ping must carry (default 0.83)\n"
    "  --max-body BYTES    longest request body accepted (default 64 MiB)\n"
    "  --max-sessions N    live connections at most; more are closed at once (default 64)\n"
    "  --idle-timeout S    a connection silent for S seconds is closed (default 600)\n"
    "  --control           read control commands from stdin; end of input stops the server\n"
    "The first line on stdout is \"PORT <n>\".\n";

namespace {

// Appends without looking for the login among earlier entries: a login given twice makes two
// entries, in the order given.
bool AddUser(const std::string& login, const std::string& password, TTsCommandLine& out, std::string& error)
{
    if (login.empty()) {
        error = "user without a login";
        return false;
    }
    // The server has no built-in passwords: a user without one could never log in.
    if (password.empty()) {
        error = "user " + login + " without a password";
        return false;
    }
    out.options.passwords.emplace_back(login, password);
    return true;
}

// A whole decimal number within [low, high]; otherwise an error naming the option and its value.
long long Number(const std::string& option, const std::string& value, long long low, long long high)
{
    size_t used = 0;
    long long n = 0;
    // By itself stoll would skip leading blanks and take a plus sign; looking at the first
    // character refuses " 5" and "+5". A lone "-" passes here and is refused by stoll.
    bool ok = !value.empty() && (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-');
    if (ok) {
        try {
            // Digits that do not fit a long long make stoll throw as well, so they are reported as
            // not a number, not as out of range.
            n = std::stoll(value, &used, 10);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    // stoll stops quietly at the first character it cannot use: "12x" gives 12 with used 2 against
    // a size of 3, and is refused here.
    if (!ok || used != value.size())
        throw std::invalid_argument(option + ": \"" + value + "\" is not a number");
    if (n < low || n > high)
        throw std::invalid_argument(option + ": " + value + " is out of range (" + std::to_string(low)
                                    + " to " + std::to_string(high) + ")");
    return n;
}

} // namespace

bool TsReadDataFile(const std::string& path, TTsCommandLine& out, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the data file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string kind;
        // A "#" starts a comment only at the first word; further along the line it is ordinary
        // data.
        if (!(words >> kind) || kind[0] == '#')
            continue;
        std::string rest;
        std::getline(words, rest);
        rest = TsTrim(rest);
        try {
            if (kind == "user") {
                // Blanks separate the two words, so neither can contain one, and anything after
                // the password is ignored. A missing password stays empty and AddUser refuses it.
                std::istringstream w(rest);
                std::string login, password;
                w >> login >> password;
                if (!AddUser(login, password, out, error))
                    throw std::invalid_argument(error);
            } else if (kind == "fault") {
                out.options.faults.push_back(TsParseFault(rest));
            } else {
                throw std::invalid_argument("unknown line kind \"" + kind + "\"");
            }
        } catch (const std::exception& e) {
            error = path + ":" + std::to_string(number) + ": " + e.what();
            return false;
        }
    }
    return true;
}

bool TsParseCommandLine(const std::vector<std::string>& args, TTsCommandLine& out, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so "--log --control"
        // logs to a file named "--control" and does not turn control on.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        try {
            if (a == "--help" || a == "-h") {
                // Parsing goes on after this, so a bad option later in the list still makes the
                // call fail.
                out.help = true;
            } else if (a == "--port") {
                if (!value(v))
                    return false;
                out.options.port = uint16_t(Number(a, v, 0, 65535));
            } else if (a == "--user") {
                if (!value(v))
                    return false;
                // The first colon splits, so a password may contain more of them: "op:a:b" is
                // login "op" with password "a:b". A login with a colon can be given only in a data
                // file.
                size_t colon = v.find(':');
                if (colon == std::string::npos)
                    throw std::invalid_argument("--user wants LOGIN:PASSWORD");
                if (!AddUser(v.substr(0, colon), v.substr(colon + 1), out, error))
                    return false;
            } else if (a == "--data") {
                if (!value(v) || !TsReadDataFile(v, out, error))
                    return false;
            } else if (a == "--demo") {
                // The demo switches come in pairs that write the same flag, so the last one given
                // wins.
                out.options.demo = true;
            } else if (a == "--no-demo") {
                out.options.demo = false;
            } else if (a == "--minimal") {
                out.options.demoOptions.minimal = true;
            } else if (a == "--no-operators") {
                out.options.demoOptions.operators = false;
            } else if (a == "--demo-slaves") {
                out.options.demoOptions.slaves = true;
            } else if (a == "--no-demo-slaves") {
                out.options.demoOptions.slaves = false;
            } else if (a == "--synthetic") {
                if (!value(v))
                    return false;
                size_t colon = v.find(':');
                // "200:50" gives 200 vehicles with 50 moves each. Without a colon, substr takes
                // the whole value and syntheticMoves keeps its default; "200:" fails, as the empty
                // part is not a number.
                out.options.demoOptions.syntheticVehicles = int(Number(a, v.substr(0, colon), 0, 1000000));
                if (colon != std::string::npos)
                    out.options.demoOptions.syntheticMoves = int(Number(a, v.substr(colon + 1), 0, 100000));
            } else if (a == "--live") {
                if (!value(v))
                    return false;
                size_t used = 0;
                // The starting -1 is what catches an empty value, where used and the size are both
                // 0. The negated comparison below also refuses "nan", which is neither below nor
                // above any limit.
                double seconds = -1;
                try {
                    seconds = std::stod(v, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used != v.size() || !(seconds >= 0) || seconds > 86400)
                    throw std::invalid_argument("--live: \"" + v + "\" is not a number of seconds from 0 to 86400");
                out.liveSeconds = seconds;
            } else if (a == "--fault") {
                if (!value(v))
                    return false;
                out.options.faults.push_back(TsParseFault(v));
            } else if (a == "--log") {
                if (!value(out.logPath))
                    return false;
            } else if (a == "--expect-version") {
                if (!value(out.options.version))
                    return false;
            } else if (a == "--max-body") {
                if (!value(v))
                    return false;
                out.options.maxBody = uint32_t(Number(a, v, 0, UINT32_MAX));
            } else if (a == "--max-sessions") {
                if (!value(v))
                    return false;
                out.options.maxSessions = int(Number(a, v, 1, 10000));
            } else if (a == "--idle-timeout") {
                if (!value(v))
                    return false;
                // The upper limit keeps the product within an int: 2000000 * 1000 is 2000000000,
                // below 2147483647.
                out.options.idleTimeoutMs = int(Number(a, v, 1, 2000000)) * 1000;
            } else if (a == "--control") {
                out.control = true;
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    return true;
}
