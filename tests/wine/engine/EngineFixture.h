#pragma once
// Each test gets a fresh engine in a quiet state and leaves none behind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineTestSupport.h"

namespace velmora::enginetest {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_FALSE(EngineRunning()) << "an engine is left over from an earlier test";
    }

    void TearDown() override {
        if (!clients_.empty() && EngineRunning()) {
            win32::UniqueKernelHandle engine = OpenEngineProcess();
            clients_.front()->EndEngine();
            if (!WaitForExit(engine, 10000)) {
                ADD_FAILURE() << "the engine did not end after its count reached zero";
                TerminateProcess(engine.Get(), 1);
            }
        }
        clients_.clear();
        CoUninitialize();
    }

    EngineClient& NewClient() {
        clients_.push_back(std::make_unique<EngineClient>());
        return *clients_.back();
    }

    // A quiet engine: started by hand only, fast ticks, short pauses, no exclusions, no URL yet.
    ScopedValue startup_{kSettingsKey, L"Startup", L"Manual"};
    ScopedValue stopPop_{kSettingsKey, L"chkStopPop", L"False"};
    ScopedValue speed_{kSettingsKey, L"txtSpeed", L"100"};
    ScopedValue pause_{kSettingsKey, L"txtPause", L"300"};
    ScopedValue lastUrl_{kStoreKey, L"Last_URL", nullptr};
    ScopedValue exclude_{kExcludeKey, L"0", nullptr};
    ScopedValue startPage_{kBrowserMainKey, L"Start Page", nullptr};

private:
    std::vector<std::unique_ptr<EngineClient>> clients_;
};

}  // namespace velmora::enginetest
