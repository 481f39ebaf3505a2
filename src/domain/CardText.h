#pragma once
// Pieces of the tag-formatted cards (people, contracts, employees). Text from records is quoted
// here, before any tag is put around it, so that a "<" of a name or a note is drawn as it stands.
#include "platform/Types.h"

// The record text quoted and wrapped in the colour and font of the named style of the style table.
UnicodeString CardStyled(const UnicodeString& styleName, const UnicodeString& recordText);
// Record text without a style of its own, quoted.
UnicodeString CardPlain(const UnicodeString& recordText);
// "<COLOR=Black>": back to black between the parts of a card.
UnicodeString CardBlack();
