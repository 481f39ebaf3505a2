#pragma once
#include "platform/Types.h"

// Outside text (server records, operator input) inside tagged texts.
// Tags are found by their "<"; a "<" of outside text is therefore written as TagQuoteChar,
// which no tag search matches and which the renderers draw as "<". Records arrive in
// Windows-1251, which cannot carry this private-use character, so it never comes from outside.
constexpr char16_t TagQuoteChar = 0xE03C;

// The text as literal content of a tagged text.
UnicodeString QuoteTagText(const UnicodeString& text);
// A tagged text's quoted characters back to "<" (for plain-text uses of a tagged text).
UnicodeString UnquoteTagText(const UnicodeString& text);
