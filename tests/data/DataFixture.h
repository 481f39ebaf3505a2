#pragma once
// A data container made and released around each test in a private configuration folder, with the
// parts of the upper layers recorded instead of made, and every handed-on exception kept.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/MsgHandle.h"

#include "RecordingViewer.h"

#include "support/TempConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<QString>& HandledErrors()
{
    static std::vector<QString> errors;
    return errors;
}

// Records the calls of the container into the parts it does not make itself.
class TRecordingParts : public TCDataParts {
public:
    TDMResources* CreateStyles() override
    {
        Calls.push_back("styles+");
        return nullptr;
    }
    void FreeStyles(TDMResources*) override { Calls.push_back("styles-"); }
    void CreatePopup() override { Calls.push_back("popup+"); }
    void FreePopup() override { Calls.push_back("popup-"); }
    void InitObd() override { Calls.push_back("obd+"); }
    void DeInitObd() override { Calls.push_back("obd-"); }

    std::vector<std::string> Calls;
};

class DataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config_.IsValid());
        HandledErrors().clear();
        SetExceptionHandlers(
            [](const Exception* e) { HandledErrors().push_back(e ? e->Message() : QStringLiteral("?")); },
            [](const Exception*) {});
        TCDataParts::Register(&parts_);
        TCData::Init();
    }
    void TearDown() override
    {
        TCData::DeInit();
        TCDataParts::Register(nullptr);
        SetExceptionHandlers(nullptr, nullptr);
    }

    TTempConfig config_;
    TRecordingParts parts_;
};
