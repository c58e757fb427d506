// A sequence that never moves what it holds, for a model's features: a list of blocks, each
// twice the size of the one before as long as that is at most a chunk's worth of elements
// (chunks.h: 2 MiB, backed by a huge page where the system can), the rest each one chunk.
// Appending never copies what is there and a reference stays good; the i-th element is a bit
// scan or a division by a constant and two indexes away; neighbours in the sequence are
// neighbours in memory, as a visit in feature order wants. The room a sequence holds grows
// with it, never past twice its elements: a model of a few hundred features takes a few
// hundred features' room, and only a model that has filled its doubling blocks up to a chunk's
// size takes chunks, which fault in a chunk at a time; the chunks of a model thrown away are
// kept, in memory, for the next load.
#ifndef STANDIN_BLOCKS_H
#define STANDIN_BLOCKS_H

#include <cassert>
#include <cstddef>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "chunks.h"

// Gives a block of a chunk's size a chunk, any smaller one ordinary heap memory.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U> &)
    {
    }
    static bool whole_chunk(std::size_t n) { return n * sizeof(T) > chunk_bytes / 2; }
    T *allocate(std::size_t n)
    {
        assert(n * sizeof(T) <= chunk_bytes);
        return static_cast<T *>(whole_chunk(n) ? take_chunk() : ::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n)
    {
        if (whole_chunk(n))
            give_back_chunk(p);
        else
            ::operator delete(p);
    }
    template <typename U>
    bool operator==(const BlockAllocator<U> &) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const BlockAllocator<U> &) const
    {
        return false;
    }
};

template <typename T>
class Blocks {
public:
    Blocks() = default;
    Blocks(const Blocks &other)
    {
        for (const T &value : other)
            push_back(value);
    }
    Blocks(Blocks &&other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0))
    {
    }
    Blocks &operator=(const Blocks &other)
    {
        if (this != &other) {
            Blocks copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Blocks &operator=(Blocks &&other) noexcept
    {
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The elements the blocks taken have room for.
    std::size_t capacity() const
    {
        std::size_t room = 0;
        for (std::size_t k = 0; k < blocks_.size(); ++k)
            room += block_size(k);
        return room;
    }

    T &operator[](std::size_t i)
    {
        assert(i < size());
        return at(blocks_, i);
    }
    const T &operator[](std::size_t i) const
    {
        assert(i < size());
        return at(blocks_, i);
    }
    T &back() { return (*this)[size_ - 1]; }
    const T &back() const { return (*this)[size_ - 1]; }

    T &emplace_back()
    {
        Block &block = room();
        block.emplace_back();
        ++size_;
        return block.back();
    }
    void push_back(const T &value)
    {
        room().push_back(value);
        ++size_;
    }
    void push_back(T &&value)
    {
        room().push_back(std::move(value));
        ++size_;
    }

    template <typename Element, typename Owner>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Element *;
        using reference = Element &;

        Iterator(Owner *owner, std::size_t i) : owner_(owner), i_(i) {}
        Element &operator*() const { return (*owner_)[i_]; }
        Element *operator->() const { return &(*owner_)[i_]; }
        Iterator &operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator &other) const { return i_ == other.i_; }
        bool operator!=(const Iterator &other) const { return i_ != other.i_; }

    private:
        Owner *owner_;
        std::size_t i_;
    };
    using iterator = Iterator<T, Blocks>;
    using const_iterator = Iterator<const T, const Blocks>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    using Block = std::vector<T, BlockAllocator<T>>;

    // Blocks 0 to doubling_blocks - 1 hold 2^k elements and start at element 2^k - 1, the
    // last of them at most a chunk's worth; from there on each holds a chunk's worth (for a
    // feature of 216 bytes: the blocks double up to 8,192 features, then hold 9,709 each).
    static constexpr std::size_t largest = chunk_bytes / sizeof(T);
    static_assert(largest >= 1, "an element larger than a chunk");
    static constexpr int doubling_blocks = [] {
        int k = 0;
        while ((std::size_t{1} << (k + 1)) <= largest)
            ++k;
        return k + 1;
    }();
    static constexpr std::size_t in_doubling = (std::size_t{1} << doubling_blocks) - 1;

    template <typename List>
    static auto &at(List &blocks, std::size_t i)
    {
        if (i >= in_doubling) {
            i -= in_doubling;
            return blocks[doubling_blocks + i / largest][i % largest];
        }
        std::size_t j = i + 1;
        int top = 63 - __builtin_clzll(static_cast<unsigned long long>(j));
        return blocks[top][j - (std::size_t{1} << top)];
    }

    static std::size_t block_size(std::size_t k)
    {
        return k < doubling_blocks ? std::size_t{1} << k : largest;
    }

    // The block the next element goes in, a new one when the last is full. A block is given
    // all its room at once, so it never moves what it holds.
    Block &room()
    {
        if (blocks_.empty() || blocks_.back().size() == block_size(blocks_.size() - 1)) {
            blocks_.emplace_back();
            blocks_.back().reserve(block_size(blocks_.size() - 1));
        }
        return blocks_.back();
    }

    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

#endif
