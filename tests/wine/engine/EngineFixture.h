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
    ScopedStoreText startup_{kSettingsKey, "Startup", "Manual"};
    ScopedStoreText stopPop_{kSettingsKey, "chkStopPop", "False"};
    ScopedStoreText speed_{kSettingsKey, "txtSpeed", "100"};
    ScopedStoreText pause_{kSettingsKey, "txtPause", "300"};
    ScopedStoreText lastUrl_{kStoreKey, "Last_URL", std::nullopt};
    ScopedStoreText exclude_{kExcludeKey, "0", std::nullopt};
    ScopedStoreText startPage_{kBrowserMainKey, "Start Page", std::nullopt};

  private:
    std::vector<std::unique_ptr<EngineClient>> clients_;
};

}  // namespace velmora::enginetest
