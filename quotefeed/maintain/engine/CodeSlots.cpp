/*
 * Gives code keys small consecutive numbers through a linear-probing hash table whose buckets hold
 * only a hash and a slot number, while the key strings sit in a vector indexed by slot. Lookups
 * and inserts share one probe, which stops at the key or at the first empty bucket. Insert grows
 * the table before it passes half full, so an empty bucket is there to end the probe. Keys are not
 * removed, so a slot stays valid and no probe chain breaks.
 */
#include "quotefeed/maintain/engine/CodeSlots.h"

#include <cstring>

namespace {

constexpr std::size_t FIRST_BUCKETS = 64;
constexpr std::uint64_t MIX = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

} // namespace

std::uint32_t CodeSlots::Hash(std::string_view key)
{
    // Codes are a few bytes: eight at a time, the tail shifted in.
    const char* at = key.data();
    std::size_t left = key.size();
    std::uint64_t h = MIX ^ left;
    for (; left >= 8; left -= 8, at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof(word));
        h = Mix((h ^ word) * MIX);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; i < left; ++i)
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    h = Mix((h ^ tail) * MIX);
    return static_cast<std::uint32_t>(h);
}

std::size_t CodeSlots::Probe(std::string_view key, std::uint32_t hash) const
{
    const std::size_t mask = m_buckets.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Bucket& bucket = m_buckets[at];
        if (bucket.slotPlusOne == 0)
            return at;
        if (bucket.hash == hash && m_keys[bucket.slotPlusOne - 1] == key)
            return at;
    }
}

std::uint32_t CodeSlots::Find(std::string_view key) const
{
    // Before the first insert there are no buckets, and Probe would have nothing to index.
    if (m_buckets.empty())
        return NONE;
    const Bucket& bucket = m_buckets[Probe(key, Hash(key))];
    return bucket.slotPlusOne == 0 ? NONE : bucket.slotPlusOne - 1;
}

std::uint32_t CodeSlots::Insert(std::string_view key)
{
    // Growing comes before probing, because it would invalidate the bucket reference below. With
    // 32 keys in 64 buckets, 33 * 2 = 66 exceeds 64 and the table doubles to 128.
    if ((m_keys.size() + 1) * 2 > m_buckets.size())
        Grow();
    const std::uint32_t hash = Hash(key);
    Bucket& bucket = m_buckets[Probe(key, hash)];
    if (bucket.slotPlusOne != 0)
        return bucket.slotPlusOne - 1;
    m_keys.emplace_back(key);
    bucket.hash = hash;
    bucket.slotPlusOne = static_cast<std::uint32_t>(m_keys.size());
    return bucket.slotPlusOne - 1;
}

void CodeSlots::Grow()
{
    std::vector<Bucket> old(m_buckets.empty() ? FIRST_BUCKETS : m_buckets.size() * 2, Bucket{0, 0});
    old.swap(m_buckets);
    const std::size_t mask = m_buckets.size() - 1;
    for (const Bucket& bucket : old) {
        if (bucket.slotPlusOne == 0)
            continue;
        // The stored hash places the bucket without reading its key.
        std::size_t at = bucket.hash & mask;
        while (m_buckets[at].slotPlusOne != 0)
            at = (at + 1) & mask;
        m_buckets[at] = bucket;
    }
}
