// Tests of the named-pipe devices: names and flags, the instance limits,
// the count-0 rules, and records carried through binary streams between a
// server and a client thread.
#include <bvc/bin_streams.h>
#include <bvc/named_pipe.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/tests/object_namespace_for_test.h"

namespace BVC {
namespace {

class NamedPipeTest : public ::testing::Test {
 private:
  platform::ObjectNamespaceForTest namespace_;
};

TEST_F(NamedPipeTest, ClientOpenWithModeZeroTakesBothDirections) {
  NamedPipeServer server("BvlogPipe");
  ASSERT_TRUE(server.open(0));
  EXPECT_EQ(server.flags() & 0x007u, 0x007u);
  NamedPipeClient client("BvlogPipe", ".");
  EXPECT_EQ(client.pipePath(), "\\\\.\\pipe\\BvlogPipe");
  ASSERT_TRUE(client.open(0));
  EXPECT_EQ(client.flags() & 0x007u, 0x007u);
  client.close();
  EXPECT_EQ(client.flags() & 0x007u, 0u);
  // A copy has the names and no pipe.
  const NamedPipeClient copy(client);
  EXPECT_EQ(copy.pipeName(), "BvlogPipe");
  EXPECT_FALSE(copy.isOpen());
}

TEST_F(NamedPipeTest, ClientOfAMissingPipeFails) {
  NamedPipeClient client("Nobody");
  EXPECT_FALSE(client.open(0));
  EXPECT_FALSE(client.isOpen());
  char byte;
  EXPECT_EQ(client.read(&byte, 1), 0u);
}

TEST_F(NamedPipeTest, InstanceLimitIsKeptWithinOneTo255) {
  EXPECT_EQ(NamedPipeServer("A", 0).maxInstances(), 1u);
  EXPECT_EQ(NamedPipeServer("A", -5).maxInstances(), 1u);
  EXPECT_EQ(NamedPipeServer("A", 1000).maxInstances(), 255u);
  NamedPipeServer first("Single", 0);
  NamedPipeServer second("Single", 0);
  EXPECT_TRUE(first.open(0));
  EXPECT_FALSE(second.open(0));
}

TEST_F(NamedPipeTest, CountZeroReadsOneAndWritesNothing) {
  NamedPipeServer server("Zero");
  ASSERT_TRUE(server.open(0));
  NamedPipeClient client("Zero");
  EXPECT_EQ(client.write("x", 0), 0u);
  EXPECT_FALSE(client.isOpen());  // a write of nothing does not open
  char byte;
  EXPECT_EQ(client.read(&byte, 0), 1u);
  EXPECT_TRUE(client.isOpen());
}

// The server writes a hello and closes; the client still reads it all.
TEST_F(NamedPipeTest, StreamsCarryRecordsAndAClosingServerDeliversItsLastBytes) {
  NamedPipeServer server("Records", 1, NamedPipeBase::kMessageMode);
  ASSERT_TRUE(server.open(0));
  std::thread client_thread([] {
    NamedPipeClient client("Records");
    ASSERT_TRUE(client.open(NamedPipeBase::kMessageMode));
    {
      OBinStream out(&client);
      out << 0x45504950u << String("request");
    }
    IBinStream in(&client);
    String reply;
    std::uint32_t number = 0;
    in >> reply >> number;
    EXPECT_EQ(reply, "answer");
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(client.read(&number, 4), 0u);  // the server has gone
  });
  ASSERT_TRUE(server.connect());
  EXPECT_TRUE(server.connect());
  IBinStream in(&server);
  std::uint32_t marker = 0;
  String request;
  in >> marker >> request;
  EXPECT_EQ(marker, 0x45504950u);
  EXPECT_EQ(request, "request");
  {
    OBinStream out(&server);
    out << String("answer") << 7u;
  }
  server.close();
  client_thread.join();
}

}  // namespace
}  // namespace BVC
