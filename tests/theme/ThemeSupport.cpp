#include "ThemeSupport.h"
#include <gtest/gtest.h>

namespace ThemeTest {

const Platform::TClassInfo& TCountingForm::StaticClassInfo()
{
    using C = TCountingForm;
    static const Platform::TClassInfo info(L"TCountingForm", &Platform::TForm::StaticClassInfo(), {
        Platform::Props::Object<C>(L"CustomColors", &C::CustomColors),
    }, [](Platform::TComponent* owner) -> Platform::TComponent* { return new TCountingForm(owner); });
    return info;
}

TCountingForm::TCountingForm(Platform::TComponent* owner)
    : TForm(owner), FCustomColors(std::make_unique<Quen::Colors::QNColorSets>(this, false))
{
}

void TCountingForm::UpdateTheme(bool UpdateChildren)
{
    ++Updates;
    LastUpdateChildren = UpdateChildren;
    // Without a manager the update still counts, so Backgrounds can be shorter than Updates.
    if (Quen::ThemeManager::ThemeManagerExists())
        Backgrounds.push_back(Quen::ThemeManager::ThemeManager().SystemColor->BackGround());
    if (Log) Log->push_back(Name());
}

TSavedValue::TSavedValue(HKEY root, std::wstring key, std::wstring name)
    : FRoot(root), FKey(std::move(key)), FName(std::move(name))
{
    DWORD size = 0;
    if (RegGetValueW(FRoot, FKey.c_str(), FName.c_str(), RRF_RT_ANY, &FType, nullptr, &size) == ERROR_SUCCESS) {
        FData.resize(size);
        FExisted = RegGetValueW(FRoot, FKey.c_str(), FName.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &FType,
                                FData.data(), &size) == ERROR_SUCCESS;
        FData.resize(size);
    }
}

TSavedValue::~TSavedValue()
{
    if (FExisted)
        RegSetKeyValueW(FRoot, FKey.c_str(), FName.c_str(), FType, FData.data(), DWORD(FData.size()));
    else
        Delete();
}

void TSavedValue::SetDword(DWORD value) const
{
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_EQ(RegSetKeyValueW(FRoot, FKey.c_str(), FName.c_str(), REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

void TSavedValue::SetString(const std::wstring& value) const
{
    // The size is in bytes and includes the terminator: L"ab" gives (2 + 1) * 2 = 6.
    ASSERT_EQ(RegSetKeyValueW(FRoot, FKey.c_str(), FName.c_str(), REG_SZ, value.c_str(),
                              DWORD((value.size() + 1) * sizeof(wchar_t))), ERROR_SUCCESS);
}

void TSavedValue::Delete() const
{
    // A missing key or value is no error here.
    HKEY key = nullptr;
    if (RegOpenKeyExW(FRoot, FKey.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, FName.c_str());
        RegCloseKey(key);
    }
}

namespace {
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Platform::Application().Initialize();
        Platform::RegisterClass(TCountingForm::StaticClassInfo());
    }
};
// Runs during static initialisation, ahead of RUN_ALL_TESTS; GoogleTest owns and deletes the
// object.
[[maybe_unused]] auto* const Environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

} // namespace ThemeTest
