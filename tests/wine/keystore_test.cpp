// The stored key in the registry of the private Wine prefix, protected by the data protection.
#include "platform/win32/win32_keystore.h"
#include "wine/wine_support.h"

#include <gtest/gtest.h>

namespace tessaly::platform::win32 {
namespace {

using winetest::UniqueName;

// Values go in and out through Win32KeyStore, while raw and writeRaw go straight to the registry,
// so the tests can see the stored form and plant values the store did not write. All of it happens
// under one unique key of the current user, which TearDown deletes with everything below it.
class KeyStoreTest : public ::testing::Test
{
protected:
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }

    std::optional<std::wstring> raw()
    {
        wchar_t data[4096];
        // The size is in bytes, not characters. A value of another type, or one too long for the
        // buffer, reads as none.
        DWORD bytes = sizeof data;
        if (RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), L"key", RRF_RT_REG_SZ, nullptr, data, &bytes) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(data);
    }
    bool writeRaw(const std::wstring& value)
    {
        // REG_SZ data includes its terminator: 15 characters are written as 32 bytes.
        return RegSetKeyValueW(HKEY_CURRENT_USER, path_.c_str(), L"key", REG_SZ, value.c_str(),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    std::wstring path_ = UniqueName(L"Software\\Velkor\\zhuce-test");
    Text path() const { return Text(path_.begin(), path_.end()); }
    Win32KeyStore store_;
};

TEST_F(KeyStoreTest, TheKeyComesBackAndTheRegistryHoldsOnlyItsProtectedForm)
{
    const Text key = u"K0c4f1b7e3a5b9f";
    ASSERT_TRUE(store_.createKey(path()));
    ASSERT_EQ(store_.setValue(path(), u"key", key), KeyWrite::Stored);
    EXPECT_EQ(store_.value(path(), u"key"), key);

    const auto stored = raw();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find(L"K0c4f1b7e3a5b9f"), std::wstring::npos);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stored->rfind(L"dpapi:", 0), 0u) << "a REG_SZ in the protected text form";
    // What the system's data protection gives back for the stored form, independently of the store.
    EXPECT_EQ(Win32KeyStore::Unprotect(Text(stored->begin(), stored->end())), key);
}

TEST_F(KeyStoreTest, AClearTextValueIsReadUnchangedAndProtectedAtTheNextSave)
{
    ASSERT_TRUE(writeRaw(L"K0c4f1b7e3a5b9f"));
    EXPECT_EQ(store_.value(path(), u"key"), Text(u"K0c4f1b7e3a5b9f"));
    EXPECT_EQ(raw(), std::wstring(L"K0c4f1b7e3a5b9f")) << "reading does not rewrite it";

    // The value is the same as the one just read, yet the save must still rewrite it in protected
    // form.
    ASSERT_EQ(store_.setValue(path(), u"key", u"K0c4f1b7e3a5b9f"), KeyWrite::Stored);
    EXPECT_EQ(raw()->find(L"K0c4f1b7e3a5b9f"), std::wstring::npos);
    EXPECT_EQ(store_.value(path(), u"key"), Text(u"K0c4f1b7e3a5b9f"));
}

TEST_F(KeyStoreTest, MissingOrDamagedValuesReadAsNone)
{
    EXPECT_EQ(store_.value(path(), u"key"), std::nullopt) << "no key path";
    ASSERT_TRUE(store_.createKey(path()));
    EXPECT_EQ(store_.value(path(), u"key"), std::nullopt) << "no value";
    // The prefix marks the value as protected, so when unprotecting fails it must not be handed
    // back as clear text.
    ASSERT_TRUE(writeRaw(L"dpapi:AAAAAAAA"));
    EXPECT_EQ(store_.value(path(), u"key"), std::nullopt) << "a protected form that does not unprotect";
}

TEST_F(KeyStoreTest, ChineseAndLongValuesSurvive)
{
    const Text value = u"密钥" + Text(300, u'k');
    // There is no createKey before this: setValue has to store even when the key path does not
    // exist yet. The value is 302 characters long, two of them Chinese.
    ASSERT_EQ(store_.setValue(path(), u"key", value), KeyWrite::Stored);
    EXPECT_EQ(store_.value(path(), u"key"), value);
}

} // namespace
} // namespace tessaly::platform::win32
