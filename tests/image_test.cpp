// The release launcher's image is laid out so that a launch touches as few
// pages as it can: one read-execute segment from the ELF header to the
// manifest region, and one writable segment whose variables share their
// first page with the start of the arena's first block. A change to the
// build that splits a segment off again, or moves the region into writable
// memory, fails here rather than only in the benchmark.
#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <class T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(LauncherImage, TwoLoadsTheRegionReadOnlyTheVariablesInOnePage) {
#ifndef VOSTC_TWO_SEGMENT_LAUNCHER
  GTEST_SKIP() << "this build's launcher is not the static musl one, whose "
                  "layout the link chooses";
#else
  constexpr std::uint64_t kPage = 4096;
  const char magic[] = "\177VOSTC-MANIFEST";
  for (const char* path : {VOSTC_BASE, VOSTC_BINARY}) {
    SCOPED_TRACE(path);
    const std::string bytes = read_file(path);
    ASSERT_GE(bytes.size(), sizeof(Elf64_Ehdr));
    ASSERT_EQ(bytes.compare(0, 4, "\177ELF"), 0);
    const auto header = at<Elf64_Ehdr>(bytes, 0);
    ASSERT_EQ(header.e_type, ET_EXEC) << "a position-independent launcher";

    std::vector<Elf64_Phdr> loads;
    for (int i = 0; i < header.e_phnum; ++i) {
      const auto ph =
          at<Elf64_Phdr>(bytes, header.e_phoff + i * header.e_phentsize);
      EXPECT_NE(ph.p_type, static_cast<Elf64_Word>(PT_GNU_RELRO));
      if (ph.p_type == PT_LOAD) loads.push_back(ph);
    }
    ASSERT_EQ(loads.size(), 2u);
    const Elf64_Phdr& code = loads[0];
    const Elf64_Phdr& data = loads[1];
    EXPECT_EQ(code.p_flags, static_cast<Elf64_Word>(PF_R | PF_X));
    EXPECT_EQ(code.p_offset, 0u) << "the ELF header in the code's load";
    EXPECT_EQ(data.p_flags, static_cast<Elf64_Word>(PF_R | PF_W));
    EXPECT_EQ(data.p_vaddr % kPage, 0u);

    const std::size_t region = bytes.find(std::string(magic, sizeof magic));
    ASSERT_NE(region, std::string::npos);
    const std::uint32_t capacity = at<std::uint32_t>(bytes, region + 20);
    EXPECT_GE(region, code.p_offset);
    EXPECT_LE(region + capacity, code.p_offset + code.p_filesz);

    // Every variable lies before the arena's first block, and the block
    // begins within the segment's first half page, which leaves a run with
    // a small environment the rest of that page for its allocations.
    const auto names = at<Elf64_Shdr>(
        bytes, header.e_shoff + header.e_shstrndx * header.e_shentsize);
    const Elf64_Shdr* arena = nullptr;
    std::vector<Elf64_Shdr> sections;
    for (int i = 0; i < header.e_shnum; ++i)
      sections.push_back(
          at<Elf64_Shdr>(bytes, header.e_shoff + i * header.e_shentsize));
    for (const Elf64_Shdr& s : sections)
      if (std::strcmp(bytes.data() + names.sh_offset + s.sh_name,
                      ".vostc_arena") == 0)
        arena = &s;
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->sh_type, static_cast<Elf64_Word>(SHT_NOBITS));
    EXPECT_LE(arena->sh_addr, data.p_vaddr + kPage / 2);
    EXPECT_EQ(arena->sh_addr + arena->sh_size, data.p_vaddr + data.p_memsz);
  }
#endif
}

}  // namespace
