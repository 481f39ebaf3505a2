/*
 * Searches the rows of a tree list for typed words and keeps the history of queries.
 * SearchTreeList splits the query, walks the top-level rows, lets RowMatches test each visible one
 * and finally replaces the selection with what was found. RowMatches gathers the row's cell words
 * and asks WordHits about one query word at a time, literally first and then in normalized plate
 * form. The shared settings decide between all or any words, whole words or substrings, letter
 * case, and all results or just the next one.
 */
#include "ui/Searchengine.h"

#include "common/Clientgadget.h"
#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/Regutils.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Falls back to default settings while TCData::Settings is null, so callers need no null check.
// The fallback is built once, on first use.
const TCSettings& Settings()
{
    static const TCSettings defaults{UnicodeString()};
    const TCSettings* s = TCData::Settings;
    return s ? *s : defaults;
}

// Only 0 and 1 have a text; any other value raises the error with the number appended, so a
// damaged setting is not shown as a valid choice.
UnicodeString OptionText(int value, const char16_t* zero, const char16_t* one, const char* error)
{
    if (value == 0)
        return QString::fromUtf16(zero);
    if (value == 1)
        return QString::fromUtf16(one);
    throw Exception(QString::fromUtf8(error) + QString::number(value));
}

// The update is closed on the exception path too, otherwise the list would stay locked after a
// failing text function.
void FillTwo(TStrings& items, UnicodeString (*text)(int))
{
    items.BeginUpdate();
    try {
        items.Clear();
        items.AddObject(text(0), 0);
        items.AddObject(text(1), 1);
    } catch (...) {
        items.EndUpdate();
        throw;
    }
    items.EndUpdate();
}

void Assign(TStrings& items, const std::vector<UnicodeString>& lines)
{
    items.BeginUpdate();
    items.Clear();
    for (const UnicodeString& l : lines)
        items.Add(l);
    items.EndUpdate();
}

// Wraps one text as a list of one line, so that ListContainsWord can compare a whole key cell.
class TSingleLine : public TStrings {
public:
    explicit TSingleLine(const UnicodeString& text) { Add(text); }
};

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128 && (std::isdigit(u) || std::isalpha(u)))
        return true;
    return IsCyrillicLetter(UnicodeString(c));
}

// The line breaks keep neighbouring words apart: cells "AB" and "CD" must not match a search for
// "BC". Query words hold only letters and digits, so none can span a break.
UnicodeString Joined(const TStrings& words)
{
    UnicodeString t;
    for (int i = 0; i < words.Count(); ++i) {
        if (i)
            t += QStringLiteral("\r\n");
        t += words.Strings(i);
    }
    return t;
}

// Tests one query word against one row. The literal comparison comes first, and the plate form is
// tried only if the row has a key column.
bool WordHits(const TStrings& rowWords, const UnicodeString& word, const UnicodeString& keyText, bool hasKey,
              bool fullWord)
{
    if (fullWord) {
        if (ListContainsWord(rowWords, word))
            return true;
        if (!hasKey)
            return false;
        const AnsiString norm = NormalizeRegNumber(ToCp1251(word), false);
        // The key cell is compared as a whole here, not cut at blanks.
        return !norm.empty() && ListContainsWord(TSingleLine(keyText), FromCp1251(norm));
    }
    if (ContainsText(Joined(rowWords), word))
        return true;
    if (!hasKey)
        return false;
    const AnsiString norm = NormalizeRegNumber(ToCp1251(word), true);
    // An empty normalized word is rejected first, since every text contains the empty string and
    // each row would match.
    return !norm.empty() && ContainsText(keyText, FromCp1251(norm));
}

bool RowMatches(const TcxTreeList* list, int row, const TStrings& words, int keyColumn)
{
    const TCSettings& s = Settings();
    const bool fullWord = s.SearchFullWord == 1;
    TStrings rowWords;
    // In whole-word mode the key column is left out of the row words, so the key can match only
    // through its normalized form. In substring mode -1 skips no column and the key is also
    // searched literally.
    CollectRowWords(rowWords, list, row, fullWord ? keyColumn : -1);
    const bool hasKey = keyColumn >= 0 && keyColumn < list->ColumnCount();
    const UnicodeString keyText =
        hasKey ? list->Items(row)->Texts(list->Columns(keyColumn)->Index()) : QString();
    bool hit = false;
    for (int i = 0; i < words.Count(); ++i) {
        hit = WordHits(rowWords, words.Strings(i), keyText, hasKey, fullWord);
        // With the setting at 1 one hit is enough, so the loop stops at the first hit; otherwise
        // every word must hit and it stops at the first miss. Either way the last result is the
        // answer. For hits yes, no the first mode ends after one word with true, the second after
        // two with false.
        if (s.SearchAllWords == 1 ? hit : !hit)
            break;
    }
    return hit;
}

} // namespace

UnicodeString SearchAllWordsToStr(int value)
{
    return OptionText(value, u"Искать все введённые слова", u"Искать любое из введённых",
                      "Неверный тип поиска: ");
}

UnicodeString SearchFullWordToStr(int value)
{
    return OptionText(value, u"Искать как подстроку", u"Искать как полное слово", "Неверный тип поиска: ");
}

UnicodeString SearchStartTypeToStr(int value)
{
    return OptionText(value, u"Искать по мере ввода", u"Искать по кнопке \"Поиск\"", "Неверный тип поиска: ");
}

UnicodeString SearchResultToStr(int value)
{
    return OptionText(value, u"Выделять все результаты", u"Выделять следующий найденный результат",
                      "Неверный тип вывода результатов: ");
}

void FillSearchAllWords(TStrings& items) { FillTwo(items, SearchAllWordsToStr); }
void FillSearchFullWord(TStrings& items) { FillTwo(items, SearchFullWordToStr); }
void FillSearchStartType(TStrings& items) { FillTwo(items, SearchStartTypeToStr); }
void FillSearchResult(TStrings& items) { FillTwo(items, SearchResultToStr); }

// A missing value reads as an empty text and leaves the list empty.
void LoadSearchHistory(TStrings& items)
{
    items.BeginUpdate();
    items.Clear();
    items.SetText(ReadRegStr(RegSystemSection, RegSearch, UnicodeString()));
    items.EndUpdate();
}

// Merges by exact, case-sensitive comparison and drops duplicates. With 3 lines in the box and 20
// stored, one of them shared, the result is the 3 lines followed by the first 17 of the other 19.
void SaveSearchHistory(TStrings& items)
{
    TStrings stored;
    LoadSearchHistory(stored);
    std::vector<UnicodeString> merged;
    auto has = [&merged](const UnicodeString& l) {
        return std::find(merged.begin(), merged.end(), l) != merged.end();
    };
    for (int i = 0; i < items.Count() && int(merged.size()) < SearchHistoryLimit; ++i)
        if (!has(items.Strings(i)))
            merged.push_back(items.Strings(i));
    for (int i = 0; i < stored.Count() && int(merged.size()) < SearchHistoryLimit; ++i)
        if (!has(stored.Strings(i)))
            merged.push_back(stored.Strings(i));
    // The box is refilled only if the merge changed it, which spares its contents a needless
    // reset.
    bool same = int(merged.size()) == items.Count();
    for (int i = 0; same && i < items.Count(); ++i)
        same = merged[size_t(i)] == items.Strings(i);
    if (!same)
        Assign(items, merged);
    // By now items holds the merged list, so this compares the new history with the stored one and
    // skips an unchanged write.
    if (items.Text() != stored.Text())
        WriteRegStr(RegSystemSection, RegSearch, items.Text());
}

void SplitSearchWords(const UnicodeString& query, TStrings& words)
{
    words.BeginUpdate();
    words.Clear();
    UnicodeString word;
    for (const QChar c : query) {
        if (IsWordChar(c)) {
            // Digits lie inside the range 32 to 63 tested below, so the word test has to come
            // first. "AB-12_3" gives "AB" and "123": the hyphen ends a word, the underscore is
            // dropped.
            word += c;
        } else if (c.unicode() >= 32 && c.unicode() <= 63) {
            if (word.size() >= 1)
                words.Add(word);
            word.clear();
        }
    }
    // The last word has no separator after it and is added here.
    if (word.size() >= 1)
        words.Add(word);
    words.EndUpdate();
}

// Does not clear the list first. skipColumn is a position among the columns, while the cell text
// is fetched by the column's own Index; -1 skips nothing.
void CollectRowWords(TStrings& words, const TcxTreeList* list, int row, int skipColumn)
{
    const TcxTreeListNode* node = list->Items(row);
    for (int c = 0; c < list->ColumnCount(); ++c) {
        const TcxTreeListColumn* col = list->Columns(c);
        if (!col->Visible() || c == skipColumn)
            continue;
        for (const QString& piece : node->Texts(col->Index()).split(u' '))
            words.Add(piece);
    }
}

bool ContainsText(const UnicodeString& text, const UnicodeString& word)
{
    if (Settings().CaseSense)
        return text.contains(word, Qt::CaseSensitive);
    // Both sides are raised to upper case, so the comparison itself can stay exact.
    return text.toUpper().contains(word.toUpper(), Qt::CaseSensitive);
}

bool ListContainsWord(const TStrings& words, const UnicodeString& word)
{
    const bool caseSense = Settings().CaseSense;
    const UnicodeString w = caseSense ? word : word.toLower();
    for (int i = 0; i < words.Count(); ++i) {
        const UnicodeString line = caseSense ? words.Strings(i) : words.Strings(i).toLower();
        // The lengths must agree as well, because a locale comparison may call strings of
        // different length equal.
        if (line.size() == w.size() && QString::localeAwareCompare(line, w) == 0)
            return true;
    }
    return false;
}

// Rows are collected before the selection is touched, so an exception while matching leaves the
// old selection in place. A query without words clears the selection.
bool SearchTreeList(TcxTreeList* list, const UnicodeString& query, int keyColumn, bool fromSelected)
{
    const TCSettings& s = Settings();
    list->BeginUpdate();
    std::vector<TcxTreeListNode*> found;
    try {
        TStrings words;
        SplitSearchWords(query, words);
        if (words.Count() > 0) {
            int start = 0;
            if (s.SearchResult == 1 && list->SelectionCount() > 0) {
                const TcxTreeListNode* last = list->Selections(list->SelectionCount() - 1);
                // The start is an index among the top-level rows, so a selected child is first
                // traced up to its ancestor directly under the root.
                while (last->Parent() && last->Parent() != list->Root())
                    last = last->Parent();
                start = last->Index() + (fromSelected ? 0 : 1);
            }
            const int count = list->Count();
            int index = start;
            // Runs at most count steps, so wrapping visits each row once. With 5 rows and row 3
            // selected the order is 4, 0, 1, 2, 3, and the selected row itself is tried last.
            // Without Circled the search ends after row 4.
            for (int step = 0; step < count; ++step, ++index) {
                if (index >= count) {
                    if (!s.Circled)
                        break;
                    index = 0;
                }
                TcxTreeListNode* node = list->Items(index);
                if (node->Visible() && RowMatches(list, index, words, keyColumn)) {
                    found.push_back(node);
                    if (s.SearchResult == 1)
                        break;
                }
            }
        }
        list->ClearSelection();
        for (TcxTreeListNode* n : found)
            n->SetSelected(true);
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
    // Drops the focus as well when nothing was found, so no row looks like a result.
    if (list->SelectionCount() == 0)
        list->SetFocusedNode(nullptr);
    return list->SelectionCount() > 0;
}
