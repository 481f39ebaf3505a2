#include "TsCommandLine.h"

#include <fstream>
#include <sstream>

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
    "  --control           read control commands from stdin; end of input stops the server\n"
    "The first line on stdout is \"PORT <n>\".\n";

namespace {

bool AddUser(const std::string& login, const std::string& password, TTsCommandLine& out, std::string& error)
{
    if (login.empty()) {
        error = "user without a login";
        return false;
    }
    out.options.passwords.emplace_back(login, password);
    return true;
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
        if (!(words >> kind) || kind[0] == '#')
            continue;
        std::string rest;
        std::getline(words, rest);
        rest = TsTrim(rest);
        try {
            if (kind == "user") {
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
                out.help = true;
            } else if (a == "--port") {
                if (!value(v))
                    return false;
                size_t used = 0;
                int port = std::stoi(v, &used);
                if (used != v.size() || port < 0 || port > 65535)
                    throw std::invalid_argument("bad port " + v);
                out.options.port = uint16_t(port);
            } else if (a == "--user") {
                if (!value(v))
                    return false;
                size_t colon = v.find(':');
                if (colon == std::string::npos)
                    throw std::invalid_argument("--user wants LOGIN:PASSWORD");
                if (!AddUser(v.substr(0, colon), v.substr(colon + 1), out, error))
                    return false;
            } else if (a == "--data") {
                if (!value(v) || !TsReadDataFile(v, out, error))
                    return false;
            } else if (a == "--demo") {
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
                out.options.demoOptions.syntheticVehicles = std::stoi(v.substr(0, colon));
                if (colon != std::string::npos)
                    out.options.demoOptions.syntheticMoves = std::stoi(v.substr(colon + 1));
            } else if (a == "--live") {
                if (!value(v))
                    return false;
                out.liveSeconds = std::stod(v);
                if (!(out.liveSeconds >= 0) || out.liveSeconds > 86400)
                    throw std::invalid_argument("--live wants SECONDS from 0 to 86400");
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
                out.options.maxBody = uint32_t(std::stoul(v));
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
