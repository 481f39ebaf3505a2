#pragma once
// Positional arguments of the benchmark programs: each a whole number in a range, with a default.
// "--help" prints the usage and ends the program; a bad argument is named and ends it with 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct TBenchArg {
    const char* name;
    const char* what;
    long long low;
    long long high;
    long long value; // the default, replaced by the argument
};

// Extra positional words (none by default) are refused unless allowWords names them: those are
// handed back through words.
inline void ParseBenchArgs(int argc, char** argv, const char* purpose, std::vector<TBenchArg>& args,
                           const char* wordsHelp = nullptr, std::vector<std::string>* words = nullptr)
{
    const char* program = argc > 0 ? argv[0] : "bench";
    auto usage = [&](FILE* to) {
        std::fprintf(to, "usage: %s", program);
        for (const TBenchArg& a : args)
            std::fprintf(to, " [%s]", a.name);
        if (wordsHelp)
            std::fprintf(to, " [%s]", wordsHelp);
        std::fprintf(to, "\n%s\n\n", purpose);
        for (const TBenchArg& a : args)
            std::fprintf(to, "  %-10s %s, %lld to %lld (default %lld)\n", a.name, a.what, a.low, a.high,
                         a.value);
    };
    size_t next = 0;
    for (int i = 1; i < argc; ++i) {
        const char* s = argv[i];
        if (std::strcmp(s, "--help") == 0 || std::strcmp(s, "-h") == 0) {
            usage(stdout);
            std::exit(0);
        }
        if (next >= args.size()) {
            if (words && s[0] != '-') {
                words->push_back(s);
                continue;
            }
            std::fprintf(stderr, "%s: unexpected argument '%s'\n", program, s);
            usage(stderr);
            std::exit(2);
        }
        TBenchArg& a = args[next++];
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(s, &end, 10);
        if (*s == 0 || *end != 0 || errno == ERANGE || v < a.low || v > a.high) {
            std::fprintf(stderr, "%s: %s: '%s' is not a number from %lld to %lld\n", program, a.name, s, a.low,
                         a.high);
            std::exit(2);
        }
        a.value = v;
    }
}
