// Tests of the named pipes on Unix sockets: paths, both modes, instances,
// directions, waiting for a free instance and what a closed end reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/named_objects.h"
#include "platform/named_pipes.h"
#include "object_namespace_for_test.h"
#include "platform/windows_errors.h"

namespace platform {
namespace {

class NamedPipesTest : public ::testing::Test {
 protected:
  // A server of one instance with its client connected; false when that fails.
  bool Connect(const char* path, bool message_mode, PipeDirection direction = PipeDirection::kDuplex) {
    // One thread plays both ends, so the client has to get its connection before the server
    // accepts it; server_->Connect() then finds it waiting. The null checks come first in the
    // return because Connect() is called through server_.
    server_ = PipeServer::Create(path, message_mode, direction, 1);
    client_ = ConnectToPipe(path, message_mode, 100);
    return server_ != nullptr && client_ != nullptr && server_->Connect();
  }

  // Makes a single read and cuts the string to what arrived. A failed read and the end of the pipe
  // both give an empty string, so callers can't tell them apart here.
  static std::string Read(PipeConnection& end, uint32_t count) {
    std::string bytes(count, '\0');
    const int64_t got = end.Read(bytes.data(), count);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
  }

  std::unique_ptr<PipeServer> server_;
  std::unique_ptr<PipeConnection> client_;

 private:
  ObjectNamespaceForTest namespace_;
};

TEST_F(NamedPipesTest, PathsNameTheLocalMachineOnly) {
  struct Case {
    const char* path;
    uint32_t error;
  };
  // A path to another machine has an error of its own; an empty pipe name, another device class
  // and a drive path all count as invalid names.
  const Case cases[] = {
      {R"(\\server\pipe\x)", kErrorBadNetPath},
      {R"(\\.\pipe\)", kErrorInvalidName},
      {R"(\\.\mailslot\x)", kErrorInvalidName},
      {R"(C:\pipe\x)", kErrorInvalidName},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PipeServer::Create(test.path, false, PipeDirection::kDuplex, 1), nullptr) << test.path;
    EXPECT_EQ(LastError(), test.error) << test.path;
  }
}

TEST_F(NamedPipesTest, ByteModeCarriesBytesBothWaysAndNamesIgnoreCase) {
  ASSERT_TRUE(Connect(R"(\\.\pipe\TestPipe)", false));
  EXPECT_TRUE(server_->Connect());  // already connected
  // The only instance already has its client, yet another one can still connect: it waits in line
  // for the server. The different case of the path must lead to the same pipe.
  EXPECT_NE(ConnectToPipe(R"(\\.\PIPE\testpipe)", false, 100), nullptr);
  EXPECT_EQ(client_->Write("abc", 3), 3);
  EXPECT_EQ(client_->Write("def", 3), 3);
  // Byte mode keeps no boundaries between writes, so "abc" and "def" may come in one read or in
  // several; the loop collects until all 6 bytes are there.
  std::string got;
  while (got.size() < 6) got += Read(*server_->Connection(), 64);
  EXPECT_EQ(got, "abcdef");
  EXPECT_EQ(server_->Connection()->Write("xy", 2), 2);
  EXPECT_EQ(client_->Available(), 2u);
  EXPECT_EQ(Read(*client_, 64), "xy");
}

TEST_F(NamedPipesTest, MessageModeKeepsMessagesAndTheRestOfALongOne) {
  ASSERT_TRUE(Connect(R"(\\.\pipe\Messages)", true));
  client_->Write("first", 5);
  client_->Write("second message", 14);
  PipeConnection& end = *server_->Connection();
  // Both messages are already sent, but a read stops at the end of a message, even with room for
  // 64 bytes.
  EXPECT_EQ(Read(end, 64), "first");
  // A read shorter than the message leaves the rest for the next one: 14 bytes less the 6 read
  // here leave the 8 that Available() reports.
  EXPECT_EQ(Read(end, 6), "second");
  EXPECT_EQ(end.Available(), 8u);
  EXPECT_EQ(Read(end, 64), " message");
  // A byte-mode client reads a message-mode pipe; a message-mode client
  // cannot use a byte-mode pipe.
  auto reader = ConnectToPipe(R"(\\.\pipe\Messages)", false, 100);
  EXPECT_NE(reader, nullptr);
  auto byte_pipe = PipeServer::Create(R"(\\.\pipe\Bytes)", false, PipeDirection::kDuplex, 1);
  EXPECT_EQ(ConnectToPipe(R"(\\.\pipe\Bytes)", true, 100), nullptr);
}

TEST_F(NamedPipesTest, InstancesAreLimitedAndShareTheName) {
  auto first = PipeServer::Create(R"(\\.\pipe\Two)", false, PipeDirection::kDuplex, 2);
  auto second = PipeServer::Create(R"(\\.\pipe\two)", false, PipeDirection::kDuplex, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(PipeServer::Create(R"(\\.\pipe\Two)", false, PipeDirection::kDuplex, 2), nullptr);
  EXPECT_EQ(LastError(), kErrorPipeBusy);
  // Asks for the other mode under the same name, which is refused too; only the null result is
  // checked, not the error.
  EXPECT_EQ(PipeServer::Create(R"(\\.\pipe\Two)", true, PipeDirection::kDuplex, 2), nullptr);
  auto a = ConnectToPipe(R"(\\.\pipe\Two)", false, 100);
  auto b = ConnectToPipe(R"(\\.\pipe\Two)", false, 100);
  ASSERT_TRUE(first->Connect(1000));
  ASSERT_TRUE(second->Connect(1000));
  a->Write("A", 1);
  b->Write("B", 1);
  // Clients are handed out in the order they connected: the first instance to call Connect got a,
  // the second got b, hence "AB" and not "BA".
  EXPECT_EQ(Read(*first->Connection(), 1) + Read(*second->Connection(), 1), "AB");
  // The name lives as long as one instance does.
  first.reset();
  EXPECT_NE(ConnectToPipe(R"(\\.\pipe\Two)", false, 100), nullptr);
  second.reset();
  EXPECT_EQ(ConnectToPipe(R"(\\.\pipe\Two)", false, 100), nullptr);
}

TEST_F(NamedPipesTest, AMissingPipeFailsAtOnceAndABusyOneAfterTheWait) {
  EXPECT_EQ(ConnectToPipe(R"(\\.\pipe\Nobody)", false, 100), nullptr);
  EXPECT_EQ(LastError(), kErrorFileNotFound);
  auto server = PipeServer::Create(R"(\\.\pipe\Busy)", false, PipeDirection::kDuplex, 1);
  // Keeps the client ends open, so that each goes on taking up its place in the line.
  std::vector<std::unique_ptr<PipeConnection>> waiting;
  // The server never calls Connect, so clients pile up until one is turned away after its 20 ms.
  // How many fit is left open; the test only asks that it happens before 64.
  for (int i = 0; i < 64; ++i) {
    auto client = ConnectToPipe(R"(\\.\pipe\Busy)", false, 20);
    if (client == nullptr) break;
    waiting.push_back(std::move(client));
  }
  EXPECT_LT(waiting.size(), 64u);
  EXPECT_EQ(LastError(), kErrorPipeBusy);
  // With a wait of 0 and no client, Connect gives up at once and reports a timeout.
  EXPECT_FALSE(PipeServer::Create(R"(\\.\pipe\Lonely)", false, PipeDirection::kDuplex, 1)->Connect(0));
  EXPECT_EQ(LastError(), kErrorTimeout);
}

TEST_F(NamedPipesTest, ClosingAnEndDeliversItsBytesThenTheEnd) {
  ASSERT_TRUE(Connect(R"(\\.\pipe\Closing)", false, PipeDirection::kOutbound));
  client_->Write("unread", 6);  // an outbound pipe takes nothing from its client
  server_->Connection()->Write("last words", 10);
  // The server's end closes while the client has yet to read the 10 bytes sent to it; they must
  // still arrive before the client sees the end.
  server_->Disconnect();
  std::string got;
  // Reads until a piece comes back empty, since the bytes may arrive in more than one piece.
  for (std::string piece; !(piece = Read(*client_, 64)).empty();) got += piece;
  EXPECT_EQ(got, "last words");
  EXPECT_EQ(client_->Write("x", 1), -1);
  EXPECT_EQ(LastError(), kErrorBrokenPipe);
}

}  // namespace
}  // namespace platform
