/*
 * Tests the spill stream, a byte stream kept in fixed-size chunks whose buffers come from a shared
 * pool; when the pool's limit is short, the oldest chunks are written to a spill file in the
 * scratch folder and read back later. A global environment sets the runtime folder once per
 * program and starts the file layer. Each test starts with a buffer limit of 0 and an open spill
 * file. Each test ends by clearing the donor, reopening the spill file and checking that no chunk
 * buffer is still held. Every stream is used in the order: stream_init, rewind mode 0, write,
 * stream_finish, rewind mode 1, read, stream_free.
 */
#include "spill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "koru/platform/message.h"
#include "scratch_file.h"
#include "temp_dir.h"

namespace velt {
namespace {

// Created in SpillEnvironment::SetUp and deleted in TearDown; it holds the temporary root under
// which the runtime folder, and so the spill file, lie.
koru::testing::TempDir* g_root = nullptr;

// The spill file lives next to the scratch file, in a private folder below
// this program's own runtime folder.
class SpillEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = new koru::testing::TempDir;
    std::filesystem::create_directories(g_root->path() / "run");
    ::setenv("XDG_RUNTIME_DIR", (g_root->path() / "run").c_str(), 1);
    // XDG_RUNTIME_DIR is set on the line above, before files_start, so the scratch folder it finds
    // lies under the temporary root.
    files_start();
  }
  void TearDown() override {
    // The spill file is closed, and so deleted, before its folder's TempDir is destroyed.
    spill_close();
    delete g_root;
  }
};
// Registering at static initialisation makes the environment run before the first test; gtest owns
// the object from then on.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new SpillEnvironment);

// Stream sizes below are multiples of kChunk plus a remainder, so each test knows how many chunks
// it fills; for example 3 * kChunk + 777 bytes fill chunks 0 to 3.
constexpr std::uint32_t kChunk = kSpillChunkUsable;

// Deterministic pseudo-random bytes; each seed gives different data, so a chunk read back from the
// wrong place or in the wrong order shows up as a mismatch.
std::string pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    // Each byte is bits 16 to 23 of the generator state.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

std::filesystem::path spill_path() {
  return std::filesystem::path(scratch_folder_native()) / "ecachqrn.$$$";
}

class SpillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_folder_native().empty()) << "the tests need a scratch file";
    // With limit 0, StreamCrossesChunksInMemory keeps a four-chunk stream wholly in memory, so
    // tests that want spilling set a small limit themselves.
    spill_set_buffer_limit(0);
    ASSERT_TRUE(spill_open());
  }
  void TearDown() override {
    spill_set_donor(nullptr);
    spill_open();  // empties the free list
    EXPECT_EQ(spill_buffers_held(), 0u) << "a chunk buffer leaked";
    spill_set_buffer_limit(0);
  }

  // Rewind mode 0 starts writing, and stream_finish ends it so that the stream can be rewound for
  // reading.
  static void write_all(SpillStream* s, const std::string& data) {
    ASSERT_TRUE(stream_rewind(s, 0));
    ASSERT_EQ(stream_write(s, data.data(), static_cast<std::uint32_t>(data.size())), data.size());
    stream_finish(s);
  }
  // Reads the whole stream in pieces of STEP bytes.
  static std::string read_all(SpillStream* s, std::uint32_t step) {
    std::string out;
    // Mode 1 starts reading and fails on an empty stream, which then reads as "".
    if (!stream_rewind(s, 1)) return out;
    std::string piece(step, '\0');
    while (std::uint32_t n = stream_read(s, piece.data(), step)) out.append(piece, 0, n);
    return out;
  }
};

// The field last is the index of the final chunk, so 3 * kChunk + 777 bytes give last == 3, and
// remaining holds the full byte count after finish.
TEST_F(SpillTest, StreamCrossesChunksInMemory) {
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  std::string data = pattern(3 * kChunk + 777, 1);
  write_all(&s, data);
  EXPECT_EQ(s.last, 3);
  EXPECT_EQ(s.remaining, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(s.first_in_memory, 0) << "memory enough: nothing spilled";
  EXPECT_EQ(read_all(&s, 1000), data);
  // At the end of the stream a read returns 0, even with a null buffer.
  EXPECT_EQ(stream_read(&s, nullptr, 0), 0u);
  stream_free(&s);
}

TEST_F(SpillTest, ShortMemorySpillsOldestChunksAndReadsThemBackInOrder) {
  // Two buffers for six chunks (0 to 5): chunks 0 to 3 are spilled while chunks 4 and 5 stay in
  // memory, so the file holds 4 * kChunk bytes.
  spill_set_buffer_limit(2);
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  std::string data = pattern(5 * kChunk + 10, 2);
  write_all(&s, data);
  EXPECT_EQ(s.last, 5);
  EXPECT_EQ(s.first_in_memory, 4) << "two buffers: all but the last two chunks spilled";
  EXPECT_EQ(std::filesystem::file_size(spill_path()), 4u * kChunk);

  ASSERT_TRUE(stream_rewind(&s, 1));
  EXPECT_EQ(s.current, 0);
  EXPECT_EQ(s.first_in_memory, 5) << "chunk 0 borrowed the buffer of the oldest chunk in memory";
  // The target is 100 bytes larger than the data, to show that one read stops at the end and
  // returns exactly data.size().
  std::string got(data.size() + 100, '\0');
  EXPECT_EQ(stream_read(&s, got.data(), static_cast<std::uint32_t>(got.size())), data.size());
  got.resize(data.size());
  EXPECT_EQ(got, data);
  EXPECT_LE(spill_buffers_held(), 2u);
  // Chunks 0 to 3 can be read only from the spill file, so reading twice more shows that the file
  // can be read again.
  for (int again = 0; again < 2; ++again) {
    std::string back = read_all(&s, 4000);
    EXPECT_EQ(back.size(), data.size());
    EXPECT_TRUE(back == data) << "read again, from the file";
  }
  stream_free(&s);
}

TEST_F(SpillTest, ChunkTableGrowsPast256Chunks) {
  spill_set_buffer_limit(2);
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  // 258 chunks (0 to 257) are more than the 256 the test name refers to, so the chunk table has to
  // grow; capacity is expected to end at 512.
  std::string data = pattern(std::size_t{257} * kChunk + 5, 9);
  write_all(&s, data);
  EXPECT_EQ(s.last, 257);
  EXPECT_EQ(s.capacity, 512);
  std::string back = read_all(&s, 60000);
  EXPECT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data);
  stream_free(&s);
}

TEST_F(SpillTest, SkipAndReadAcrossChunks) {
  spill_set_buffer_limit(2);
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  std::string data = pattern(3 * kChunk + 50, 3);
  write_all(&s, data);
  ASSERT_TRUE(stream_rewind(&s, 1));
  // kChunk + 5 bytes end 5 bytes into chunk 1, so both the skip and the read that follows cross a
  // chunk boundary.
  EXPECT_EQ(stream_skip(&s, kChunk + 5), kChunk + 5);
  char buf[20];
  ASSERT_EQ(stream_read(&s, buf, 20), 20u);
  EXPECT_EQ(std::string(buf, 20), data.substr(kChunk + 5, 20));
  // The stream holds 3 * kChunk + 50 bytes and kChunk + 25 have been passed, so left is 2 * kChunk
  // + 25; asking for 1000 more still skips only left.
  std::uint32_t left = static_cast<std::uint32_t>(data.size()) - (kChunk + 25);
  EXPECT_EQ(stream_skip(&s, left + 1000), left) << "skips stop at the end";
  EXPECT_FALSE(stream_next_read(&s));
  stream_free(&s);
}

TEST_F(SpillTest, CopyTellsWhetherTheSourceMovedOn) {
  SpillStream from, to;
  ASSERT_TRUE(stream_init(&from));
  ASSERT_TRUE(stream_init(&to));
  std::string data = pattern(2 * kChunk + 100, 4);
  write_all(&from, data);
  ASSERT_TRUE(stream_rewind(&from, 1));
  ASSERT_TRUE(stream_rewind(&to, 0));

  // stream_copy returns true only when it had to move the source on to a next chunk. 1000 plus
  // kChunk - 1000 bytes end exactly at the end of chunk 0, so both calls return false. The next 10
  // bytes need chunk 1. The last call asks for 2 * kChunk but only kChunk + 90 bytes remain.
  EXPECT_FALSE(stream_copy(&to, &from, 1000)) << "within the first chunk";
  EXPECT_FALSE(stream_copy(&to, &from, kChunk - 1000)) << "exactly to its end";
  EXPECT_TRUE(stream_copy(&to, &from, 10)) << "needs the next chunk";
  EXPECT_TRUE(stream_copy(&to, &from, 2 * kChunk)) << "runs out";
  stream_finish(&to);
  EXPECT_EQ(read_all(&to, 4096), data);
  stream_free(&from);
  stream_free(&to);
}

TEST_F(SpillTest, DirectWritesMayRunPastEndBeforeMovingOn) {
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  ASSERT_TRUE(stream_rewind(&s, 0));
  // Three-byte elements written straight at pos, as merging does.
  std::string expected;
  for (std::uint32_t i = 0; i < 50000; ++i) {
    unsigned char e[3] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8),
                          static_cast<unsigned char>(i >> 16)};
    std::memcpy(s.pos, e, 3);
    s.pos += 3;
    expected.append(reinterpret_cast<char*>(e), 3);
    // The check follows the write, so the element that first passes end is kept in the same chunk;
    // the test expects chunk 0 to hold kChunk + 3 bytes, and it relies on the buffer having room
    // past end.
    if (s.pos > s.end) {
      ASSERT_TRUE(stream_next_write(&s));
    }
  }
  stream_finish(&s);
  EXPECT_EQ(s.chunks[0].length, kChunk + 3) << "the last element went past end";
  // A step of 7 is not a multiple of 3, so the reads cross element boundaries and chunk
  // boundaries.
  EXPECT_EQ(read_all(&s, 7), expected);
  stream_free(&s);
}

TEST_F(SpillTest, StreamsSwapRolesPassAfterPass) {
  // Three buffers cannot hold both three-chunk streams, so every pass makes chunks spill and come
  // back.
  spill_set_buffer_limit(3);
  SpillStream a, b;
  ASSERT_TRUE(stream_init(&a));
  ASSERT_TRUE(stream_init(&b));
  std::string data = pattern(2 * kChunk + 300, 5);
  write_all(&a, data);
  for (int pass = 0; pass < 4; ++pass) {
    SCOPED_TRACE(pass);
    // Read a into b with a marker added, then swap the roles.
    ASSERT_TRUE(stream_rewind(&a, 1));
    ASSERT_TRUE(stream_rewind(&b, 0));
    stream_copy(&b, &a, static_cast<std::uint32_t>(data.size()));
    char mark = static_cast<char>('A' + pass);
    ASSERT_EQ(stream_write(&b, &mark, 1), 1u);
    data += mark;
    // a was read to its end and is restarted before the swap; b is finished, so after the swap it
    // can be rewound for reading.
    stream_restart(&a);
    stream_finish(&b);
    // The streams are swapped by value, so a always names the stream that holds the data of the
    // latest pass.
    std::swap(a, b);
    EXPECT_LE(spill_buffers_held(), 3u);
  }
  EXPECT_EQ(read_all(&a, 5000), data);
  stream_free(&a);
  stream_free(&b);
}

TEST_F(SpillTest, DonorGivesItsOlderChunksToAStreamShortOfMemory) {
  spill_set_buffer_limit(5);
  SpillStream first, second;
  ASSERT_TRUE(stream_init(&first));
  std::string one = pattern(3 * kChunk + 20, 6);
  write_all(&first, one);
  EXPECT_EQ(first.first_in_memory, 0);
  spill_set_donor(&first);

  ASSERT_TRUE(stream_init(&second));  // the last buffer allowed
  std::string two = pattern(3 * kChunk + 40, 7);
  write_all(&second, two);
  EXPECT_EQ(first.first_in_memory, 3) << "the donor keeps its last chunk";
  EXPECT_EQ(second.first_in_memory, 0) << "the second stream took the donor's buffers";

  EXPECT_EQ(read_all(&second, 3000), two);
  EXPECT_EQ(read_all(&first, 3000), one);
  stream_free(&first);
  stream_free(&second);
}

TEST_F(SpillTest, RewindModesAndEmptyStreams) {
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  // Only modes 0 and 1 are accepted.
  EXPECT_FALSE(stream_rewind(&s, 2));
  EXPECT_FALSE(stream_rewind(&s, -1));
  ASSERT_TRUE(stream_rewind(&s, 0));
  stream_finish(&s);
  // Finishing twice is accepted.
  stream_finish(&s);
  EXPECT_FALSE(stream_next_write(&s)) << "finished: rewind before writing again";
  EXPECT_FALSE(stream_rewind(&s, 1)) << "an empty stream has nothing to read";
  stream_free(&s);

  SpillStream never;
  EXPECT_FALSE(stream_rewind(&never, 0)) << "a stream not set up";
  EXPECT_EQ(stream_write(&never, "x", 1), 0u);
}

TEST_F(SpillTest, ChunksRunOutWithoutSpillFile) {
  // With no spill file and a single buffer, a second chunk has no buffer to use and no file to
  // spill to, so the write stops after kChunk bytes.
  spill_close();
  spill_set_buffer_limit(1);
  SpillStream s;
  ASSERT_TRUE(stream_init(&s));
  ASSERT_TRUE(stream_rewind(&s, 0));
  std::string data = pattern(kChunk + 10, 8);
  EXPECT_EQ(stream_write(&s, data.data(), static_cast<std::uint32_t>(data.size())), kChunk)
      << "the write stops short when no chunk can be had";
  stream_free(&s);
  // The spill file is reopened because TearDown expects an open spill file.
  ASSERT_TRUE(spill_open());
}

TEST_F(SpillTest, SpillFileIsDeletedOnCloseAndMadeAgainOnOpen) {
  EXPECT_TRUE(std::filesystem::exists(spill_path()));
  spill_close();
  EXPECT_FALSE(spill_is_open());
  EXPECT_FALSE(std::filesystem::exists(spill_path()));
  ASSERT_TRUE(spill_open());
  EXPECT_TRUE(std::filesystem::exists(spill_path()));
}

TEST_F(SpillTest, CreationFailureWarnsTheUser) {
  spill_close();
  // A folder at the spill file's path makes the file impossible to create.
  std::filesystem::create_directory(spill_path());  // a folder in the way
  std::string text, caption;
  koru::platform::MessageIcon icon = koru::platform::MessageIcon::kNone;
  koru::platform::set_message_hook(
      [&](const std::string& t, const std::string& c, koru::platform::MessageIcon i) {
        text = t;
        caption = c;
        icon = i;
      });
  EXPECT_FALSE(spill_open());
  // The hook is cleared before the checks, so later messages reach the normal path.
  koru::platform::set_message_hook({});
  EXPECT_EQ(text, "System Error\nRestarting the program is recommended");
  EXPECT_EQ(caption, "");
  EXPECT_EQ(icon, koru::platform::MessageIcon::kWarning);
  // The folder is removed so that the file can be created again and later tests find it open.
  std::filesystem::remove(spill_path());
  EXPECT_TRUE(spill_open());
}

}  // namespace
}  // namespace velt
