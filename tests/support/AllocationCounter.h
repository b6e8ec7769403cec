// Counts heap allocations made by the current thread while a counter is
// alive: malloc, calloc, realloc, aligned_alloc, posix_memalign and the
// operator new built on them (on Windows malloc, calloc, realloc and aligned
// operator new), replaced or hooked in the test binary.
#pragma once

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long allocations() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    long startCount;
};
