#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

#ifdef _WIN32
#include <atomic>
#include <cstdint>
#include <new>
#include <windows.h>
#endif

// JUCE's HeapBlock, and so AudioBuffer, Array and every temporary buffer,
// allocates with malloc, calloc and realloc, and the standard library's
// operator new ends in malloc or aligned_alloc too. So the count is taken at
// the bottom, in the C allocator itself: nothing that reaches the heap can
// pass unseen.
namespace
{
#ifdef _WIN32
// MinGW's thread_local is emulated and allocates on a thread's first use,
// which here would be from inside malloc; Windows' own thread slots never
// allocate.
std::atomic<DWORD> countSlot { TLS_OUT_OF_INDEXES };

DWORD slotOfThisThreadsCount()
{
    auto slot = countSlot.load();
    if (slot != TLS_OUT_OF_INDEXES)
        return slot;

    const auto fresh = TlsAlloc();
    if (countSlot.compare_exchange_strong (slot, fresh))
        return fresh;

    TlsFree (fresh);
    return slot;
}

long allocationsSoFar()
{
    // A successful TlsGetValue clears the thread's last error, which the
    // code that allocated may be about to read.
    const auto lastError = GetLastError();
    const auto count = (long) reinterpret_cast<std::intptr_t> (TlsGetValue (slotOfThisThreadsCount()));
    SetLastError (lastError);
    return count;
}

void countAllocation()
{
    const auto lastError = GetLastError();
    const auto slot = slotOfThisThreadsCount();
    TlsSetValue (slot, reinterpret_cast<void*> (reinterpret_cast<std::intptr_t> (TlsGetValue (slot)) + 1));
    SetLastError (lastError);
}
#else
thread_local long allocationsOnThisThread = 0;

long allocationsSoFar() { return allocationsOnThisThread; }
void countAllocation() { ++allocationsOnThisThread; }
#endif
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsSoFar()) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;
long ScopedAllocationCounter::allocations() const { return allocationsSoFar() - startCount; }

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MARROWTONE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MARROWTONE_SANITIZER_ALLOCATOR 1
#endif
#endif

#if MARROWTONE_SANITIZER_ALLOCATOR

// The sanitizers bring their own allocator and must keep it; they call this
// hook for every allocation of any kind.
extern "C" void __sanitizer_malloc_hook (const volatile void*, std::size_t) { countAllocation(); }

#elif defined(_WIN32)

// The replacements hand every request on to the C runtime DLL's own
// functions, which the binary would otherwise have called directly. Aligned
// operator new is the one way to the heap that does not pass through them:
// it calls _aligned_malloc, which the runtime headers import straight from
// the DLL.
namespace
{
template <typename Function>
Function runtimeFunction (std::atomic<Function>& cache, const char* name)
{
    auto function = cache.load (std::memory_order_relaxed);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (GetModuleHandleA ("msvcrt.dll"), name)));
        cache.store (function, std::memory_order_relaxed);
    }
    return function;
}

std::atomic<void* (*) (std::size_t)> runtimeMalloc { nullptr };
std::atomic<void* (*) (std::size_t, std::size_t)> runtimeCalloc { nullptr };
std::atomic<void* (*) (void*, std::size_t)> runtimeRealloc { nullptr };
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return runtimeFunction (runtimeMalloc, "malloc") (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return runtimeFunction (runtimeCalloc, "calloc") (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        countAllocation();
        return runtimeFunction (runtimeRealloc, "realloc") (memory, size);
    }
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (auto* memory = _aligned_malloc (size == 0 ? 1 : size, (std::size_t) alignment))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory, std::align_val_t) noexcept { _aligned_free (memory); }

#else

// The replacements hand every request on to glibc's own allocator, which
// exports its entry points under these names for exactly this purpose.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void* __libc_valloc (std::size_t);
    void* __libc_pvalloc (std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_realloc (memory, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** memory, std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();

        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* result = __libc_memalign (alignment, size);
        if (result == nullptr)
            return ENOMEM;

        *memory = result;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_pvalloc (size);
    }

    void free (void* memory) noexcept { __libc_free (memory); }
}

#endif
