#pragma once
// A blocking loopback client for the server's tests: sends request frames, reads answer frames.
#include "TsWire.h"

#include <cstdint>
#include <string>

struct TTsAnswerFrame {
    bool ok = false; // false: nothing complete arrived in time, or the connection closed
    uint8_t marker = 0;
    uint8_t code = 0;
    uint16_t seq = 0;
    TTsBytes body;
    TTsBytes raw; // the whole frame as received

    int32_t ErrorCode() const;
    std::string ErrorText() const; // cp1251
};

class TTsClient {
public:
    explicit TTsClient(uint16_t port, int timeoutMs = 3000);
    ~TTsClient();
    bool Connected() const { return fd_ >= 0; }

    // Sends the request with the next sequence number (first 1) and reads one answer.
    TTsAnswerFrame Call(uint8_t code, const TTsBytes& body = {});
    void SendRaw(const TTsBytes& bytes);
    TTsAnswerFrame Read();
    // Reads whatever arrives until the peer closes or the time-out; the bytes received.
    TTsBytes ReadAll();
    // After the peer went away: the errno of the next receive (ECONNRESET for a reset), 0 for a plain close.
    int EndError();
    void Close();
    uint16_t& Seq() { return seq_; }

    // The usual opening: ping with the version, login, identification. True when all passed.
    bool Open(const std::string& login, const std::string& password, const std::string& computer);
    int32_t employee = 0;
    int32_t computer = 0;

private:
    int fd_ = -1;
    uint16_t seq_ = 0;
};

TTsBytes TsStrBody(const std::string& cp1251);
TTsBytes TsLoginBody(const std::string& login, const std::string& password);
