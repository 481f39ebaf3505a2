#pragma once
#include "common/Graphics.h"

// A text style as the tag-text builders take it: text colour and font.
struct TTextStyle {
    TColor TextColor = clWindowText;
    TFont Font;
};

// The text styles that non-visual code (cards, report texts) reads, by the styles module's component
// names ("csColMain", "csColTitle", ...). The styles module fills it; an unknown name gives the default style.
class TStyleTable {
public:
    static TTextStyle Get(const UnicodeString& name);
    static void Set(const UnicodeString& name, const TTextStyle& style);
    static void Clear();
};
