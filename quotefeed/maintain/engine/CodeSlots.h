#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every code key an engine has met, each with a small integer slot given on first sight and
// kept for the engine's life, so that what a cache keeps per code and the code's registration
// live side by side by slot and a pushed code is looked up once. An open-addressing table of
// hash and slot, the keys beside it by slot. Not locked: its owner's lock guards it.
class CodeSlots
{
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    // The slot of a key, or NONE.
    std::uint32_t Find(std::string_view key) const;
    // The slot of a key, given the next one when the key is new.
    std::uint32_t Insert(std::string_view key);
    const std::string& KeyOf(std::uint32_t slot) const { return m_keys[slot]; }
    std::size_t Size() const { return m_keys.size(); }

private:
    struct Bucket
    {
        std::uint32_t hash;
        std::uint32_t slotPlusOne;   // 0: empty
    };

    static std::uint32_t Hash(std::string_view key);
    // The bucket holding the key, or the empty bucket where it would go.
    std::size_t Probe(std::string_view key, std::uint32_t hash) const;
    void Grow();

    std::vector<Bucket> m_buckets;   // a power of two, at most half full
    std::vector<std::string> m_keys;
};
