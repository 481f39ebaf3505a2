#pragma once
// A data container made and released around each test in a private configuration folder, with the
// parts of the upper layers recorded instead of made, and every handed-on exception kept.
#include "RecordingViewer.h"

#include "support/ContainerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class DataFixture : public ::testing::Test, protected TContainerFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Init(&parts_, rcShown)); }
    void TearDown() override { DeInit(); }

    TRecordingParts parts_;
};
