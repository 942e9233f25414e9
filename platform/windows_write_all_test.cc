#include "platform/windows_write_all.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace rp {
namespace {

// A pipe in no-wait mode takes only what fits and says so with a write of
// nothing; a reader that reads slowly still gets every byte, in order.
TEST(WriteAllToHandle, AFullPipeInNoWaitModeIsWaitedFor) {
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
  DWORD mode = PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(writer, &mode, nullptr, nullptr));
  std::string sent(256 * 1024, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + i % 26);
  std::string got;
  std::thread slow([&] {
    char piece[4096];
    DWORD n = 0;
    while (ReadFile(reader, piece, sizeof piece, &n, nullptr) && n > 0) {
      got.append(piece, n);
      Sleep(1);
    }
  });
  EXPECT_TRUE(writeAllToHandle(writer, sent.data(), sent.size()));
  CloseHandle(writer);
  slow.join();
  CloseHandle(reader);
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST(WriteAllToHandle, AReaderThatLeftEndsTheWrite) {
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 4096));
  CloseHandle(reader);
  EXPECT_FALSE(writeAllToHandle(writer, "x", 1));
  CloseHandle(writer);
}

}  // namespace
}  // namespace rp
