#pragma once
// Faults injected into the answers, for tests of the client's link.
// Text form (command line --fault, control command "fault"):
//   KIND[,req=N|*][,skip=N][,times=N][,code=N][,ms=N][,bytes=N][,text=...]
// text= takes the rest of the line, commas included.
#include <cstdint>
#include <string>

enum class TTsFaultKind {
    Error,     // answer 0xF1 with code and text instead of handling the request
    Marker,    // the answer's first byte is not 0x5C
    SeqAhead,  // the answer carries the request's sequence number + 1
    SeqBehind, // an answer with the sequence number - 1 first, then the right answer
    Delay,     // wait ms before answering
    NoAnswer,  // handle the request, send nothing
    Close,     // send the first `bytes` bytes of the answer, then close the connection
    Split,     // send the answer one byte per segment
    Reset,     // answer nothing and abort the connection (RST): a socket error at the client
};

struct TTsFault {
    TTsFaultKind kind = TTsFaultKind::Error;
    int request = -1;  // request code, -1 any
    int skip = 0;      // matching requests that pass untouched first
    int times = -1;    // how many matching requests it hits; -1 all
    int32_t code = 1;  // error code (Error)
    std::string text;  // error text, cp1251 (Error)
    int ms = 0;        // Delay
    int bytes = 0;     // Close

    // Counts a request of this code; true when the fault hits it.
    bool Hit(int requestCode);
};

// Parses the text form (UTF-8 text converted to cp1251); raises std::invalid_argument.
TTsFault TsParseFault(const std::string& spec);
