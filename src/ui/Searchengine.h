#pragma once
#include "platform/Strings.h"
#include "platform/Types.h"

class TcxTreeList;

// Search over the rows of a tree list for the words the operator typed. The options are the
// workstation settings, read at every call. The key column is the registration number: a word that
// does not match literally is tried once more in a plate's stored form.

UnicodeString SearchAllWordsToStr(int value);
UnicodeString SearchFullWordToStr(int value);
UnicodeString SearchStartTypeToStr(int value);
UnicodeString SearchResultToStr(int value);

// Inside one update: the list emptied, then the texts of 0 and 1 with their values as objects.
void FillSearchAllWords(TStrings& items);
void FillSearchFullWord(TStrings& items);
void FillSearchStartType(TStrings& items);
void FillSearchResult(TStrings& items);

// The search box's history: section "System", value "Search", at most 20 lines.
constexpr int SearchHistoryLimit = 20;
void LoadSearchHistory(TStrings& items);
// The box's lines in their order, then the stored lines not among them, cut to 20; the box takes
// the result, and it is written when it differs from what is stored.
void SaveSearchHistory(TStrings& items);

// Letters and digits make words; blanks and the punctuation from 32 to 63 end them; any other
// character is dropped ("a_b" is one word "ab").
void SplitSearchWords(const UnicodeString& query, TStrings& words);
// Appends the words of the row's visible columns, each cell cut at every blank (empty pieces too).
void CollectRowWords(TStrings& words, const TcxTreeList* list, int row, int skipColumn);
bool ContainsText(const UnicodeString& text, const UnicodeString& word);
bool ListContainsWord(const TStrings& words, const UnicodeString& word);

// Selects the rows found; true when rows are selected afterwards. fromSelected starts the search for
// the next result at the last selected row itself instead of the row after it.
bool SearchTreeList(TcxTreeList* list, const UnicodeString& query, int keyColumn, bool fromSelected);
