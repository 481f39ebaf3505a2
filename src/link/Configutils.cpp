/*
 * Splits database names of the form server:path, joins code sets into text and cuts texts into
 * words. Both database helpers rest on the same colon search, so the server and file parts agree
 * on where a name divides. The word splitter keeps its text, delimiters and empty-word flag, and
 * rebuilds its word list when a setter changes one of them.
 */
#include "link/Configutils.h"

#include "platform/DateTime.h"

#include <cmath>

namespace {

// Position of the colon that separates server and path, or -1 when there is no server part.
qsizetype ServerColon(const UnicodeString& path)
{
    const qsizetype p = path.indexOf(u':');
    if (p < 0)
        return -1;
    // A separator right after a one-letter prefix marks a drive: "C:/a.fdb" has no server part,
    // while "srv:/a.fdb" splits at index 3.
    if (p == 1 && path.size() > 2 && (path[2] == u'\\' || path[2] == u'/'))
        return -1;
    return p;
}

}  // namespace

UnicodeString ExtractFBServer(const UnicodeString& dbPath)
{
    const qsizetype p = ServerColon(dbPath);
    return p < 0 ? UnicodeString() : dbPath.left(p);
}

UnicodeString ExtractFBFileName(const UnicodeString& dbPath)
{
    const qsizetype p = ServerColon(dbPath);
    return p < 0 ? dbPath : dbPath.mid(p + 1);
}

UnicodeString CodesToString(const std::set<int>* codes)
{
    UnicodeString s;
    if (!codes)
        return s;
    for (int code : *codes) {
        if (!s.isEmpty())
            s += u',';
        s += QString::number(code);
    }
    return s;
}

// --- TWordExtractor ---

TWordExtractor::TWordExtractor(const UnicodeString& text, const UnicodeString& delimiters, bool useEmpty,
                               bool parseNow)
    : delimiters_(delimiters), text_(text), useEmpty_(useEmpty)
{
    if (parseNow)
        ParseString();
}

TWordExtractor::~TWordExtractor() = default;

void TWordExtractor::ParseString()
{
    words_.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        if (!IsDelimiter(text_[i]))
            continue;
        // Without useEmpty, "a,,b" gives two words; with it three, the middle one empty.
        if (i > start || useEmpty_)
            words_.append(text_.mid(start, i - start));
        start = i + 1;
    }
    // The last word has no delimiter after it; with useEmpty an empty text still yields one empty
    // word.
    if (text_.size() > start || useEmpty_)
        words_.append(text_.mid(start));
}

void TWordExtractor::SetDelimiters(const UnicodeString& delimiters)
{
    if (delimiters == delimiters_)
        return;
    delimiters_ = delimiters;
    ParseString();
}

void TWordExtractor::SetUseEmpty(bool useEmpty)
{
    if (useEmpty == useEmpty_)
        return;
    useEmpty_ = useEmpty;
    ParseString();
}

void TWordExtractor::SetStr(const UnicodeString& text)
{
    if (text == text_)
        return;
    text_ = text;
    ParseString();
}

UnicodeString TWordExtractor::GetWords(int index) const
{
    if (index < 0 || index >= words_.size())
        return UnicodeString();
    return words_[index];
}
