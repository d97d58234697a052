#pragma once
// The sort of long move lists. Their scores tie often, and the order in which tied moves
// come out decides which nodes the search visits; so that order must not depend on the
// standard library a build has (the browser edition's differs from GCC's). This is the
// introsort of GCC's library step for step: the median of three moved to the front,
// unguarded partitions down to runs of 16 under a depth limit of twice log2 n, a heap
// sort past that limit, then one insertion sort over the whole list. Every build thus
// orders a list exactly as the native build's std::sort does.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

namespace quintet {
namespace list_sort_detail {

inline constexpr std::ptrdiff_t Threshold = 16;

template <typename T, typename Less>
void move_median_to_first(T* result, T* a, T* b, T* c, Less& less) {
    if (less(*a, *b)) {
        if (less(*b, *c)) std::swap(*result, *b);
        else if (less(*a, *c)) std::swap(*result, *c);
        else std::swap(*result, *a);
    } else if (less(*a, *c)) {
        std::swap(*result, *a);
    } else if (less(*b, *c)) {
        std::swap(*result, *c);
    } else {
        std::swap(*result, *b);
    }
}

template <typename T, typename Less>
T* unguarded_partition(T* first, T* last, T* pivot, Less& less) {
    for (;;) {
        while (less(*first, *pivot)) ++first;
        --last;
        while (less(*pivot, *last)) --last;
        if (!(first < last)) return first;
        std::swap(*first, *last);
        ++first;
    }
}

template <typename T, typename Less>
void push_heap(T* first, std::ptrdiff_t hole, std::ptrdiff_t top, T value, Less& less) {
    std::ptrdiff_t parent = (hole - 1) / 2;
    while (hole > top && less(first[parent], value)) {
        first[hole] = std::move(first[parent]);
        hole = parent;
        parent = (hole - 1) / 2;
    }
    first[hole] = std::move(value);
}

template <typename T, typename Less>
void adjust_heap(T* first, std::ptrdiff_t hole, std::ptrdiff_t len, T value, Less& less) {
    const std::ptrdiff_t top = hole;
    std::ptrdiff_t child = hole;
    while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        if (less(first[child], first[child - 1])) --child;
        first[hole] = std::move(first[child]);
        hole = child;
    }
    if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        first[hole] = std::move(first[child - 1]);
        hole = child - 1;
    }
    push_heap(first, hole, top, std::move(value), less);
}

template <typename T, typename Less>
void heap_sort(T* first, T* last, Less& less) {
    const std::ptrdiff_t len = last - first;
    if (len >= 2) {
        for (std::ptrdiff_t parent = (len - 2) / 2;; --parent) {
            adjust_heap(first, parent, len, std::move(first[parent]), less);
            if (parent == 0) break;
        }
    }
    while (last - first > 1) {
        --last;
        T value = std::move(*last);
        *last = std::move(*first);
        adjust_heap(first, std::ptrdiff_t{0}, last - first, std::move(value), less);
    }
}

template <typename T, typename Less>
void unguarded_linear_insert(T* last, Less& less) {
    T value = std::move(*last);
    T* next = last - 1;
    while (less(value, *next)) {
        *last = std::move(*next);
        last = next;
        --next;
    }
    *last = std::move(value);
}

template <typename T, typename Less>
void insertion_sort(T* first, T* last, Less& less) {
    if (first == last) return;
    for (T* i = first + 1; i != last; ++i) {
        if (less(*i, *first)) {
            T value = std::move(*i);
            std::move_backward(first, i, i + 1);
            *first = std::move(value);
        } else {
            unguarded_linear_insert(i, less);
        }
    }
}

template <typename T, typename Less>
void introsort_loop(T* first, T* last, int depth_limit, Less& less) {
    while (last - first > Threshold) {
        if (depth_limit == 0) {
            heap_sort(first, last, less);
            return;
        }
        --depth_limit;
        T* mid = first + (last - first) / 2;
        move_median_to_first(first, first + 1, mid, last - 1, less);
        T* cut = unguarded_partition(first + 1, last, first, less);
        introsort_loop(cut, last, depth_limit, less);
        last = cut;
    }
}

}  // namespace list_sort_detail

// Sorts [first, last) by `less`, in the same order as GCC's std::sort.
template <typename T, typename Less>
void introsort(T* first, T* last, Less less) {
    namespace d = list_sort_detail;
    if (first == last) return;
    const auto n = static_cast<unsigned long long>(last - first);
    d::introsort_loop(first, last, 2 * (63 - std::countl_zero(n)), less);
    if (last - first > d::Threshold) {
        d::insertion_sort(first, first + d::Threshold, less);
        for (T* i = first + d::Threshold; i != last; ++i) d::unguarded_linear_insert(i, less);
    } else {
        d::insertion_sort(first, last, less);
    }
}

}  // namespace quintet
