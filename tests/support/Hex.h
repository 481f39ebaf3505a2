#pragma once
// Golden bytes spelled out in tests: "5F 08 00" -> {0x5F, 0x08, 0x00}; blanks are ignored.
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> Hex(const char* text)
{
    std::vector<uint8_t> out;
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}
