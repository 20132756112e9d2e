// Components: named objects with an owner. An owner frees what it owns, newest first; each
// component knows its index in its owner's list (creation order) and its states while it is
// being read from a stored description or destroyed.
//
// Event convention for the whole framework: an event is a public std::function member OnXxx,
// published as the property OnXxx, whose first argument is the sender (TObject* Sender).
// Descriptions bind events by name to handlers that the form registers (TMethodTable).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Reflection.h"

namespace Platform {

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TComponentStateFlags : unsigned {
    csLoading = 1,      // read from a description, Loaded() not yet called
    csReading = 2,      // its properties are being set by the reader: setters only store
    csDestroying = 4,   // being freed
};
using TComponentState = unsigned;

enum class TOperation { Insert, Remove };

class TComponent : public TPersistent {
    PLATFORM_CLASS_INFO
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    // The way to destroy a component: marks it (and what it owns) destroying, frees what it owns
    // newest first while the whole object is still intact, then deletes it. Never call it from
    // inside one of the component's own window messages; use ReleaseComponent for that.
    void Free() noexcept;

    TComponent* Owner() const noexcept { return FOwner; }
    int ComponentCount() const noexcept { return int(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(size_t(index)); }
    // Position in the owner's list, which is creation order; -1 without an owner.
    int ComponentIndex() const noexcept;
    // An owned component by name (case-insensitive), or nullptr.
    TComponent* FindComponent(std::wstring_view name) const noexcept;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component) noexcept;

    const std::wstring& Name() const noexcept { return FName; }
    // Raises EComponentError for a name that is not an identifier or that the owner already has.
    void SetName(const std::wstring& name);
    intptr_t Tag() const noexcept { return FTag; }
    void SetTag(intptr_t tag) { FTag = tag; }

    TComponentState ComponentState() const noexcept { return FState; }
    bool IsLoading() const noexcept { return FState & csLoading; }
    bool IsReading() const noexcept { return FState & csReading; }
    bool IsDestroying() const noexcept { return FState & csDestroying; }
    // The reader's switches of the reading states.
    void SetReadingState(bool reading) noexcept;
    void SetLoadingState() noexcept { FState |= csLoading; }
    void ClearLoadingState() noexcept { FState &= ~unsigned(csLoading); }
    // Called by the reader once every component of a description has been read: clears
    // csLoading; controls re-lay out here.
    virtual void Loaded();

    // The watcher is told (Notification with Remove) when this component is freed, and the
    // other way round; used by non-owning references such as an animation's target.
    void FreeNotification(TComponent* watcher);
    void RemoveFreeNotification(TComponent* watcher) noexcept;

protected:
    // Runs at the start of Free, while the most-derived object is intact. Overrides call the base
    // first (it frees the owned components) and then release their own resources.
    virtual void BeforeDestruction();
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void Destroying() noexcept;
    void DestroyComponents() noexcept;

    TComponent* FOwner = nullptr;                 // not owned
    std::vector<TComponent*> FComponents;         // owned, creation order
    std::vector<TComponent*> FFreeNotifies;       // not owned
    std::wstring FName;
    intptr_t FTag = 0;
    TComponentState FState = 0;
    bool FFreed = false;
};

// Frees on the next turn of the message loop (a form that closes itself from a click handler).
// A component freed by other means before then is simply dropped from the queue.
void ReleaseComponent(TComponent* component);
// Frees everything queued by ReleaseComponent; the application calls it.
void FreeReleasedComponents() noexcept;
bool IsReleasePending(const TComponent* component) noexcept;

// Owner of a component for code that holds one outside the ownership tree (tests, run flow).
struct TComponentFree {
    void operator()(TComponent* c) const noexcept { if (c) c->Free(); }
};
template <typename T>
using TOwnedPtr = std::unique_ptr<T, TComponentFree>;

bool IsValidIdent(std::wstring_view name) noexcept;

} // namespace Platform
