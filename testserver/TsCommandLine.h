#pragma once
// The command line and the data file of mirvale-testserver (options listed in README.md).
#include "TestServer.h"

#include <string>
#include <vector>

struct TTsCommandLine {
    TTsOptions options;
    bool control = false;   // read control commands from stdin; its end stops the server
    std::string logPath;    // "-" = stdout
    bool help = false;
    // With the demo data: seconds between steps of the moving fleet (0: it stands still).
    double liveSeconds = 5;
};

// False with a message on a bad option or an unreadable data file.
bool TsParseCommandLine(const std::vector<std::string>& args, TTsCommandLine& out, std::string& error);
// Data file lines: "user LOGIN PASSWORD", "fault SPEC", blank lines and "#" comments.
bool TsReadDataFile(const std::string& path, TTsCommandLine& out, std::string& error);

extern const char* const kTsUsage;
