/*
 * Parses a textual fault description into a TTsFault and decides, request by request, whether that
 * fault applies. Parsing fills in a value whose counters Hit then uses up, so a fault has a
 * lifetime counted in matching requests. Carrying out the effect of a hit is left to the caller.
 */
#include "TsFaults.h"

#include "TsStore.h"

#include <stdexcept>

// Changes the counters, so it must be called once per request. With skip=1 and times=2, the first
// matching request passes, the next two are hit and later ones pass. Requests with another code
// return early and use up neither counter.
bool TTsFault::Hit(int requestCode)
{
    if (request >= 0 && request != requestCode)
        return false;
    if (skip > 0) {
        --skip;
        return false;
    }
    if (times == 0)
        return false;
    // A negative count is not decremented, so such a fault never runs out.
    if (times > 0)
        --times;
    return true;
}

namespace {

// Base 0 takes decimal, 0x hexadecimal and octal with a leading zero, so "010" is 8. Trailing
// characters, empty text and values outside int all end in the same invalid_argument.
int Number(const std::string& key, const std::string& value)
{
    try {
        size_t used = 0;
        int v = std::stoi(value, &used, 0);
        if (used == value.size())
            return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("fault: " + key + "=" + value + " is not a number");
}

} // namespace

// Keys that are not given keep the defaults of TTsFault, and a repeated key overwrites the earlier
// value. Unknown kinds and keys raise an error, so a mistyped fault does not go unnoticed.
TTsFault TsParseFault(const std::string& spec)
{
    TTsFault f;
    size_t comma = spec.find(',');
    std::string kind = spec.substr(0, comma);
    if (kind == "error")
        f.kind = TTsFaultKind::Error;
    else if (kind == "marker")
        f.kind = TTsFaultKind::Marker;
    else if (kind == "seq+1")
        f.kind = TTsFaultKind::SeqAhead;
    else if (kind == "seq-1")
        f.kind = TTsFaultKind::SeqBehind;
    else if (kind == "delay")
        f.kind = TTsFaultKind::Delay;
    else if (kind == "noanswer")
        f.kind = TTsFaultKind::NoAnswer;
    else if (kind == "close")
        f.kind = TTsFaultKind::Close;
    else if (kind == "split")
        f.kind = TTsFaultKind::Split;
    else if (kind == "reset")
        f.kind = TTsFaultKind::Reset;
    else
        throw std::invalid_argument("fault: unknown kind \"" + kind + "\"");

    size_t pos = comma == std::string::npos ? spec.size() : comma + 1;
    while (pos < spec.size()) {
        // The search for the equals sign does not stop at a comma, so "skip,times=2" is read as
        // the unknown key "skip,times" and refused.
        size_t eq = spec.find('=', pos);
        if (eq == std::string::npos)
            throw std::invalid_argument("fault: \"" + spec.substr(pos) + "\" is not key=value");
        std::string key = spec.substr(pos, eq - pos);
        // Must be tested before the next comma is looked for, since the text may contain commas.
        // Nothing after it is parsed, so text= has to come last.
        if (key == "text") {
            f.text = TsCp(spec.substr(eq + 1));
            break;
        }
        size_t end = spec.find(',', eq);
        if (end == std::string::npos)
            end = spec.size();
        std::string value = spec.substr(eq + 1, end - eq - 1);
        // Steps over the comma. After the last pair this lies past the end and finishes the loop;
        // a single trailing comma is accepted too.
        pos = end + 1;
        if (key == "req")
            f.request = value == "*" ? -1 : Number(key, value);
        else if (key == "skip")
            f.skip = Number(key, value);
        else if (key == "times")
            f.times = Number(key, value);
        else if (key == "code")
            f.code = Number(key, value);
        else if (key == "ms")
            f.ms = Number(key, value);
        else if (key == "bytes")
            f.bytes = Number(key, value);
        else
            throw std::invalid_argument("fault: unknown key \"" + key + "\"");
    }
    // The default code is 1, so this is reached only through an explicit code=0. Other kinds do
    // not use the code and may carry 0.
    if (f.kind == TTsFaultKind::Error && f.code == 0)
        throw std::invalid_argument("fault: error code 0 is no error");
    return f;
}
