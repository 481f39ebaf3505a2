#pragma once
// Text helpers shared by the entity tables: name comparison and the styled parts of cards.
#include "platform/Types.h"

// Whether two Windows-1251 texts are equal after trimming blanks and control characters on both
// sides, letter case ignored (Cyrillic included).
bool SameTrimmedText(const AnsiString& a, const AnsiString& b);
// The same without trimming.
bool SameText(const AnsiString& a, const AnsiString& b);

// The text in the colour and font of the named style. The text is record or operator text and is
// quoted, so that a "<" of its own never opens a tag.
UnicodeString StyledText(const char* style, const UnicodeString& text);
// The colour tag that returns to black between the parts of a card.
UnicodeString BlackTag();
