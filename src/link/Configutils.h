#pragma once
// Small helpers of the configuration units: database names, the system clock, code lists and
// a text splitter.
#include "common/Utilslib.h"
#include "platform/Types.h"

#include <QStringList>
#include <set>

// "server:path" splits into server and path; a drive-letter path ("C:\..." or "C:/...") and a text
// without a colon have no server part.
UnicodeString ExtractFBServer(const UnicodeString& dbPath);
UnicodeString ExtractFBFileName(const UnicodeString& dbPath);

// SetWindowsTime, the setting of the system clock from a local time, is the utility library's.

// Members in ascending order, joined with ",".
UnicodeString CodesToString(const std::set<int>* codes);

// Splits a text at any of the delimiter characters.
class TWordExtractor {
public:
    TWordExtractor(const UnicodeString& text, const UnicodeString& delimiters, bool useEmpty = false,
                   bool parseNow = true);
    virtual void ParseString();
    virtual ~TWordExtractor();

    void SetDelimiters(const UnicodeString& delimiters);
    void SetUseEmpty(bool useEmpty);
    void SetStr(const UnicodeString& text);
    int GetCount() const { return int(words_.size()); }
    UnicodeString GetWords(int index) const;
    UnicodeString operator[](int index) const { return GetWords(index); }
    bool IsDelimiter(QChar c) const { return delimiters_.contains(c); }

private:
    QStringList words_;
    UnicodeString delimiters_;
    UnicodeString text_;
    bool useEmpty_;
};
