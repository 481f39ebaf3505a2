/*
 * Keeps items in the order they were added and converts them to and from one block of text;
 * SetText fills through the virtual AddObject like other additions.
 */
#include "platform/Strings.h"

int TStrings::AddObject(const UnicodeString& text, intptr_t object)
{
    items_.push_back({text, object});
    return Count() - 1;
}

UnicodeString TStrings::Text() const
{
    UnicodeString text;
    for (const TItem& item : items_)
        text += item.text + QStringLiteral("\r\n");
    return text;
}

void TStrings::SetText(const UnicodeString& text)
{
    BeginUpdate();
    Clear();
    QString line;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            Add(line);
            line.clear();
            // CR LF is one line end: "a\r\nb" gives "a" and "b", without an empty line between.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        Add(line);
    EndUpdate();
}

int TStrings::IndexOf(const UnicodeString& text) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].text == text)
            return int(i);
    return -1;
}
