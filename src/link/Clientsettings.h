#pragma once
// The settings text (name=value lines) and the workstation settings kept in it.
#include "platform/Types.h"

#include <QStringList>
#include <set>
#include <vector>

// Lines of the form name=value with typed reads and writes. Names are compared without regard
// to letter case; the first line with a name counts.
class TSettings {
public:
    explicit TSettings(const UnicodeString& text);
    virtual ~TSettings();

    // The default also for an empty value.
    UnicodeString ReadString(const UnicodeString& name, const UnicodeString& def) const;
    // Removes the line with that name, then appends name=value at the end.
    void WriteString(const UnicodeString& name, const UnicodeString& value);
    // Raise Exception when the value is not a number of the kind read.
    int ReadInteger(const UnicodeString& name, int def) const;
    void WriteInteger(const UnicodeString& name, int value);
    double ReadFloat(const UnicodeString& name, double def) const;   // "." or "," as separator
    // General form with "."; more digits where fifteen would not read back to the same value.
    // A value that is not finite raises.
    void WriteFloat(const UnicodeString& name, double value);
    TDateTime ReadDateTime(const UnicodeString& name, TDateTime def) const;
    void WriteDateTime(const UnicodeString& name, TDateTime value);
    bool ReadBool(const UnicodeString& name, bool def) const;
    void WriteBool(const UnicodeString& name, bool value);
    // "1, 2,x" -> {0, 1, 2}: pieces that are no integer count as 0.
    void ReadSetInt(const UnicodeString& name, std::set<int>& values) const;
    void WriteSetInt(const UnicodeString& name, const std::set<int>& values);
    // "1.5;2,25;x;3" -> {1.5, 2.25}: reading stops at the first piece that is no number.
    void ReadListDbl(const UnicodeString& name, std::vector<double>& values) const;
    void WriteListDbl(const UnicodeString& name, const std::vector<double>& values);

    // Every line followed by CR LF, then one more CR LF.
    UnicodeString GetText() const;
    // Items holding blanks, quotes or the delimiter are double-quoted.
    UnicodeString GetDelimitedText(QChar delimiter) const;
    void SetDelimitedText(const UnicodeString& text, QChar delimiter);

    const QStringList& Lines() const { return lines_; }

private:
    int IndexOfName(const UnicodeString& name) const;

    QStringList lines_;
};

// The workstation's own settings, kept as a settings text in the registry value
// "ClientSettings" of the section "System".
class TCSettings {
public:
    static constexpr bool DefShowSysCode = false;
    static constexpr bool DefLangChange = false;
    static constexpr int DefMainProtDays = 0;
    static constexpr int DefMapLineType = 0;
    static constexpr int DefMinInterval = 1;
    static constexpr int DefFontHeight = -14;
    static constexpr int DefStopping = 1;
    static constexpr int DefStoppingTime = 0;
    static constexpr int DefNotWorkingTime = 1;
    static constexpr int DefWeekend = 1;
    static constexpr int DefHoliday = 1;
    static constexpr bool DefCaseSense = true;
    static constexpr bool DefCircled = true;
    static constexpr int DefSearchAllWords = 1;
    static constexpr int DefSearchFullWord = 1;
    static constexpr int DefSearchStartType = 1;
    static constexpr int DefSearchResult = 1;
    static const TDateTime DefWorkTimeFrom;   // 09:00
    static const TDateTime DefWorkTimeTo;     // 18:00

    explicit TCSettings(const UnicodeString& text);

    // Reads every member from the text, missing or empty values taking their defaults. A value of
    // the wrong kind takes its default too, and is written to the event log.
    void SetCompParams(const UnicodeString& text);
    UnicodeString GetCompParams() const;
    // "с 9 часов 00 минут до 18 часов 00 минут"
    UnicodeString WorkingTimeStr() const;

    bool ShowSysCode = DefShowSysCode;
    bool LangChange = DefLangChange;
    int MainProtDays = DefMainProtDays;
    int MapLineType = DefMapLineType;
    int MinInterval = DefMinInterval;
    int FontHeight = DefFontHeight;
    int Weekend = DefWeekend;
    int Holiday = DefHoliday;
    int Stopping = DefStopping;
    int StoppingTime = DefStoppingTime;
    int NotWorkingTime = DefNotWorkingTime;
    TDateTime WorkTimeFrom = 0;
    TDateTime WorkTimeTo = 0;
    bool CaseSense = DefCaseSense;
    bool Circled = DefCircled;
    int SearchAllWords = DefSearchAllWords;
    int SearchFullWord = DefSearchFullWord;
    int SearchStartType = DefSearchStartType;
    int SearchResult = DefSearchResult;
};
