#pragma once
// The progress window and the popup as non-visual code sees them, for tests without widgets.
#include "platform/Notice.h"
#include "platform/Splash.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

// Stands in for the progress window: records what it is told and presses abort on the n-th check.
class TFakeProgress : public TProgressHost {
public:
    TFakeProgress() { Register(this); }
    ~TFakeProgress() override { Unregister(this); }
    void Show(const UnicodeString& text, int flags) override
    {
        Shown.push_back(text);
        Flags.push_back(flags);
        visible = true;
    }
    void Hide() override { visible = false; }
    void SetProgress(int percent) override { Progress.push_back(percent); }
    bool CheckAbort(TCheckAbortOption option) override
    {
        EXPECT_EQ(option, caoSplashOnly);
        return ++checks == AbortAt;
    }
    QStringList Shown;
    std::vector<int> Flags;
    std::vector<int> Progress;
    int checks = 0;
    int AbortAt = -1;
    bool visible = false;
};

class TFakeNotices : public TNoticeHost {
public:
    TFakeNotices() { Register(this); }
    ~TFakeNotices() override { Unregister(this); }
    void ShowText(const UnicodeString& text, int icon, int countdown, int number, bool noAnchor) override
    {
        Texts.push_back(text);
        EXPECT_EQ(icon, IDI_HAND);
        EXPECT_EQ(countdown, 0);
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(noAnchor);
    }
    QStringList Texts;
};

