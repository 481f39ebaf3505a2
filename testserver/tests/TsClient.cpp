/*
 * Talks to a server on the loopback address over one blocking TCP socket, held in fd_, where -1
 * means there is none. Call builds a frame with the next sequence number, sends it and takes the
 * next frame that arrives as the answer, without comparing sequence numbers. Open chains three
 * such calls and passes the employee number from the login answer into the identification request.
 */
#include "TsClient.h"

#include "TsStore.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

int32_t TTsAnswerFrame::ErrorCode() const
{
    // An answer that is not a 0xF1 error, or is too short to hold the number, also gives 0.
    if (code != 0xF1 || body.size() < 4)
        return 0;
    TTsReader r(body);
    return r.I32();
}

std::string TTsAnswerFrame::ErrorText() const
{
    if (code != 0xF1 || body.size() < 8)
        return {};
    TTsReader r(body);
    r.I32();
    return r.Str();
}

TTsClient::TTsClient(uint16_t port, int timeoutMs)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Whole seconds, then the rest in microseconds: 2500 ms becomes 2 s and 500000 us.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TTsClient::~TTsClient()
{
    Close();
}

void TTsClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TTsClient::SendRaw(const TTsBytes& bytes)
{
    // MSG_NOSIGNAL turns a write to a closed peer into a failed send; otherwise SIGPIPE could end
    // the test process.
    if (fd_ >= 0)
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

TTsAnswerFrame TTsClient::Call(uint8_t code, const TTsBytes& body)
{
    SendRaw(TsBuildFrame(kTsRequestMarker, code, ++seq_, body));
    return Read();
}

TTsAnswerFrame TTsClient::Read()
{
    TTsAnswerFrame a;
    auto readExact = [&](size_t n) {
        while (n > 0) {
            uint8_t buf[4096];
            // Asking for at most n bytes leaves the start of a following frame in the socket for
            // the next Read.
            ssize_t got = ::recv(fd_, buf, std::min(n, sizeof buf), 0);
            if (got <= 0)
                return false;
            a.raw.insert(a.raw.end(), buf, buf + got);
            n -= size_t(got);
        }
        return true;
    };
    if (fd_ < 0 || !readExact(kTsHeaderSize))
        return a;
    TTsFrameHeader h = TsParseHeader(a.raw.data());
    a.marker = h.marker;
    a.code = h.code;
    a.seq = h.seq;
    // If the body is cut short, the header fields and raw stay filled but ok remains false.
    if (!readExact(h.length))
        return a;
    a.body.assign(a.raw.begin() + kTsHeaderSize, a.raw.end());
    a.ok = true;
    return a;
}

TTsBytes TTsClient::ReadAll()
{
    TTsBytes all;
    uint8_t buf[4096];
    for (;;) {
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0)
            break;
        all.insert(all.end(), buf, buf + got);
    }
    return all;
}

int TTsClient::EndError()
{
    uint8_t buf[256];
    for (;;) {
        // Data still queued is read and dropped first; a time-out comes back as EAGAIN, not 0.
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got == 0)
            return 0;
        if (got < 0)
            return errno;
    }
}

TTsBytes TsStrBody(const std::string& cp1251)
{
    TTsWriter w;
    w.Str(cp1251);
    return std::move(w.Bytes());
}

TTsBytes TsLoginBody(const std::string& login, const std::string& password)
{
    TTsWriter w;
    w.Str(TsCp(login));
    w.Str(TTsStore::Digest(TsCp(password)));
    return std::move(w.Bytes());
}

bool TTsClient::Open(const std::string& login, const std::string& password, const std::string& name)
{
    if (Call(1, TsStrBody("0.83")).code != 0xF0)
        return false;
    TTsAnswerFrame a = Call(3, TsLoginBody(login, password));
    // The body must be exactly five bytes, though only the leading four, the employee number, are
    // read here.
    if (a.code != 0x83 || a.body.size() != 5)
        return false;
    TTsReader r(a.body);
    employee = r.I32();
    TTsWriter w;
    w.I32(employee);
    w.Str(TsCp(name));
    a = Call(4, w.Bytes());
    if (a.code != 0x84 || a.body.size() != 4)
        return false;
    TTsReader c(a.body);
    computer = c.I32();
    return true;
}
