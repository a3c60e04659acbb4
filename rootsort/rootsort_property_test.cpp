// Many random directories, each sorted by a whole run over an image: every
// entry in use that is not cleared comes out exactly once, the entries in use
// form one unbroken run at the front in dir_entry_compare order, and no byte
// outside sectors 19 to 32 changes.
#include "rootsort_pass.h"
#include "testing/rootsort_test_floppy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace test_floppy;

namespace {

bool cleared(const Entry& e) { return e[11] == 0x0F || e[0] == 0xE5; }

// Names drawn from a few bytes around the edges of the order (0x05, digits,
// letters, 0x80 and up, 0xE5 in later places), with zero bytes now and then
// so the comparison stops early, and repeats that differ only past a zero.
Entry random_entry(std::mt19937& rng, const std::vector<Entry>& earlier) {
    static const uint8_t name_bytes[] = {0x05, '0', '9', 'A', 'B', 'Z', ' ', 0x7E, 0x80, 0xE5, 0xFF};
    static const uint8_t attrs[] = {0x00, 0x01, 0x07, 0x08, 0x0F, 0x10, 0x20, 0x2F};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Entry e;
    for (auto& b : e) b = static_cast<uint8_t>(rng());
    for (int i = 0; i < 11; ++i) e[static_cast<size_t>(i)] = name_bytes[pick(std::size(name_bytes))];
    e[11] = attrs[pick(std::size(attrs))];
    if (pick(4) == 0) e[static_cast<size_t>(1 + pick(30))] = 0;
    switch (pick(10)) {
    case 0: e.fill(0); break;                  // never used
    case 1: e[0] = 0; break;                    // empty, other bytes left
    case 2: e[0] = 0xE5; break;                 // deleted
    case 3:                                     // the same up to a zero byte
        if (!earlier.empty()) {
            e = earlier[static_cast<size_t>(pick(static_cast<int>(earlier.size())))];
            e[12] = 0;
            e[20] = static_cast<uint8_t>(rng());
        }
        break;
    default: break;
    }
    return e;
}

TEST(RootsortProperty, RandomDirectoriesComeOutCompactedAndSorted) {
    ScratchDir scratch;
    const std::string root = scratch.path;
    ASSERT_FALSE(root.empty());
    const std::string image = root + "/a.img";
    const MountTables mounts = empty_tables(root);
    std::mt19937 rng(20240915);
    Bytes img = floppy_image({});
    for (size_t i = sector_size; i < img.size(); ++i) img[i] = static_cast<uint8_t>(rng());
    write_file(image, img);

    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> in;
        int count = static_cast<int>(rng() % (root_entries + 1));
        for (int i = 0; i < count; ++i) in.push_back(random_entry(rng, in));
        in.resize(root_entries, Entry{});
        std::shuffle(in.begin(), in.end(), rng);
        for (int i = 0; i < root_entries; ++i)
            std::memcpy(img.data() + root_offset + i * dir_entry_size, in[static_cast<size_t>(i)].data(),
                        dir_entry_size);
        {   // the rest of the image is as the last round left it, checked below
            std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(root_offset);
            f.write(reinterpret_cast<const char*>(img.data() + root_offset), root_bytes);
        }

        FloppyDisk setup;
        setup.drive.path = image;
        setup.mounts = mounts;
        ASSERT_EQ(rootsort_pass(setup), rootsort_ok) << "round " << round;
        Bytes after = read_file(image);
        ASSERT_EQ(after.size(), img.size());
        ASSERT_TRUE(std::equal(img.begin(), img.begin() + root_offset, after.begin()))
            << "round " << round << ": a byte before sector 19 changed";
        ASSERT_TRUE(std::equal(img.begin() + root_offset + root_bytes, img.end(),
                               after.begin() + root_offset + root_bytes))
            << "round " << round << ": a byte after sector 32 changed";

        std::vector<Entry> kept_in_use, kept_empty;
        int cleared_count = 0;
        for (const auto& e : in) {
            if (cleared(e)) ++cleared_count;
            else (e[0] != 0 ? kept_in_use : kept_empty).push_back(e);
        }
        std::vector<Entry> out;
        for (int i = 0; i < root_entries; ++i) out.push_back(entry_at(after, i));
        size_t used = static_cast<size_t>(
            std::find_if(out.begin(), out.end(), [](const Entry& e) { return e[0] == 0; }) -
            out.begin());
        ASSERT_EQ(used, kept_in_use.size()) << "round " << round;
        for (size_t i = used; i < out.size(); ++i)
            ASSERT_EQ(out[i][0], 0) << "round " << round << ": entry in use at " << i << " after an empty one";
        for (size_t i = 1; i < used; ++i)
            ASSERT_LE(dir_entry_compare(out[i - 1].data(), out[i].data()), 0)
                << "round " << round << ": entries " << i - 1 << " and " << i << " out of order";

        std::vector<Entry> got_in_use(out.begin(), out.begin() + static_cast<long>(used));
        std::vector<Entry> got_empty(out.begin() + static_cast<long>(used), out.end());
        kept_empty.resize(kept_empty.size() + static_cast<size_t>(cleared_count), Entry{});
        for (auto* v : {&kept_in_use, &got_in_use, &kept_empty, &got_empty}) std::sort(v->begin(), v->end());
        ASSERT_EQ(got_in_use, kept_in_use) << "round " << round;
        ASSERT_EQ(got_empty, kept_empty) << "round " << round;
    }
}

} // namespace
