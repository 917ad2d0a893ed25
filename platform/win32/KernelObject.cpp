#include "platform/win32/KernelObject.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace win32 {
namespace {

struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t lastHandle = 0x100;   // multiples of 4, as Windows hands them out
};

HandleTable& handleTable()
{
    // Never destroyed: handles may still be closed during static destruction.
    static HandleTable* table = new HandleTable;
    return *table;
}

} // namespace

DWORD KernelObject::wait(DWORD)
{
    return WAIT_FAILED;
}

HANDLE KernelObject::open(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.lastHandle += 4;
    table.objects.emplace(table.lastHandle, std::move(object));
    return reinterpret_cast<HANDLE>(table.lastHandle);
}

std::shared_ptr<KernelObject> KernelObject::find(HANDLE handle)
{
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

bool KernelObject::close(HANDLE handle)
{
    std::shared_ptr<KernelObject> closing;
    {
        HandleTable& table = handleTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.objects.end())
            return false;
        closing = std::move(found->second);
        table.objects.erase(found);
    }
    // The object (a mutex giving up its name, say) goes outside the table's lock.
    closing.reset();
    return true;
}

} // namespace win32
