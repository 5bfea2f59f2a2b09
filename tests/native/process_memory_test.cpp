#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "native/process_memory.h"

namespace {

TEST(ProcessMemoryInfo, OwnProcessFiguresAreReadInOrder) {
    std::uint64_t record[3] = {0, 0, 0};
    ASSERT_EQ(get_process_memory_info(record), 0);
    EXPECT_GT(record[0], 0u);
    EXPECT_GE(record[1], record[0]);  // peak resident never below resident
    EXPECT_GT(record[2], 0u);
    EXPECT_EQ(get_process_memory_info(nullptr), 0);
}

TEST(ProcessMemoryInfo, FiguresComeFromTheStatusFileInBytes) {
    std::string path = ::testing::TempDir() + "/status";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("Name:\ttest\nVmHWM:\t    2000 kB\nVmRSS:\t    1500 kB\nRssAnon:\t     700 kB\nVmSwap:\t      10 kB\n",
               f);
    std::fclose(f);
    std::uint64_t record[3] = {0, 0, 0};
    ASSERT_EQ(native::read_process_memory_info(path.c_str(), record), 0);
    EXPECT_EQ(record[0], 1500u * 1024);
    EXPECT_EQ(record[1], 2000u * 1024);
    EXPECT_EQ(record[2], 710u * 1024);
}

TEST(ProcessMemoryInfo, UnreadableFiguresAnswerOneAndLeaveTheRecordAlone) {
    std::uint64_t record[3] = {0, 0, 0};
    EXPECT_EQ(native::read_process_memory_info("/nonexistent/status", record), 1);
    std::string path = ::testing::TempDir() + "/partial_status";
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("VmRSS:\t1500 kB\n", f);
    std::fclose(f);
    EXPECT_EQ(native::read_process_memory_info(path.c_str(), record), 1);
    EXPECT_EQ(record[0], 0u);
    EXPECT_EQ(record[1], 0u);
    EXPECT_EQ(record[2], 0u);
}

}  // namespace
