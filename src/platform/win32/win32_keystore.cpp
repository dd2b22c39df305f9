/*
 * Keeps text values in the current user's registry as prefixed base64 of data encrypted for that
 * user. A write goes through Protect before the key is opened; a read fetches the string, and its
 * prefix decides whether it passes through Unprotect or is returned as found. Nothing is cached
 * between calls, and each registry handle is closed in the method that opened it.
 */
#include "platform/win32/win32_keystore.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

#include <cstring>
#include <string>

namespace tessaly::platform::win32 {

namespace {

// Frees a buffer that the crypto calls allocated with LocalAlloc, on every path out of the scope.
struct LocalFree_
{
    void* p;
    ~LocalFree_()
    {
        if (p)
            LocalFree(p);
    }
};

bool StartsWithPrefix(const Text& text)
{
    return text.starts_with(Win32KeyStore::kProtectedPrefix);
}

} // namespace

std::optional<Text> Win32KeyStore::Protect(const Text& value)
{
    DATA_BLOB in{};
    // The size is in bytes and leaves out the terminating zero: 10 characters give 20.
    in.cbData = static_cast<DWORD>(value.size() * sizeof(char16_t));
    in.pbData = reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.data()));
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    LocalFree_ release{out.pbData};
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // The sizing call counts the terminating zero, while the second call sets length without it,
    // so the resize below trims the string. Three bytes give 5, then 4.
    DWORD length = 0;
    if (!CryptBinaryToStringW(out.pbData, out.cbData, flags, nullptr, &length))
        return std::nullopt;
    std::wstring base64(length, L'\0');
    if (!CryptBinaryToStringW(out.pbData, out.cbData, flags, base64.data(), &length))
        return std::nullopt;
    base64.resize(length);
    return Text(kProtectedPrefix) + FromWide(base64);
}

std::optional<Text> Win32KeyStore::Unprotect(const Text& stored)
{
    if (!StartsWithPrefix(stored))
        return std::nullopt;
    // Skips the prefix's six characters, which are not base64.
    const std::wstring base64 =
        Wide(TextView(stored).substr(std::char_traits<char16_t>::length(kProtectedPrefix)));
    DWORD size = 0;
    if (!CryptStringToBinaryW(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64, nullptr,
                              &size, nullptr, nullptr))
        return std::nullopt;
    // Sized by a first call without a buffer; the second sets size to the bytes really written,
    // and that count goes into the blob.
    std::string bytes(size, '\0');
    if (!CryptStringToBinaryW(base64.c_str(), static_cast<DWORD>(base64.size()), CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr))
        return std::nullopt;
    DATA_BLOB in{};
    in.cbData = size;
    in.pbData = reinterpret_cast<BYTE*>(bytes.data());
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    LocalFree_ release{out.pbData};
    // The division rounds down and the copy uses the rounded size, so an odd length cannot overrun
    // the text: 7 bytes give 3 characters and 6 bytes copied.
    Text value(out.cbData / sizeof(char16_t), u'\0');
    std::memcpy(value.data(), out.pbData, value.size() * sizeof(char16_t));
    // Wipes the system's clear-text buffer before the guard frees it; a plain memset could be
    // optimised away here.
    SecureZeroMemory(out.pbData, out.cbData);
    return value;
}

// Succeeds for an existing key too, since the call opens what it does not have to create.
bool Win32KeyStore::createKey(const Text& keyPath)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

KeyWrite Win32KeyStore::setValue(const Text& keyPath, const Text& valueName, const Text& value)
{
    // Protecting first means that a failure here leaves the registry untouched.
    const std::optional<Text> stored = Protect(value);
    if (!stored)
        return KeyWrite::Failed; // never the clear text instead
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return KeyWrite::Failed;
    const std::wstring data = Wide(*stored);
    // REG_SZ data is counted in bytes with its terminating zero: 10 characters are written as 22
    // bytes.
    const LONG rc =
        RegSetValueExW(key, Wide(valueName).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? KeyWrite::Stored : KeyWrite::Failed;
}

std::optional<Text> Win32KeyStore::value(const Text& keyPath, const Text& valueName)
{
    KeyLookup found = lookup(keyPath, valueName);
    // Missing and NoAnswer both become an empty result; a caller that must tell them apart uses
    // lookup().
    if (found.answer != KeyAnswer::Found)
        return std::nullopt;
    return std::move(found.text);
}

KeyLookup Win32KeyStore::lookup(const Text& keyPath, const Text& valueName)
{
    const std::wstring path = Wide(keyPath), name = Wide(valueName);
    DWORD bytes = 0;
    const LONG sized =
        RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (sized == ERROR_FILE_NOT_FOUND || sized == ERROR_PATH_NOT_FOUND)
        return {KeyAnswer::Missing, {}};
    // This also covers a value of another type, which the REG_SZ filter rejects.
    if (sized != ERROR_SUCCESS)
        return {KeyAnswer::NoAnswer, {}};
    // RegGetValueW writes the terminating zero, also when the stored value lacks one.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    // The capacity in bytes, with one character to spare. A value that has outgrown it since the
    // sizing call makes the second read fail, which gives NoAnswer rather than a cut text.
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, data.data(),
                     &bytes) != ERROR_SUCCESS)
        return {KeyAnswer::NoAnswer, {}};
    // Drops the terminating zero and the unused tail, which would otherwise become part of the
    // text.
    data.resize(wcsnlen(data.c_str(), data.size()));
    Text stored = FromWide(data);
    if (!StartsWithPrefix(stored))
        return {KeyAnswer::Found, std::move(stored)}; // clear text: used as it is, protected at the next save
    std::optional<Text> clear = Unprotect(stored);
    if (!clear)
        return {KeyAnswer::Missing, {}};
    return {KeyAnswer::Found, std::move(*clear)};
}

} // namespace tessaly::platform::win32
