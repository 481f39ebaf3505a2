// mirvale-testserver: see README.md for the options, the control commands and the demo data.
#include "TsCommandLine.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv)
{
    TTsCommandLine cl;
    std::string error;
    // Exit code 2 stands for bad options or a log that cannot be opened, 1 for a server that does
    // not start.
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
    // New threads inherit this mask, so it is set before the server and the other threads start; a
    // thread with the signals unblocked could take one and end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket whose peer has gone then fails with EPIPE instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    TTestServer server(cl.options);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "mirvale-testserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("PORT %u\n", server.Port());
    // A piped stdout is block-buffered, so without the flush a parent process would keep waiting
    // for the port.
    std::fflush(stdout);

    // The demo fleet on the move: every step adds a point per vehicle, which the polls then carry.
    std::atomic<bool> stopLive{false};
    std::thread live;
    if (cl.options.demo && cl.liveSeconds > 0) {
        live = std::thread([&] {
            TTsLiveState state;
            const auto period = std::chrono::duration<double>(cl.liveSeconds);
            auto next = std::chrono::steady_clock::now();
            while (!stopLive) {
                server.WithStore(
                    [&](TTsStore& st) { TsDemoLiveStep(st, state, TsDemoNow(), cl.liveSeconds); });
                // Counted from the previous deadline, so the time a step takes does not add up:
                // with 2 seconds, steps fall due at 0, 2 and 4.
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                while (!stopLive && std::chrono::steady_clock::now() < next)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }

    if (cl.control) {
        // The main thread blocks in getline here, so another one waits for the signals; it ends
        // the process without the shutdown below.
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
    // The live thread uses the server, so it is joined before Stop; the log is closed last.
    stopLive = true;
    if (live.joinable())
        live.join();
    server.Stop();
    if (log && log != stdout)
        std::fclose(log);
    return 0;
}
