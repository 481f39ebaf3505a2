// mirvale-testserver: see README.md for the options, the control commands and the demo data.
#include "TsCommandLine.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv)
{
    TTsCommandLine cl;
    std::string error;
    if (!TsParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), cl, error)) {
        std::fprintf(stderr, "mirvale-testserver: %s\n%s", error.c_str(), kTsUsage);
        return 2;
    }
    if (cl.help) {
        std::fputs(kTsUsage, stdout);
        return 0;
    }
    FILE* log = nullptr;
    if (cl.logPath == "-") {
        log = stdout;
    } else if (!cl.logPath.empty()) {
        log = std::fopen(cl.logPath.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "mirvale-testserver: cannot open the log %s\n", cl.logPath.c_str());
            return 2;
        }
    }
    cl.options.log = log;

    // Termination signals are taken by sigwait below, not by whichever thread they hit.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TTestServer server(cl.options);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "mirvale-testserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("PORT %u\n", server.Port());
    std::fflush(stdout);

    if (cl.control) {
        std::thread signals([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            std::_Exit(0);
        });
        signals.detach();
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit")
                break;
            std::string reply = server.Command(line);
            std::printf("%s\n", reply.c_str());
            std::fflush(stdout);
        }
    } else {
        int sig = 0;
        sigwait(&stopSignals, &sig);
    }
    server.Stop();
    if (log && log != stdout)
        std::fclose(log);
    return 0;
}
