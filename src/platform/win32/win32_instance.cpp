/*
 * Claims a named mutex by creating it and keeps the handle until destruction; the existence of the
 * name, not ownership of the mutex, is what marks a running copy.
 */
#include "platform/win32/win32_instance.h"

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_text.h"

namespace tessaly::platform::win32 {

Win32InstanceLock::~Win32InstanceLock()
{
    if (mutex_)
        CloseHandle(mutex_);
}

bool Win32InstanceLock::acquire()
{
    if (mutex_)
        return true;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(name_).c_str());
    if (!mutex)
        return GetLastError() != ERROR_ACCESS_DENIED; // another user's object of that name
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Dropped so that this attempt does not keep the name alive after its holder ends.
        CloseHandle(mutex);
        return false;
    }
    mutex_ = mutex;
    return true;
}

} // namespace tessaly::platform::win32
