/*
 * Keeps the ownership tree of components, the mutual free notifications between them and a queue
 * for deferred freeing. Free marks the whole subtree as destroying, frees the children last to
 * first and then deletes the object, whose destructor tells the remaining watchers and leaves the
 * owner's list. Queued components wait for FreeReleasedComponents; one shared watcher is
 * registered with each, so a component that dies earlier drops out of the queue. Names are unique
 * among siblings, without regard to case, and an empty name is exempt.
 */
#include "Components.h"
#include <algorithm>
#include "Strings.h"

namespace Platform {

const TClassInfo& TComponent::StaticClassInfo()
{
    static const TClassInfo info(L"TComponent", &TPersistent::StaticClassInfo(), {
        Props::String<TComponent>(L"Name", &TComponent::Name, &TComponent::SetName),
        Props::Integer<TComponent>(L"Tag", &TComponent::Tag, &TComponent::SetTag, 0),
    }, [](TComponent* owner) { return new TComponent(owner); });
    return info;
}

TComponent::TComponent(TComponent* owner)
{
    // Runs before the derived constructors, so the owner's Notification sees an object that is
    // only a TComponent so far.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Normally Free has done all of this; a plain delete still leaves no dangling references.
    if (!FFreed) {
        Destroying();
        DestroyComponents();
    }
    // One watcher at a time off the end: removing a notification edits this list, and a watcher
    // may add or drop others while it is told.
    while (!FFreeNotifies.empty()) {
        TComponent* w = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // w is already off this list, so the call back from its RemoveFreeNotification finds
        // nothing and the recursion ends.
        w->RemoveFreeNotification(this);
        w->Notification(this, TOperation::Remove);
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::Free() noexcept
{
    if (FFreed) return;
    FFreed = true;
    // The subtree is marked before anything in it is freed; RemoveComponent reads the mark and
    // sends no notification to an owner that is itself going away.
    Destroying();
    BeforeDestruction();
    delete this;
}

void TComponent::Destroying() noexcept
{
    if (FState & csDestroying) return;
    FState |= csDestroying;
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::BeforeDestruction()
{
    DestroyComponents();
}

void TComponent::DestroyComponents() noexcept
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        c->Free();      // removes itself from FComponents
        // Free returns at once for a child whose own Free is already running; dropping it here
        // keeps the loop from spinning forever.
        if (!FComponents.empty() && FComponents.back() == c) FComponents.pop_back();
    }
}

// The index is a position, not a fixed number: when the first of three siblings goes, the last
// changes from 2 to 1.
int TComponent::ComponentIndex() const noexcept
{
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(std::wstring_view name) const noexcept
{
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->FOwner == this) return;
    // Checked before the component leaves its old owner, so a name clash throws with both lists
    // unchanged.
    if (!component->FName.empty() && FindComponent(component->FName))
        throw EComponentError(L"A component named " + component->FName + L" already exists.");
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
    Notification(component, TOperation::Insert);
}

void TComponent::RemoveComponent(TComponent* component) noexcept
{
    auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    component->FOwner = nullptr;
    if (!(FState & csDestroying)) Notification(component, TOperation::Remove);
}

void TComponent::SetName(const std::wstring& name)
{
    if (name == FName) return;
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(L"\"" + name + L"\" is not a valid component name.");
    if (FOwner && !name.empty()) {
        TComponent* other = FOwner->FindComponent(name);
        // The search ignores case, so changing button1 to Button1 finds the component itself,
        // which is no clash.
        if (other && other != this) throw EComponentError(L"A component named " + name + L" already exists.");
    }
    FName = name;
}

void TComponent::SetReadingState(bool reading) noexcept
{
    if (reading) FState |= csReading;
    else FState &= ~unsigned(csReading);
}

void TComponent::Loaded()
{
    FState &= ~unsigned(csLoading);
}

void TComponent::FreeNotification(TComponent* watcher)
{
    if (!watcher || watcher == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), watcher) == FFreeNotifies.end()) {
        // Added before the call to the watcher, which registers this component in turn and calls
        // back; that second call finds the entry and stops.
        FFreeNotifies.push_back(watcher);
        watcher->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* watcher) noexcept
{
    auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), watcher);
    if (it == FFreeNotifies.end()) return;
    FFreeNotifies.erase(it);
    watcher->RemoveFreeNotification(this);
}

void TComponent::Notification(TComponent*, TOperation) {}

// Accepts ASCII letters, digits and underscores, with no digit in front: Button_1 passes, 1st
// fails.
bool IsValidIdent(std::wstring_view name) noexcept
{
    if (name.empty()) return false;
    auto letter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_'; };
    if (!letter(name[0])) return false;
    for (wchar_t c : name)
        if (!letter(c) && !(c >= L'0' && c <= L'9')) return false;
    return true;
}

namespace {
std::vector<TComponent*>& ReleaseQueue()
{
    static std::vector<TComponent*> queue;
    return queue;
}

// Drops a component from the queue when it is freed by other means first.
class ReleaseWatcher : public TComponent {
public:
    ReleaseWatcher() : TComponent(nullptr) {}
protected:
    void Notification(TComponent* c, TOperation op) override
    {
        if (op != TOperation::Remove) return;
        auto& q = ReleaseQueue();
        // The component is already in its base destructor here, so only its address is compared.
        q.erase(std::remove(q.begin(), q.end(), c), q.end());
    }
};
ReleaseWatcher& Watcher()
{
    static ReleaseWatcher* w = new ReleaseWatcher();   // lives for the process
    return *w;
}
} // namespace

void ReleaseComponent(TComponent* component)
{
    if (!component || IsReleasePending(component)) return;
    ReleaseQueue().push_back(component);
    component->FreeNotification(&Watcher());
}

bool IsReleasePending(const TComponent* component) noexcept
{
    auto& q = ReleaseQueue();
    return std::find(q.begin(), q.end(), component) != q.end();
}

void FreeReleasedComponents() noexcept
{
    auto& q = ReleaseQueue();
    // The queue is read afresh each round because Free may change it: freeing a queued form also
    // drops its queued children through the watcher.
    while (!q.empty()) {
        TComponent* c = q.front();
        q.erase(q.begin());
        c->RemoveFreeNotification(&Watcher());
        c->Free();
    }
}

} // namespace Platform
