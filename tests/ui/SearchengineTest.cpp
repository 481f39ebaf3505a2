/*
 * Runs searches over a small tree list and checks which rows end up selected, along with the
 * splitting of queries into words, the option texts and the stored search history. The fixture
 * fills five rows and hands its own settings object to the search through TCData::Settings, so a
 * test sets the options first and then searches. The selection left by one search is the starting
 * point of the next in the step-by-step mode, which makes the order of calls inside a test matter.
 * History is kept in a temporary configuration folder that is new for each test.
 */
#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/Regutils.h"
#include "platform/ConfigFolder.h"
#include "platform/Exception.h"
#include "platform/TreeList.h"
#include "ui/Searchengine.h"
#include "support/TestApp.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<QString> Lines(const TStrings& s)
{
    std::vector<QString> v;
    for (int i = 0; i < s.Count(); ++i)
        v.push_back(s.Strings(i));
    return v;
}

class SearchengineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(dir.isValid());
        // The history tests write stored settings, so the configuration folder is redirected to
        // the temporary one before anything is read or written.
        qputenv(ConfigFolderVariable, dir.path().toUtf8());
        TCData::Settings = &settings;
        list = std::make_unique<TcxTreeList>();
        list->SetMultiSelect(true);
        list->CreateColumn("Name");
        list->CreateColumn("RegNum");
        list->CreateColumn("Info");
        // The third column holds the same word in all five rows but is hidden, so a search that
        // looked into it would select the whole list.
        list->Columns(2)->SetVisible(false);
        for (const auto& [name, reg] : std::vector<std::pair<QString, QString>>{
                 {"Газель белая", "A123BC77"},       // 0
                 {"Газель синяя", "B456OP99"},       // 1
                 {"Камаз белый", "E789KX77"},        // 2
                 {"Иванов-Петров груз", "K001MM50"}, // 3
                 {"Иванов груз", "M002MM50"}}) {     // 4
            TcxTreeListNode* n = list->Add();
            n->SetTexts(0, name);
            n->SetTexts(1, reg);
            n->SetTexts(2, "скрытое");
        }
    }
    // The settings object is a member of the fixture and dies with it, so the global pointer must
    // not outlive the test.
    void TearDown() override { TCData::Settings = nullptr; }

    // Search options: all-words, full-word, result mode.
    void Options(int allWords, int fullWord, int result, bool caseSense = false, bool circled = false)
    {
        // The numbers run against the name: 0 asks for all the words and 1 for at least one of
        // them. For SearchFullWord, 0 means substring and 1 whole word; for SearchResult, 0
        // selects all matches and 1 only the next one.
        settings.SearchAllWords = allWords;
        settings.SearchFullWord = fullWord;
        settings.SearchResult = result;
        settings.CaseSense = caseSense;
        settings.Circled = circled;
    }
    std::vector<int> Selected() const
    {
        std::vector<int> rows;
        for (int i = 0; i < list->SelectionCount(); ++i)
            rows.push_back(list->Selections(i)->Index());
        // Sorted so that the comparison does not depend on the order in which the list reports its
        // selection.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int> Search(const QString& query, bool fromSelected = false)
    {
        // The returned flag is dropped here; tests that care about it call SearchTreeList
        // themselves.
        SearchTreeList(list.get(), query, 1, fromSelected);
        return Selected();
    }

    QTemporaryDir dir;
    TCSettings settings{UnicodeString()};
    std::unique_ptr<TcxTreeList> list;
};

using Rows = std::vector<int>;

TEST_F(SearchengineTest, WordsAreLettersAndDigits)
{
    // Two kinds of separator show here. Blank, hyphen, comma, full stop and semicolon end a word,
    // while "_" and "@" are dropped without splitting, so "a_b" gives the one word "ab".
    const std::pair<QString, std::vector<QString>> cases[] = {
        {"А 123-ВС", {"А", "123", "ВС"}},
        {"a_b", {"ab"}},
        {"x@y z", {"xy", "z"}},
        {"ёж,Ёлка.", {"ёж", "Ёлка"}},
        {" -- ,.; ", {}},
    };
    for (const auto& [query, words] : cases) {
        TStrings w;
        SplitSearchWords(query, w);
        EXPECT_EQ(Lines(w), words) << query.toStdString();
    }
}

TEST_F(SearchengineTest, AllOrAnyWordsAsSubstrings)
{
    Options(0, 0, 0);
    EXPECT_EQ(Search("газель БЕЛ"), Rows({0}));
    // The words may match in different columns: row 0 has "бел" in its name and "77" in its plate,
    // and so has row 2. Row 1 has neither.
    EXPECT_EQ(Search("бел 77"), Rows({0, 2}));
    Options(1, 0, 0);
    // With any word enough, "синяя" brings row 1 and "камаз" row 2.
    EXPECT_EQ(Search("камаз синяя"), Rows({1, 2}));
    // With case sensitivity on, "газель" no longer matches "Газель" in rows 0 and 1.
    Options(0, 0, 0, true);
    EXPECT_EQ(Search("газель"), Rows({}));
    // Hidden columns are not searched.
    EXPECT_EQ(Search("скрытое"), Rows({}));
}

TEST_F(SearchengineTest, WholeWordsAreCutAtBlanksOnly)
{
    Options(0, 1, 0);
    // A hyphen splits a query but not the text of a row, so "Иванов-Петров" in row 3 is one word
    // and does not equal "иванов". Row 4 has the name standing alone.
    EXPECT_EQ(Search("иванов"), Rows({4}));
    EXPECT_EQ(Search("груз"), Rows({3, 4}));
}

TEST_F(SearchengineTest, CyrillicPlateFindsTheStoredLatinForm)
{
    Options(0, 1, 0);
    // The query is typed in Cyrillic letters, while row 0 stores "A123BC77" in Latin ones of the
    // same shape.
    EXPECT_EQ(Search("А123ВС77"), Rows({0}));
    Options(0, 0, 0);
    EXPECT_EQ(Search("е789"), Rows({2}));
    // "Щ" has no Latin letter of the same shape, so there is no stored form it could match.
    EXPECT_EQ(Search("Е78Щ"), Rows({}));
}

TEST_F(SearchengineTest, NextResultStepsThroughTheMatches)
{
    Options(0, 0, 1);
    // Nothing is selected yet, so the search starts at the top and stops at row 0, although row 2
    // matches too.
    EXPECT_EQ(Search("77"), Rows({0}));
    EXPECT_EQ(Search("77", true), Rows({0}));   // from the selected row itself
    // Without the from-selected flag the search begins after row 0 and reaches row 2.
    EXPECT_EQ(Search("77"), Rows({2}));
    // No match follows row 2 and wrapping is off, so the search fails and also clears the
    // selection and the focus.
    EXPECT_FALSE(SearchTreeList(list.get(), "77", 1, false));
    EXPECT_EQ(Selected(), Rows({}));
    EXPECT_EQ(list->FocusedNode(), nullptr);

    // The failed search left nothing selected, so the circled run starts again from the top: 0,
    // then 2, then round to 0.
    Options(0, 0, 1, false, true);
    EXPECT_EQ(Search("77"), Rows({0}));
    EXPECT_EQ(Search("77"), Rows({2}));
    EXPECT_EQ(Search("77"), Rows({0}));   // wraps round

    // Row 2 is now hidden and is skipped. Starting after row 0, the search goes round and comes
    // back to row 0 itself.
    list->Items(2)->SetVisible(false);
    EXPECT_EQ(Search("77"), Rows({0}));
}

TEST_F(SearchengineTest, QueryWithoutWordsSelectsNothing)
{
    Options(0, 0, 0);
    // A row is selected beforehand to show that a query without words clears the old selection
    // instead of leaving it.
    list->Items(1)->SetSelected(true);
    EXPECT_FALSE(SearchTreeList(list.get(), " - ; ", 1, false));
    EXPECT_EQ(Selected(), Rows({}));
}

TEST_F(SearchengineTest, OptionTextsAndTheirErrors)
{
    TStrings items;
    FillSearchResult(items);
    EXPECT_EQ(Lines(items),
              std::vector<QString>({"Выделять все результаты", "Выделять следующий найденный результат"}));
    // Each text carries its option value as the attached object.
    EXPECT_EQ(items.Objects(0), 0);
    EXPECT_EQ(items.Objects(1), 1);
    EXPECT_EQ(SearchStartTypeToStr(1), "Искать по кнопке \"Поиск\"");
    EXPECT_EQ(SearchFullWordToStr(0), "Искать как подстроку");
    EXPECT_EQ(SearchAllWordsToStr(1), "Искать любое из введённых");
    // The valid values are 0 and 1, so 2 is the first one out of range. Three functions share one
    // message and the fourth has its own.
    const std::pair<UnicodeString (*)(int), const char*> bad[] = {
        {SearchAllWordsToStr, "Неверный тип поиска: 2"},
        {SearchFullWordToStr, "Неверный тип поиска: 2"},
        {SearchStartTypeToStr, "Неверный тип поиска: 2"},
        {SearchResultToStr, "Неверный тип вывода результатов: 2"},
    };
    for (const auto& [f, text] : bad) {
        try {
            f(2);
            ADD_FAILURE() << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(text));
        }
    }
}

TEST_F(SearchengineTest, HistoryKeepsTheBoxOrderThenTheRestCutTo20)
{
    // The stored text has no final line break. A save that wrote would add one, as the next save
    // does, so the unchanged text below proves that nothing was written.
    WriteRegStr(RegSystemSection, RegSearch, "a\r\nb\r\nc");
    TStrings box;
    LoadSearchHistory(box);
    EXPECT_EQ(Lines(box), std::vector<QString>({"a", "b", "c"}));

    // Reused lines only, in the stored order: nothing is written.
    SaveSearchHistory(box);
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegSearch, ""), "a\r\nb\r\nc");

    // A new query at the top, a used one moved up, a doubled line.
    TStrings box2;
    // The box lines come first without the repeat, giving "new", "c". The stored lines not yet
    // used follow in their old order, "a", "b".
    for (const char* l : {"new", "c", "new"})
        box2.Add(l);
    SaveSearchHistory(box2);
    EXPECT_EQ(Lines(box2), std::vector<QString>({"new", "c", "a", "b"}));
    EXPECT_EQ(ReadRegStr(RegSystemSection, RegSearch, ""), "new\r\nc\r\na\r\nb\r\n");

    QString many;
    // Twenty stored lines plus the new one make 21, so the oldest, "q19", falls off and "q18" ends
    // up at index 19.
    for (int i = 0; i < 20; ++i)
        many += QString("q%1\r\n").arg(i);
    WriteRegStr(RegSystemSection, RegSearch, many);
    TStrings box3;
    box3.Add("latest");
    SaveSearchHistory(box3);
    // A shorter list must stop the test here, since index 19 is read below.
    ASSERT_EQ(box3.Count(), SearchHistoryLimit);
    EXPECT_EQ(box3.Strings(0), "latest");
    EXPECT_EQ(box3.Strings(19), "q18");
}

} // namespace
