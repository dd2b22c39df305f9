// A stand-in for the components Orvane installs, for its tests only: built twice, as richtx32.ocx
// and as SSubTmr6.dll. Registering it records under
// HKEY_CURRENT_USER\Software\Tessaly\TestRegistrations a value named after the file, holding the full
// path it was registered from, so a test can see that regsvr32 ran it and from which folder.

#include <string>
#include <windows.h>

namespace {

constexpr wchar_t kKey[] = L"Software\\Tessaly\\TestRegistrations";
HMODULE self = nullptr;

std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring FileName(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    const std::wstring path = OwnPath();
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    const LSTATUS status =
        RegSetValueExW(key, FileName(path).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return S_OK;
    RegDeleteValueW(key, FileName(OwnPath()).c_str());
    RegCloseKey(key);
    return S_OK;
}
