/*
 * Checks mapped_file and FileWindow against files written into a temporary folder: a window reads
 * only the bytes of its range that the file really holds, restart moves it to a new range, a
 * descriptor reused for another file is seen afresh only after mapped_files_check_again, and
 * descriptors that cannot be mapped give empty mappings. The fixture keeps each descriptor it
 * opens so its destructor can close them, and TearDown calls mapped_files_forget so no mapping
 * carries over into the next test.
 */
#include "mapped_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "occurrences.h"
#include "temp_dir.h"

namespace velt {
namespace {

// A file of N bytes, byte i holding i % 251.
std::string counting_bytes(std::size_t n) {
  std::string s(n, '\0');
  // Since 251 is prime and under 256, the byte at any offset can be predicted from the offset
  // alone: offset 1000 holds 1000 - 3 * 251 = 247.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

class MappedFiles : public ::testing::Test {
 protected:
  void TearDown() override { mapped_files_forget(); }
  int open_file(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
    const int fd = ::open((dir_.path() / name).c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  ~MappedFiles() override {
    for (int fd : fds_) ::close(fd);
  }
  koru::testing::TempDir dir_;
  std::vector<int> fds_;
};

TEST_F(MappedFiles, WindowsReadOnlyTheirRangeAndWhatTheFileHas) {
  const std::string bytes = counting_bytes(100000);
  const int fd = open_file("data", bytes);
  ASSERT_EQ(mapped_file(fd).size(), bytes.size());
  struct Case {
    std::uint64_t start, size;
    std::size_t readable;  // bytes of the range the file holds
  };
  // The third case runs 40 bytes past the end of the 100000-byte file, so only 10 bytes can be
  // read; the fourth starts past the end, so none can; the last spans many times 4096 bytes.
  for (const Case c : {Case{0, 10, 10}, Case{99990, 10, 10}, Case{99990, 50, 10}, Case{200000, 5, 0},
                       Case{1000, 70000, 70000}}) {
    SCOPED_TRACE(testing::Message() << "range " << c.start << " + " << c.size);
    FileWindow w(fd, c.start, c.size, 4096);
    std::size_t held = 0;
    const unsigned char* p = w.held(held);
    EXPECT_EQ(held, c.readable) << "held in place, up to the range's end";
    if (held > 0) {
      // For the range at 99990 the first byte is 99990 - 398 * 251 = 92.
      EXPECT_EQ(p[0], static_cast<unsigned char>(c.start % 251));
    }
    unsigned char b = 0;
    for (std::size_t i = 0; i < c.readable; ++i) {
      ASSERT_TRUE(w.read(&b, 1)) << i;
      ASSERT_EQ(b, static_cast<unsigned char>((c.start + i) % 251)) << i;
    }
    EXPECT_FALSE(w.read(&b, 1)) << "nothing past the range or the file";
    EXPECT_FALSE(w.skip(1));
  }
}

TEST_F(MappedFiles, RestartAndSkipMoveWithinTheNewRange) {
  const int fd = open_file("data", counting_bytes(5000));
  FileWindow w(fd, 100, 50, 16);
  // The range covers bytes 100 to 149, so skipping 49 leaves one byte and skipping 2 more must
  // fail.
  EXPECT_TRUE(w.skip(49));
  EXPECT_FALSE(w.skip(2));
  // Restarting to bytes 10 to 29 gives a read of 10, then after skipping 18 a read of 29, and then
  // nothing.
  w.restart(10, 20);
  unsigned char b = 0;
  ASSERT_TRUE(w.read(&b, 1));
  EXPECT_EQ(b, 10);
  EXPECT_TRUE(w.skip(18));
  ASSERT_TRUE(w.read(&b, 1));
  EXPECT_EQ(b, 29);
  EXPECT_FALSE(w.read(&b, 1));
  // Only 10 of these 100 bytes lie inside the 5000-byte file, so the skip of 10 uses them all up.
  w.restart(4990, 100);
  EXPECT_TRUE(w.skip(10));
  EXPECT_FALSE(w.read(&b, 1)) << "the file ends inside the range";
}

TEST_F(MappedFiles, ADescriptorOpenedOnAnotherFileShowsThatFileFromTheNextSearchOn) {
  const int fd = open_file("one", std::string(3000, 'a'));
  FileWindow first(fd, 0, 3000, 4096);
  unsigned char b = 0;
  ASSERT_TRUE(first.read(&b, 1));
  EXPECT_EQ(b, 'a');
  // The same descriptor number, now on a longer file with other bytes; the
  // window made before still reads the bytes it was made on.
  dir_.write("two", std::string(5000, 'b'));
  const int other = ::open((dir_.path() / "two").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // dup2 points fd at the second file without changing its number.
  ASSERT_EQ(::dup2(other, fd), fd);
  ::close(other);
  // The earlier mapping, 3000 bytes long, is still handed out until mapped_files_check_again is
  // called.
  EXPECT_EQ(mapped_file(fd).size(), 3000u) << "checked once a search";
  mapped_files_check_again();
  FileWindow second(fd, 4000, 1000, 4096);
  ASSERT_TRUE(second.read(&b, 1));
  EXPECT_EQ(b, 'b');
  // The first window goes on reading the bytes of the file it was opened on.
  ASSERT_TRUE(first.read(&b, 1));
  EXPECT_EQ(b, 'a');
  EXPECT_EQ(mapped_file(fd).size(), 5000u);
}

TEST_F(MappedFiles, WhatCannotBeMappedIsEmpty) {
  EXPECT_TRUE(mapped_file(-1).empty());
  const int empty = open_file("empty", "");
  EXPECT_TRUE(mapped_file(empty).empty());
  // An empty file is still read through a window: nothing to read.
  FileWindow w(empty, 0, 10, 4096);
  unsigned char b = 0;
  EXPECT_FALSE(w.read(&b, 1));
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // A pipe has no file to map, so its mapping comes back empty.
  EXPECT_TRUE(mapped_file(pipe_fds[0]).empty());
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace velt
