#include "platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Without a pinned locale the separators are the system's. This executable reads the locale for
// the first time here, so setting the environment first is enough.
TEST(SystemLocale, RussianSystemGivesADecimalComma)
{
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
    EXPECT_EQ(FloatToStr(12.5L), QStringLiteral("12,5"));
    EXPECT_EQ(StrToFloat(QStringLiteral("12,5")), 12.5L);
    SetFormatLocale(QLocale::c());
    EXPECT_EQ(DecimalSeparator(), QChar(u'.'));
    ResetFormatLocale();
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
}
