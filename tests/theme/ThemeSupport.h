// Shared pieces of the theme tests: the application initialised once, objects that count the
// theme updates they receive, and a registry value restored at the end of a test.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Application.h"
#include "Forms.h"
#include "Quen.ThemeManager.h"
#include "TestSupport.h"

namespace ThemeTest {

using Quen::ThemeManager::IQNComponent;

using TestSupport::PumpUntil;

// A non-visual owner of colour tables that counts its theme updates.
class TCountingComponent : public Platform::TComponent, public IQNComponent {
public:
    explicit TCountingComponent(Platform::TComponent* owner = nullptr) : TComponent(owner) {}
    void UpdateTheme(bool UpdateChildren) override
    {
        ++Updates;
        LastUpdateChildren = UpdateChildren;
    }
    int Updates = 0;
    bool LastUpdateChildren = false;
};

// A kit-like form: it publishes a colour table and records, on every theme update, the system
// background it would paint with.
class TCountingForm : public Platform::TForm, public IQNComponent {
    PLATFORM_CLASS_INFO
public:
    explicit TCountingForm(Platform::TComponent* owner = nullptr);
    void UpdateTheme(bool UpdateChildren) override;
    Quen::Colors::QNColorSets* CustomColors() const noexcept { return FCustomColors.get(); }

    int Updates = 0;
    bool LastUpdateChildren = false;
    std::vector<Quen::Colors::TColor> Backgrounds;
    // Shared order log: each form appends its name when updated.
    std::vector<std::wstring>* Log = nullptr;

private:
    std::unique_ptr<Quen::Colors::QNColorSets> FCustomColors;
};

// Saves a registry value (or its absence) and puts it back when the test ends.
class TSavedValue {
public:
    TSavedValue(HKEY root, std::wstring key, std::wstring name);
    TSavedValue(const TSavedValue&) = delete;
    TSavedValue& operator=(const TSavedValue&) = delete;
    ~TSavedValue();
    void SetDword(DWORD value) const;
    void SetString(const std::wstring& value) const;
    void Delete() const;

private:
    HKEY FRoot;
    std::wstring FKey, FName;
    bool FExisted = false;
    DWORD FType = 0;
    std::vector<BYTE> FData;
};

} // namespace ThemeTest
