#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

// JUCE's HeapBlock, and so AudioBuffer, Array and every temporary buffer,
// allocates with malloc, calloc and realloc, and the standard library's
// operator new ends in malloc or aligned_alloc too. So the count is taken at
// the bottom, in the C allocator itself: nothing that reaches the heap can
// pass unseen.
namespace
{
thread_local long allocationsOnThisThread = 0;

void countAllocation() { ++allocationsOnThisThread; }
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsOnThisThread) {}
ScopedAllocationCounter::~ScopedAllocationCounter() = default;
long ScopedAllocationCounter::allocations() const { return allocationsOnThisThread - startCount; }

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
