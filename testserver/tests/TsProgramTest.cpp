// The program itself, as tests of other layers start it: a process on a free port, driven over stdin.
#include "TsClient.h"
#include "TsCommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Owns a child process and the two pipes that replace its stdin and stdout. Tests read the port
// line first, then send commands, and may call Finish to get the exit status; otherwise the
// destructor ends the child.
class TServerProcess {
public:
    // If a pipe cannot be made, pid_ stays -1 and both streams stay null, so ReadLine returns an
    // empty string.
    explicit TServerProcess(std::vector<std::string> args)
    {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        pid_ = ::fork();
        // The child puts its pipe ends in place of stdin and stdout. It must also close its copy
        // of in[1]: while it held a write end of its own stdin, it would not see the end of input
        // that Finish relies on.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            static std::string program = MIRVALE_TESTSERVER_PROGRAM;
            argv.push_back(program.data());
            for (auto& a : args)
                argv.push_back(a.data());
            // execv needs a null pointer at the end of the list and returns only on failure. Then
            // _exit leaves with 127 without flushing stdio buffers inherited from the test
            // process.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent has just closed the ends the child uses. With its own copy of out[1] gone,
        // ReadLine gets end of file once the child is dead, instead of blocking.
        toServer_ = ::fdopen(in[1], "w");
        fromServer_ = ::fdopen(out[0], "r");
    }
    ~TServerProcess()
    {
        if (toServer_)
            std::fclose(toServer_);
        // waitpid reaps the child so that no zombie is left. After Finish this is skipped, because
        // the process number is no longer ours and may belong to another process.
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fromServer_)
            std::fclose(fromServer_);
    }
    // Blocks until a line arrives and returns it without its newline. End of file gives an empty
    // string, just as an empty line does; a line over 511 bytes comes back in pieces.
    std::string ReadLine()
    {
        char buf[512];
        if (!fromServer_ || !std::fgets(buf, sizeof buf, fromServer_))
            return {};
        std::string line(buf);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    std::string Command(const std::string& line)
    {
        std::fprintf(toServer_, "%s\n", line.c_str());
        // Output to a pipe is buffered, so without the flush the command would stay here while
        // ReadLine waits for its answer. Each command must answer with exactly one line, or later
        // answers shift.
        std::fflush(toServer_);
        return ReadLine();
    }
    // Ends stdin; the server stops. Its exit status.
    int Finish()
    {
        std::fclose(toServer_);
        // Keeps the destructor from closing the stream a second time.
        toServer_ = nullptr;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        // A child killed by a signal has no exit status and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    FILE* toServer_ = nullptr;
    FILE* fromServer_ = nullptr;
};

} // namespace

TEST(TsProgramTest, RunsOnAFreePortUnderControlOfStdin)
{
    std::string data = ::testing::TempDir() + "testserver_users.txt";
    {
        std::ofstream f(data);
        // The fault has times=1, so of the two requests 16 below the first fails with code 17 and
        // the second gets its normal answer 0x90.
        f << "# demo passwords\nuser admin 123456\n\nfault error,req=16,code=17,times=1,text=Нет таблицы\n";
    }
    TServerProcess p({"--port", "0", "--control", "--data", data});
    std::string first = p.ReadLine();
    ASSERT_EQ(first.substr(0, 5), "PORT ") << first;
    // Port 0 lets the system choose, so the real number is known only from this line: "PORT 40123"
    // gives 40123.
    uint16_t port = uint16_t(std::stoi(first.substr(5)));
    ASSERT_GT(port, 0);

    TTsClient c(port);
    ASSERT_TRUE(c.Open("admin", "123456", "ARM1"));
    TTsAnswerFrame a = c.Call(16, {20});
    EXPECT_EQ(a.ErrorCode(), 17);
    EXPECT_EQ(a.ErrorText(), TsCp("Нет таблицы"));
    EXPECT_EQ(c.Call(16, {20}).code, 0x90);
    EXPECT_EQ(p.Command("sessions"), "OK 1 1");
    EXPECT_EQ(p.Command("computers 41 7"), "OK");
    a = c.Call(17);
    EXPECT_EQ(a.code, 0x90);
    // A wrong command is answered with an error and does not end the server; Finish still gets
    // status 0 afterwards.
    EXPECT_EQ(p.Command("nonsense").substr(0, 4), "ERR ");
    EXPECT_EQ(p.Finish(), 0);
    EXPECT_FALSE(c.Call(2).ok); // the server is gone
}

TEST(TsProgramTest, CommandLine)
{
    TTsCommandLine cl;
    std::string error;
    ASSERT_TRUE(TsParseCommandLine({"--port", "0", "--user", "admin:a:b", "--no-operators", "--demo-slaves",
                                    "--fault", "split,req=17", "--synthetic", "3:10", "--log", "-"},
                                   cl, error))
        << error;
    EXPECT_EQ(cl.options.port, 0);
    ASSERT_EQ(cl.options.passwords.size(), 1u);
    // The login ends at the first colon, so the password may contain colons itself.
    EXPECT_EQ(cl.options.passwords[0].second, "a:b");
    EXPECT_FALSE(cl.options.demoOptions.operators);
    EXPECT_TRUE(cl.options.demoOptions.slaves);
    EXPECT_EQ(cl.options.faults.size(), 1u);
    // "3:10" sets both numbers, vehicles before the colon and moves after it.
    EXPECT_EQ(cl.options.demoOptions.syntheticVehicles, 3);
    EXPECT_EQ(cl.options.demoOptions.syntheticMoves, 10);
    EXPECT_EQ(cl.logPath, "-");

    // Text that does not parse as a number is quoted in the message, while a number outside the
    // limits is shown bare with its range. A leading blank and a value with too many digits both
    // count as not a number.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } bad[] = {
        {{"--port", "70000"}, "--port: 70000 is out of range (0 to 65535)"},
        {{"--port", "12ab"}, "--port: \"12ab\" is not a number"},
        {{"--port", " 5"}, "--port: \" 5\" is not a number"},
        {{"--port", "99999999999999999999"}, "--port: \"99999999999999999999\" is not a number"},
        {{"--port"}, "--port needs a value"},
        {{"--synthetic", "-3"}, "--synthetic: -3 is out of range (0 to 1000000)"},
        {{"--synthetic", "3:-1"}, "--synthetic: -1 is out of range (0 to 100000)"},
        {{"--synthetic", "x:1"}, "--synthetic: \"x\" is not a number"},
        {{"--max-body", "-1"}, "--max-body: -1 is out of range (0 to 4294967295)"},
        {{"--max-body", "1M"}, "--max-body: \"1M\" is not a number"},
        {{"--max-sessions", "0"}, "--max-sessions: 0 is out of range (1 to 10000)"},
        {{"--idle-timeout", "-5"}, "--idle-timeout: -5 is out of range (1 to 2000000)"},
        {{"--user", "nocolon"}, "--user wants LOGIN:PASSWORD"},
        {{"--user", "admin:"}, "user admin without a password"},
        {{"--user", ":pw"}, "user without a login"},
        {{"--data", "/nonexistent"}, "cannot read the data file /nonexistent"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& c : bad) {
        // A fresh result for each case, so nothing parsed earlier can influence the next one.
        TTsCommandLine x;
        EXPECT_FALSE(TsParseCommandLine(c.args, x, error)) << c.args[0];
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(TsParseCommandLine({"--fault", "boom"}, cl, error));
    EXPECT_FALSE(error.empty());
}

TEST(TsProgramTest, DataFileUserLineWithoutAPasswordIsAnError)
{
    char path[] = "/tmp/ts-data-XXXXXX";
    // mkstemp writes the real name over the X characters, so path must be a writable array and
    // names the actual file from here on.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "# demo\nuser admin 123456\nuser operator\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
    TTsCommandLine cl;
    std::string error;
    EXPECT_FALSE(TsReadDataFile(path, cl, error));
    // Comment lines count too: the faulty line is the third, after "# demo" and the admin line.
    EXPECT_EQ(error, std::string(path) + ":3: user operator without a password");
    ::unlink(path);
}

TEST(TsProgramTest, DemoUsersFileLogsTheDemoEmployeesIn)
{
    TTsCommandLine cl;
    std::string error;
    ASSERT_TRUE(TsParseCommandLine({"--data", MIRVALE_TESTSERVER_DEMO_USERS}, cl, error)) << error;
    // Set after parsing so that the test takes a free port, which server.Port() then reports.
    cl.options.port = 0;
    TTestServer server(cl.options);
    ASSERT_TRUE(server.Start());
    for (const char* user : {"admin:123456", "operator:qwerty", "system:system"}) {
        std::string u(user);
        // Each login gets a connection of its own; request 3 is answered with 0x83 when it
        // succeeds.
        TTsClient c(server.Port());
        size_t colon = u.find(':');
        EXPECT_EQ(c.Call(3, TsLoginBody(u.substr(0, colon), u.substr(colon + 1))).code, 0x83) << user;
    }
}
