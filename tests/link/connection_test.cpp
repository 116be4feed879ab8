// Connection against the virtual tag on a pseudo-terminal.

#include "link/connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sim/virtual_tag.h"
#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using testing::CountingClock;
using testing::RecordingSettings;
using testing::RecordingUi;

// Each test gets a folder named by process id and test name, so concurrent runs do not share
// links, and one virtual tag is started there. The members are declared so that ui_ and clock_
// exist before link_, and link_ before connection_.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("morvane-connection-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    tag_ = StartTag("tag-a");
    ASSERT_NE(tag_, nullptr);
  }
  void TearDown() override {
    // The tag goes first, before the folder holding its link is removed.
    tag_.reset();
    fs::remove_all(folder_);
  }

  std::unique_ptr<sim::VirtualTag> StartTag(const std::string& link_name) {
    sim::VirtualTagOptions options;
    options.baud = 0;
    options.link_path = (folder_ / link_name).string();
    auto tag = std::make_unique<sim::VirtualTag>(options);
    std::string error;
    // ADD_FAILURE does not abort, so the null return lets the caller's ASSERT_NE stop the test.
    if (!tag->Start(&error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return tag;
  }

  // A snapshot request answered proves the port really reaches the tag.
  bool TagAnswers() {
    const std::uint8_t request = 'O';
    link_.WriteRaw(&request, 1);
    std::uint8_t reply[32];
    // Only a full 32-byte reply counts; a short or empty reply means the tag was not reached.
    return link_.ReceiveReply(reply, sizeof reply, true, 3) == 32;
  }

  fs::path folder_;
  std::unique_ptr<sim::VirtualTag> tag_;
  RecordingUi ui_;
  RecordingSettings settings_;
  CountingClock clock_;
  TagLink link_{ui_, clock_};
  Connection connection_{settings_, ui_, link_};
};

TEST_F(ConnectionTest, StartsDisconnectedByTheUserAndOnlyRecordsChoices) {
  const std::string port = tag_->port_path();
  connection_.SetStored(port, 19200);
  EXPECT_TRUE(settings_.writes.empty()) << "start-up values are not written back";
  // A new Connection counts as disconnected by the user until UserConnect is called.
  EXPECT_TRUE(connection_.user_disconnected());

  std::string reason;
  EXPECT_FALSE(connection_.EnsureConnected(&reason));
  EXPECT_EQ(reason, "-- not connected --");
  // ConnectPort refuses while the user has disconnected. The chosen baud differs from the stored
  // 19200 and is still written, but the port name is the same, so only Baudrate is written.
  EXPECT_FALSE(connection_.ConnectPort(port, 57600));
  EXPECT_FALSE(connection_.is_open());
  EXPECT_EQ(settings_.writes, std::vector<std::string>{"Baudrate"});
  EXPECT_EQ(settings_.numbers["Baudrate"], 57600u);
  EXPECT_TRUE(ui_.status.empty()) << "nothing is shown while disconnected";
}

TEST_F(ConnectionTest, ConnectOpensTheStoredPortAndDisconnectClosesIt) {
  const std::string port = tag_->port_path();
  connection_.SetStored(port, 57600);
  ASSERT_TRUE(connection_.UserConnect());
  EXPECT_TRUE(connection_.is_open());
  EXPECT_EQ(ui_.status, (std::vector<std::string>{"Trying " + port, port + " is connected"}));
  EXPECT_EQ(ui_.port_status, port + ": 57600 baud");
  // Opening clears the traffic view once, which shows up as a zero-byte ShowTraffic call.
  EXPECT_EQ(ui_.traffic_clears, 1);
  EXPECT_TRUE(settings_.writes.empty());
  EXPECT_TRUE(connection_.EnsureConnected());
  EXPECT_TRUE(TagAnswers());

  connection_.UserDisconnect();
  EXPECT_FALSE(connection_.is_open());
  // Disconnecting drops the link's port as well as closing it.
  EXPECT_EQ(link_.Port(), nullptr);
  EXPECT_EQ(ui_.status.back(), "Disconnecting");
  EXPECT_EQ(ui_.port_status, "-- not connected --");

  ASSERT_TRUE(connection_.UserConnect()) << "the same port opens again";
  EXPECT_TRUE(TagAnswers());
}

TEST_F(ConnectionTest, BaudAndPortChangesReopenAndWriteOnlyWhatChanged) {
  const std::string port_a = tag_->port_path();
  connection_.SetStored(port_a, 57600);
  ASSERT_TRUE(connection_.UserConnect());

  ui_.status.clear();
  EXPECT_TRUE(connection_.ConnectPort(port_a, 57600));
  EXPECT_TRUE(settings_.writes.empty()) << "same baud: nothing rewritten";
  EXPECT_EQ(ui_.status.front(), "Trying " + port_a) << "but the port was reopened";

  EXPECT_TRUE(connection_.ConnectPort(port_a, 19200));
  EXPECT_EQ(settings_.writes, std::vector<std::string>{"Baudrate"});
  EXPECT_EQ(ui_.port_status, port_a + ": 19200 baud");

  auto tag_b = StartTag("tag-b");
  ASSERT_NE(tag_b, nullptr);
  const int clears_before = ui_.traffic_clears;
  // A new port writes ComportIn after the earlier Baudrate and clears the traffic view again.
  EXPECT_TRUE(connection_.ConnectPort(tag_b->port_path(), 19200));
  EXPECT_EQ(settings_.writes, (std::vector<std::string>{"Baudrate", "ComportIn"}));
  EXPECT_EQ(settings_.texts["ComportIn"], tag_b->port_path());
  EXPECT_EQ(connection_.port(), tag_b->port_path());
  EXPECT_EQ(ui_.traffic_clears, clears_before + 1);
  EXPECT_TRUE(TagAnswers());
  // The old port was closed: another program may have it now.
  EXPECT_NE(OpenPort(port_a, 57600, 300), nullptr);
}

TEST_F(ConnectionTest, FailedOpenIsRetriedByEveryEnsureConnected) {
  const std::string missing = (folder_ / "no-such-tag").string();
  connection_.SetStored(missing, 57600);
  // A failed open is not a user disconnect, so later EnsureConnected calls keep trying the stored
  // port.
  EXPECT_FALSE(connection_.UserConnect());
  EXPECT_FALSE(connection_.user_disconnected());
  EXPECT_EQ(ui_.port_status, missing + ": no response");
  EXPECT_EQ(ui_.status.back(), "No reply from " + missing);

  for (int attempt = 0; attempt < 2; ++attempt) {
    ui_.status.clear();
    std::string reason;
    EXPECT_FALSE(connection_.EnsureConnected(&reason));
    // Each retry shows "Trying" again and gives the check message as the reason.
    EXPECT_EQ(reason, "** check " + missing + " **");
    EXPECT_EQ(ui_.status.front(), "Trying " + missing);
  }

  // The device appears (a tag started with that link): the next call opens it.
  auto late_tag = StartTag("no-such-tag");
  ASSERT_NE(late_tag, nullptr);
  // The stored port now exists, so EnsureConnected opens it without another UserConnect.
  EXPECT_TRUE(connection_.EnsureConnected());
  EXPECT_TRUE(TagAnswers());
}

TEST_F(ConnectionTest, VanishedDeviceStaysOpenButAnswersNothing) {
  connection_.SetStored(tag_->port_path(), 57600);
  ASSERT_TRUE(connection_.UserConnect());
  tag_.reset();
  // With the tag gone the port stays open, so EnsureConnected still succeeds; only the unanswered
  // request shows the loss.
  EXPECT_TRUE(connection_.EnsureConnected());
  EXPECT_FALSE(TagAnswers());
}

}  // namespace
}  // namespace morvane
