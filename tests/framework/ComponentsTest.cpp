/*
 * Exercises component ownership: the order of freeing, child indices, name rules, free
 * notifications and deferred release. The probes write their names to a log shared by reference
 * and remember which components they were told were removed, so each test frees something and then
 * compares these records with the exact expected sequence. The log has to outlive the probes,
 * which is why each test declares it first.
 */
#include <gtest/gtest.h>
#include "Application.h"
#include "Components.h"
#include "FrameworkSupport.h"

using namespace Platform;

namespace {
// Records the order in which components are freed.
class TProbe : public TComponent {
public:
    TProbe(TComponent* owner, std::vector<std::wstring>& log, const wchar_t* name) : TComponent(owner), FLog(log)
    {
        SetName(name);
    }
    // Holds addresses of components that may already be gone; compare them, but don't dereference
    // them.
    std::vector<TComponent*> Removed;

protected:
    void BeforeDestruction() override
    {
        TComponent::BeforeDestruction();
        // The base call comes first, so a component that is still not flagged as destroying
        // afterwards shows up in the log with a suffix and breaks the comparison.
        FLog.push_back(Name() + (IsDestroying() ? L"" : L"(not marked)"));
    }
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == TOperation::Remove) Removed.push_back(c);
    }

private:
    std::vector<std::wstring>& FLog;
};
} // namespace

TEST(Components, OwnerFreesWhatItOwnsNewestFirstDepthFirst)
{
    std::vector<std::wstring> log;
    auto* root = new TProbe(nullptr, log, L"Root");
    auto* a = new TProbe(root, log, L"A");
    new TProbe(a, log, L"A1");
    new TProbe(a, log, L"A2");
    new TProbe(root, log, L"B");
    auto* c = new TProbe(root, log, L"C");
    EXPECT_EQ(a->ComponentIndex(), 0);
    EXPECT_EQ(c->ComponentIndex(), 2);
    EXPECT_EQ(root->FindComponent(L"b")->Name(), L"B");
    EXPECT_EQ(root->FindComponent(L"A1"), nullptr);      // owned by A, not by the root
    root->Free();
    // An owner is logged after what it owns: A2 and A1 come before A, and Root is last.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"C", L"B", L"A2", L"A1", L"A", L"Root"}));
}

TEST(Components, FreeingOneLeavesTheOthersAndTheirIndices)
{
    std::vector<std::wstring> log;
    TOwnedPtr<TProbe> root(new TProbe(nullptr, log, L"Root"));
    auto* a = new TProbe(root.get(), log, L"A");
    auto* b = new TProbe(root.get(), log, L"B");
    a->Free();
    EXPECT_EQ(root->ComponentCount(), 1);
    // B moves from index 1 to 0, so an index must not be kept across a Free.
    EXPECT_EQ(b->ComponentIndex(), 0);
    EXPECT_EQ(root->Removed, std::vector<TComponent*>{a});   // the owner heard of it
}

TEST(Components, NamesAreIdentifiersAndUniquePerOwner)
{
    std::vector<std::wstring> log;
    TOwnedPtr<TProbe> root(new TProbe(nullptr, log, L"Root"));
    auto* a = new TProbe(root.get(), log, L"A");
    // SetName throws inside the probe's constructor, so C++ destroys the TComponent base and
    // releases the memory.
    EXPECT_THROW(new TProbe(root.get(), log, L"a"), EComponentError);   // case-insensitive clash
    EXPECT_THROW(a->SetName(L"1abc"), EComponentError);
    EXPECT_THROW(a->SetName(L"with space"), EComponentError);
    a->SetName(L"Renamed_2");
    EXPECT_EQ(root->FindComponent(L"RENAMED_2"), a);
    log.clear();
}

TEST(Components, FreeNotificationTellsAWatcherThatIsNotTheOwner)
{
    std::vector<std::wstring> log;
    TOwnedPtr<TProbe> watcher(new TProbe(nullptr, log, L"Watcher"));
    auto* target = new TProbe(nullptr, log, L"Target");
    // Neither probe owns the other, so this registration is the only link between them.
    target->FreeNotification(watcher.get());
    target->Free();
    EXPECT_EQ(watcher->Removed, std::vector<TComponent*>{target});
}

TEST(Components, FreeNotificationTellsEveryOneOfSeveralWatchersOnce)
{
    std::vector<std::wstring> log;
    std::vector<TOwnedPtr<TProbe>> watchers;
    for (const wchar_t* name : {L"W1", L"W2", L"W3", L"W4"}) watchers.emplace_back(new TProbe(nullptr, log, name));
    auto* target = new TProbe(nullptr, log, L"Target");
    for (auto& w : watchers) target->FreeNotification(w.get());
    target->Free();
    // Comparing the whole vector also catches a watcher that was told twice.
    for (auto& w : watchers) EXPECT_EQ(w->Removed, std::vector<TComponent*>{target}) << ToUtf8(w->Name());
}

TEST(Components, ReleaseFreesOnTheNextLoopTurnAndForgetsWhatWasFreedBefore)
{
    std::vector<std::wstring> log;
    auto* first = new TProbe(nullptr, log, L"First");
    auto* second = new TProbe(nullptr, log, L"Second");
    ReleaseComponent(first);
    ReleaseComponent(second);
    Application().PostRelease();
    EXPECT_TRUE(log.empty());
    // Freeing it by hand has to drop it from the pending releases, or the loop turn would free it
    // a second time. Hence Second is logged before First, although First was queued earlier.
    second->Free();                       // freed by other means before the loop turn
    EXPECT_FALSE(IsReleasePending(second));
    FrameworkTest::PumpUntil([&] { return log.size() == 2; }, 2000);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"Second", L"First"}));
}
