#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The standard allocator, but a vector's resize(n) and vector(n) leave new
// elements of a trivial type unwritten instead of zeroed: a buffer of
// hundreds of megabytes that its filler overwrites whole is not written
// twice, and its pages are first touched by the thread that fills them.
// Everything that passes a value (push_back, insert, assign, resize(n, v))
// writes it as usual.
template <typename T, typename Base = std::allocator<T>> class DefaultInitAllocator : public Base {
    using Traits = std::allocator_traits<Base>;

public:
    template <typename U> struct rebind {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;
    DefaultInitAllocator() = default;
    template <typename U, typename B>
    DefaultInitAllocator(const DefaultInitAllocator<U, B>& other) noexcept
        : Base(static_cast<const B&>(other)) {}

    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
    }
};
