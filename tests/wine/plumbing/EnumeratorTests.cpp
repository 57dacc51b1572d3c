// The connection enumerator as a client in the same process sees it: items in order with a reference
// each, the end of the list, Skip, and a clone that keeps its own place.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/win32/com/Enumerator.h"

namespace {

using velmora::com::ConnectionEnumerator;

// A sink that counts its references; the test owns it on the stack.
class CountedSink final : public IUnknown {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        *object = IsEqualIID(iid, IID_IUnknown) ? this : nullptr;
        if (*object == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    ULONG references = 0;
};

IEnumConnections* MakeEnumerator(std::vector<CountedSink>& sinks) {
    std::vector<CONNECTDATA> items;
    for (size_t i = 0; i < sinks.size(); ++i) items.push_back({&sinks[i], static_cast<DWORD>(i + 1)});
    return new ConnectionEnumerator(items);
}

TEST(ConnectionEnumerator, GivesEachItemOnceWithAReferenceAndSaysWhereTheListEnds) {
    std::vector<CountedSink> sinks(3);
    IEnumConnections* all = MakeEnumerator(sinks);
    EXPECT_EQ(sinks[0].references, 1u) << "the enumerator holds each sink";

    CONNECTDATA got[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(all->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(got[0].pUnk, &sinks[0]);
    EXPECT_EQ(got[1].dwCookie, 2u);
    EXPECT_EQ(sinks[1].references, 2u) << "each item given carries a reference of its own";
    got[0].pUnk->Release();
    got[1].pUnk->Release();

    EXPECT_EQ(all->Next(2, got, &fetched), S_FALSE) << "only one item was left";
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].pUnk, &sinks[2]);
    got[0].pUnk->Release();
    EXPECT_EQ(all->Next(1, got, nullptr), S_FALSE);
    EXPECT_EQ(all->Next(2, got, nullptr), E_POINTER) << "more than one item needs a count";

    all->Release();
    for (const CountedSink& sink : sinks) EXPECT_EQ(sink.references, 0u) << "the enumerator let go";
}

TEST(ConnectionEnumerator, SkipResetAndACloneThatKeepsItsOwnPlace) {
    std::vector<CountedSink> sinks(3);
    IEnumConnections* all = MakeEnumerator(sinks);
    EXPECT_EQ(all->Skip(2), S_OK);
    IEnumConnections* copy = nullptr;
    ASSERT_EQ(all->Clone(&copy), S_OK);
    EXPECT_EQ(all->Skip(2), S_FALSE) << "one item was left to skip";

    CONNECTDATA got{};
    ASSERT_EQ(copy->Next(1, &got, nullptr), S_OK) << "the clone starts where its original was";
    EXPECT_EQ(got.dwCookie, 3u);
    got.pUnk->Release();
    ASSERT_EQ(all->Reset(), S_OK);
    ASSERT_EQ(all->Next(1, &got, nullptr), S_OK);
    EXPECT_EQ(got.dwCookie, 1u);
    got.pUnk->Release();

    copy->Release();
    all->Release();
    for (const CountedSink& sink : sinks) EXPECT_EQ(sink.references, 0u);
}

}  // namespace
