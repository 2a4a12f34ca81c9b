// decoded_bitmaps.cpp - see decoded_bitmaps.h.
#include "decoded_bitmaps.h"

#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "spin_lock.h"

namespace host {

namespace {

struct Entry {
    BitmapDecoder decoder;
    std::size_t hash;
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const Bitmap> bitmap;
    std::size_t cost() const { return bytes.size() + bitmap->rgb.size() + sizeof(Entry); }
};

struct Kept {
    SpinLock lock;  // held briefly: never while decoding
    std::list<Entry> entries;  // the most recently used first
    std::unordered_multimap<std::size_t, std::list<Entry>::iterator> by_hash;
    std::size_t bytes = 0;
    std::uint64_t hits = 0, misses = 0;

    void forget(std::list<Entry>::iterator e) {
        auto [from, to] = by_hash.equal_range(e->hash);
        for (auto it = from; it != to; ++it)
            if (it->second == e) {
                by_hash.erase(it);
                break;
            }
        bytes -= e->cost();
        entries.erase(e);
    }
};

// Never destroyed: a bitmap may be asked for while the process ends.
Kept& kept() {
    static Kept* k = new Kept;
    return *k;
}

std::size_t hash_of(BitmapDecoder decoder, const std::vector<std::uint8_t>& bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::hash<std::string_view>{}(view) ^ (static_cast<std::size_t>(decoder) * 0x9e3779b97f4a7c15ull);
}

}  // namespace

std::shared_ptr<const Bitmap> decode_once(BitmapDecoder decoder, const std::vector<std::uint8_t>& bytes,
                                          const DecodeBitmap& decode, std::string& error) {
    Kept& k = kept();
    std::size_t hash = hash_of(decoder, bytes);
    {
        std::lock_guard<SpinLock> hold(k.lock);
        auto [from, to] = k.by_hash.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            Entry& e = *it->second;
            if (e.decoder == decoder && e.bytes.size() == bytes.size() &&
                (bytes.empty() || std::memcmp(e.bytes.data(), bytes.data(), bytes.size()) == 0)) {
                k.entries.splice(k.entries.begin(), k.entries, it->second);
                ++k.hits;
                return e.bitmap;
            }
        }
        ++k.misses;
    }
    // Decoded outside the lock: another thread's load goes on meanwhile.
    auto bitmap = std::make_shared<Bitmap>();
    if (!decode(bytes, *bitmap, error)) return nullptr;
    std::shared_ptr<const Bitmap> out = std::move(bitmap);
    Entry entry{decoder, hash, bytes, out};
    if (entry.cost() > kMaxDecodedBitmapBytes / 4) return out;  // one huge picture does not empty the rest
    std::lock_guard<SpinLock> hold(k.lock);
    k.entries.push_front(std::move(entry));
    k.by_hash.emplace(hash, k.entries.begin());
    k.bytes += k.entries.front().cost();
    while (k.bytes > kMaxDecodedBitmapBytes && k.entries.size() > 1) k.forget(std::prev(k.entries.end()));
    return out;
}

DecodedBitmapStats decoded_bitmap_stats() {
    Kept& k = kept();
    std::lock_guard<SpinLock> hold(k.lock);
    return {k.entries.size(), k.bytes, k.hits, k.misses};
}

}  // namespace host
