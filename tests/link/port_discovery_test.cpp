// Port discovery over a made-up sysfs and /dev, and the watcher that notices
// devices coming and going.

#include "platform/serial/port_discovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/link/link_test_support.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Letters compare by character, so ttyS1 comes before ttyUSB0, while digit runs compare by value,
// so 02 sorts before 3. A name that is a prefix of another sorts first, and equal names are not
// less.
TEST(NaturalLessTest, DigitRunsCompareAsNumbers) {
  const struct {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"ttyUSB2", "ttyUSB10", true}, {"ttyUSB10", "ttyUSB2", false}, {"ttyS1", "ttyUSB0", true},
      {"ttyACM0", "ttyS0", true},    {"ttyUSB02", "ttyUSB3", true},  {"ttyUSB1", "ttyUSB1", false},
      {"ttyUSB", "ttyUSB0", true},   {"rfcomm9", "rfcomm10", true},
  };
  for (const auto& c : cases) EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// Builds a throwaway sys and dev tree for each test and points PortDiscoveryPaths at it, with one
// virtual-tag link path that no test creates until it needs it.
class PortDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("morvane-ports-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers from an earlier run with the same pid and test name are removed first.
    fs::remove_all(root_);
    fs::create_directories(root_ / "sys");
    fs::create_directories(root_ / "dev" / "serial" / "by-id");
    paths_.sysfs_tty = (root_ / "sys").string();
    paths_.dev = (root_ / "dev").string();
    paths_.virtual_tag_links = {(root_ / "tag-link").string()};
  }
  void TearDown() override { fs::remove_all(root_); }

  // A tty as sysfs shows it; `uart_type` -1 for a driver without that attribute.
  void AddTty(const std::string& name, bool has_device, int uart_type = -1) {
    fs::create_directories(root_ / "sys" / name);
    // The device link points back at the sys folder itself, as a directory that exists.
    if (has_device) fs::create_directory_symlink(root_ / "sys", root_ / "sys" / name / "device");
    if (uart_type >= 0) std::ofstream(root_ / "sys" / name / "type") << uart_type << "\n";
    // An empty regular file stands in the /dev node's place.
    std::ofstream(root_ / "dev" / name);
  }

  std::vector<std::string> Paths(const std::vector<SerialPortEntry>& ports) {
    std::vector<std::string> names;
    for (const auto& p : ports) names.push_back(fs::path(p.path).filename().string());
    return names;
  }

  fs::path root_;
  PortDiscoveryPaths paths_;
};

TEST_F(PortDiscoveryTest, ListsRealDevicesInNaturalOrderWithTheirNames) {
  AddTty("ttyUSB10", true);
  AddTty("ttyUSB2", true);
  AddTty("ttyS0", true, 4);  // a UART is there
  AddTty("ttyS1", true, 0);  // a slot the driver reserved, no UART
  AddTty("tty0", false);     // a console
  AddTty("ptmx", false);
  AddTty("rfcomm0", false);  // Bluetooth: no device, listed all the same
  AddTty("ttyACM0", true);
  fs::remove(root_ / "dev" / "ttyACM0");  // sysfs knows it, /dev does not (yet)
  fs::create_symlink("../../ttyUSB2",
                     root_ / "dev" / "serial" / "by-id" / "usb-FTDI_FT232R_A601-if00-port0");

  const auto ports = ListSerialPorts(paths_);
  // tty0 and ptmx have no device and drop out, ttyS1 is dropped for its UART type 0, and ttyACM0
  // has no /dev entry. rfcomm0 stays without a device. The rest sort naturally: r before t, S
  // before U, 2 before 10.
  EXPECT_EQ(Paths(ports), (std::vector<std::string>{"rfcomm0", "ttyS0", "ttyUSB2", "ttyUSB10"}));
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0].label, paths_.dev + "/rfcomm0 (Bluetooth)");
  EXPECT_EQ(ports[1].label, paths_.dev + "/ttyS0");
  EXPECT_EQ(ports[2].path, paths_.dev + "/ttyUSB2");
  // The by-id link pointing at ttyUSB2 adds its name to that label; ttyUSB10 has no such link.
  EXPECT_EQ(ports[2].label, paths_.dev + "/ttyUSB2 (usb-FTDI_FT232R_A601-if00-port0)");
}

TEST_F(PortDiscoveryTest, VirtualTagListedOnlyWhileItsLinkLeadsToAPseudoTerminal) {
  AddTty("ttyUSB0", true);
  const std::string link = paths_.virtual_tag_links[0];
  {
    testing::PtyPeer pty;
    // The link leads to a live pseudo-terminal only inside this block, and it is listed after the
    // real device.
    fs::create_symlink(pty.device(), link);
    const auto ports = ListSerialPorts(paths_);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1].path, link);
    EXPECT_EQ(ports[1].label, link + " (virtual tag)");
  }
  fs::remove(link);
  // A link to an ordinary file is not a virtual tag, so only ttyUSB0 remains.
  fs::create_symlink(root_ / "dev" / "ttyUSB0", link);  // not a pseudo-terminal
  EXPECT_EQ(ListSerialPorts(paths_).size(), 1u);
}

TEST_F(PortDiscoveryTest, MissingFoldersGiveAnEmptyList) {
  paths_.sysfs_tty = (root_ / "nowhere").string();
  paths_.dev = (root_ / "nowhere").string();
  // Absent folders give an empty list rather than an error.
  EXPECT_TRUE(ListSerialPorts(paths_).empty());
}

TEST_F(PortDiscoveryTest, WatcherNoticesArrivalAndRemoval) {
  AddTty("ttyUSB0", true);
  PortWatcher watcher(paths_, 500);
  EXPECT_EQ(watcher.Ports().size(), 1u);
  EXPECT_FALSE(watcher.Changed());

  // Polls Changed every 50 ms until the limit runs out, since the watcher notices changes on its
  // own schedule.
  const auto changed_within = [&watcher](std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (watcher.Changed()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  AddTty("ttyUSB1", true);
  ASSERT_TRUE(changed_within(std::chrono::seconds(10)));
  EXPECT_EQ(watcher.Ports().size(), 2u);
  EXPECT_FALSE(watcher.Changed()) << "reported once";

  // Removing only the /dev node counts as a removal, even though the sysfs folder remains.
  fs::remove(root_ / "dev" / "ttyUSB0");
  ASSERT_TRUE(changed_within(std::chrono::seconds(10)));
  EXPECT_EQ(Paths(watcher.Ports()), std::vector<std::string>{"ttyUSB1"});
}

}  // namespace
}  // namespace morvane
