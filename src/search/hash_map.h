#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quintet {

// A map from 64-bit position hashes to small values: find, store (create or
// overwrite), erase and clear, nothing more. Open addressing with linear
// probing keeps every entry in one array, so a store allocates only when the
// table doubles; the keys are Zobrist hashes and need no further mixing.
// Key 0 marks a free slot, so the one position that hashes to 0 (the empty
// board, or a rare coincidence) is kept beside the array.
template <typename V>
class HashMap {
public:
    const V* find(uint64_t key) const {
        if (key == 0) return has_zero_ ? &zero_value_ : nullptr;
        if (count_ == 0) return nullptr;
        for (size_t i = index(key);; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.key == key) return &slot.value;
            if (slot.key == 0) return nullptr;
        }
    }

    void store(uint64_t key, const V& value) {
        if (key == 0) {
            has_zero_ = true;
            zero_value_ = value;
            return;
        }
        if (2 * (count_ + 1) > capacity_) grow();
        assert(key != 0 && "key 0 is the free mark and never enters the array");
        for (size_t i = index(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.key == key) {
                slot.value = value;
                return;
            }
            if (slot.key == 0) {
                slot.key = key;
                slot.value = value;
                ++count_;
                return;
            }
        }
    }

    void erase(uint64_t key) {
        if (key == 0) {
            has_zero_ = false;
            return;
        }
        if (count_ == 0) return;
        assert(key != 0);
        size_t hole = index(key);
        for (;; hole = (hole + 1) & mask_) {
            if (slots_[hole].key == 0) return;
            if (slots_[hole].key == key) break;
        }
        // Shift later members of the probe run back so that no lookup stops early.
        for (size_t i = (hole + 1) & mask_; slots_[i].key != 0; i = (i + 1) & mask_) {
            const size_t home = index(slots_[i].key);
            const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
            if (movable) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole].key = 0;
        --count_;
    }

    // Back to the empty state, memory released.
    void clear() {
        slots_.reset();
        capacity_ = 0;
        mask_ = 0;
        count_ = 0;
        has_zero_ = false;
    }

    size_t size() const { return count_ + (has_zero_ ? 1 : 0); }

    // Asks the memory system for the slot where a find of `key` starts; no effect
    // on the contents, only on how soon that find has its answer.
    void prefetch(uint64_t key) const {
#if defined(__GNUC__) || defined(__clang__)
        if (count_ != 0) __builtin_prefetch(&slots_[index(key)]);
#else
        (void)key;
#endif
    }

    // Whether the next store of a non-zero key doubles the array first, and the
    // bytes of the array it would then allocate (the old one lives until the
    // entries have moved over).
    bool grows_on_store() const { return 2 * (count_ + 1) > capacity_; }
    size_t bytes_after_growth() const { return next_capacity() * sizeof(Slot); }

private:
    struct Slot {
        uint64_t key;
        V value;
    };

    size_t index(uint64_t key) const { return static_cast<size_t>(key ^ (key >> 32)) & mask_; }

    size_t next_capacity() const { return capacity_ == 0 ? 16 : 2 * capacity_; }

    void grow() {
        const size_t new_capacity = next_capacity();
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const size_t old_capacity = capacity_;
        slots_ = std::make_unique<Slot[]>(new_capacity);  // value-initialised: every key 0, every slot free
        capacity_ = new_capacity;
        mask_ = new_capacity - 1;
        const size_t moving = count_;
        count_ = 0;
        for (size_t i = 0; i < old_capacity; ++i) {
            if (old[i].key != 0) store(old[i].key, old[i].value);
        }
        assert(count_ == moving && "every entry moves to the new array once");
        (void)moving;
    }

    std::unique_ptr<Slot[]> slots_;
    size_t capacity_ = 0;
    size_t mask_ = 0;
    size_t count_ = 0;
    bool has_zero_ = false;
    V zero_value_{};
};

}  // namespace quintet
