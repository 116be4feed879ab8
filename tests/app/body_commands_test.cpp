// Retrieve from tag and Save to tag against the virtual tag of each firmware
// generation, over a real pseudo-terminal.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "config/body_fields.h"
#include "link/frame_checksum.h"
#include "platform/headless_ui.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pty_device.h"
#include "tests/support/tag_session.h"
#include "tests/support/temp_dir.h"

namespace morvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The session owns the virtual tag, UI and controller. The ui and options references point into
// it, so session must stay declared before them.
struct BodyCommands : ::testing::Test {
  testing::TagSession session;
  HeadlessUi& ui = session.ui;
  ControllerOptions& options = session.options;

  BodyCommands() {
    // The virtual tag's body carries the first PTT in this list, 47317409, and a retrieve checks
    // that PTT against this file.
    std::ofstream(options.ptt_list_file) << "47317409 2D2C9AD SEALS\n47317426 2D2C9BE WHALES\n";
  }

  // A tag of this firmware, with the program connected to it and knowing its
  // firmware version as the monitor would have learnt it.
  Controller& Connect(std::uint16_t firmware, std::uint16_t program_firmware = 0xFFFF) {
    session.tag_options.tag.firmware_version = firmware;
    std::string error;
    EXPECT_TRUE(session.Start(&error)) << error;
    Controller& c = session.controller();
    // The default 0xFFFF means the program uses the tag's own firmware version. Any other value
    // makes it speak another generation's protocol, for the mismatch tests.
    c.link().SetFirmwareVersion(program_firmware == 0xFFFF ? firmware : program_firmware);
    return c;
  }
  HeadlessForm& form() { return ui.MainForm(); }
  std::string Status() { return form().Text(1000); }
  // Reads a big-endian 16-bit value from the tag's body at offset, through the model accessor.
  std::uint16_t TagU16(std::size_t offset) {
    std::uint16_t v = 0;
    session.tag->WithModel(
        [&](sim::TagModel& m) { v = std::uint16_t(m.body()[offset] << 8 | m.body()[offset + 1]); });
    return v;
  }
};

// Each TEST_P runs once for every firmware value in the instantiation below.
class EveryGeneration : public BodyCommands, public ::testing::WithParamInterface<int> {};

TEST_P(EveryGeneration, RetrieveFillsTheFormAndStoreChangesTheTag) {
  const auto firmware = static_cast<std::uint16_t>(GetParam());
  Controller& c = Connect(firmware);

  // 1051 is "Retrieve from tag" and 1050 is "Save to tag", as the status texts checked below show.
  form().Click(1051);
  EXPECT_NE(Status().find("Body details retrieved OK"), std::string::npos) << Status();
  EXPECT_TRUE(c.body_retrieved());
  EXPECT_EQ(form().Text(108), "4321");
  EXPECT_EQ(form().Text(1053), "47317409");
  EXPECT_EQ(form().Text(221), "SEALS");
  EXPECT_EQ(form().Text(182), "Pelarn v" + std::to_string(firmware));
  EXPECT_EQ(form().Text(138), "3");
  EXPECT_TRUE(form().Enabled(1050));
  // Firmware before 95 has no C.C. mode, whatever the body holds.
  EXPECT_EQ(form().Checked(320), firmware >= 95);

  const std::string tag_log = ReadFile(options.log_directory + "/4321.log");
  // A successful retrieve writes all these records to the per-tag log, which is named after tag
  // number 4321.
  for (const char* key : {"ACTION=4321", "VERSION=4321", "PARMS=4321", "BUILT=4321", "\nBODY="})
    EXPECT_NE(tag_log.find(key), std::string::npos) << key;

  // The changed field 148 must reach the tag's body at the test-interval offset. The second
  // retrieve then reads 777 back into the form.
  form().Type(148, "777");
  form().Click(1050);
  EXPECT_NE(Status().find("Save to tag: OK"), std::string::npos) << Status();
  EXPECT_EQ(TagU16(body::test_interval_secs.offset), 777);
  // Every command must leave the suspend count back at zero.
  EXPECT_EQ(c.suspend_count(), 0);

  form().Click(1051);
  EXPECT_EQ(form().Text(148), "777");
}

INSTANTIATE_TEST_SUITE_P(Firmware, EveryGeneration, ::testing::Values(50, 80, 120, 150, 213));

TEST_F(BodyCommands, AReplyThatFailsItsChecksumCountsAsNoReply) {
  Connect(100, 60);  // the program reads 256 bytes and a checksum out of a 512-byte body
  form().Click(1051);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Connection Error");
  // The 256-byte read fails its checksum, is reported as no reply, and leaves the form's tag
  // number empty.
  EXPECT_EQ(ui.messages[0].text, "Comms error: no reply from tag (body size=256)");
  EXPECT_EQ(form().Text(108), "");
  EXPECT_NE(ReadFile(options.log_directory + "/Morvane.log")
                .find("CONNECT (failure: received 0 bytes from tag)"),
            std::string::npos);
}

TEST(BodyRetrieve, AShortBodyIsRefusedWithWhatTheTagSent) {
  // A peer that answers the body request with 100 bytes and a good checksum.
  TempDir dir;
  testing::PtyDevice device;
  ASSERT_TRUE(device.ok());
  // The peer thread plays a tag that gives a well-formed but short body.
  std::thread peer([&] {
    std::uint8_t byte = 0;
    pollfd ready{device.master(), POLLIN, 0};
    do {
      // Each poll waits up to ten seconds. If nothing arrives the thread returns, so the join
      // below cannot hang.
      if (::poll(&ready, 1, 10000) != 1) return;  // the program never asked
    } while (::read(device.master(), &byte, 1) == 1 && byte != 0x44);
    std::vector<std::uint8_t> reply(100, 'x');
    std::memcpy(reply.data(), "BODYshort", 9);
    // The appended checksum covers all 100 bytes, so the reply passes the check and fails only on
    // its length.
    reply.push_back(FrameChecksum(reply.data(), reply.size()));
    (void)!::write(device.master(), reply.data(), reply.size());
  });
  HeadlessUi ui;
  MemorySettings settings;
  settings.values["ComportIn"] = device.path();
  ControllerOptions options;
  options.log_directory = dir / "MVlogs";
  // With no virtual tag links, the pseudo-terminal stored in ComportIn is the only port.
  options.discovery.virtual_tag_links.clear();
  Controller c(ui, settings, SystemClock(), options);
  // Routes form clicks to the controller. RunPosted runs any posted work before the first click.
  ui.MainForm().SetCommandHandler([&c](int id, int code) { c.Dispatch(id, code); });
  ui.RunPosted();
  // 235 connects to the stored port.
  ui.MainForm().Click(235);
  c.link().SetFirmwareVersion(50);
  EXPECT_TRUE(c.connection().is_open()) << ui.MainForm().Text(1000);
  ui.MainForm().Click(1051);
  peer.join();
  ASSERT_FALSE(ui.messages.empty());
  // The message gives the count and quotes all 100 received bytes as text.
  EXPECT_EQ(ui.messages[0].text,
            "Tag sent count=100 'BODYshort" + std::string(91, 'x') + "' (expecting 256 bytes)");
  EXPECT_NE(ui.MainForm().Text(1000).find("Retrieve failed"), std::string::npos);
}

TEST_F(BodyCommands, ACorruptBodyIsShownButNotTrusted) {
  Connect(213);
  // One changed body byte makes the retrieved values fail their check. The tag number is still
  // shown, but body_retrieved stays false and no BODY record is logged.
  session.tag->WithModel([](sim::TagModel& m) { m.body()[1] = 'o'; });
  form().Click(1051);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages[0].text, "The values received from the tag are corrupt ");
  EXPECT_EQ(ui.messages[0].caption, "Communication problem");
  EXPECT_FALSE(session.controller().body_retrieved());
  EXPECT_EQ(form().Text(108), "4321");
  // This passes both when the per-tag log is absent and when it lacks a BODY record.
  EXPECT_FALSE(std::filesystem::exists(options.log_directory + "/4321.log") &&
               ReadFile(options.log_directory + "/4321.log").find("\nBODY=") != std::string::npos);
}

TEST_F(BodyCommands, AnUnknownPttIsReportedAndCorrected) {
  // The list no longer holds the tag's PTT.
  std::ofstream(options.ptt_list_file) << "47317426 2D2C9BE WHALES\n";
  Connect(213);
  form().Click(1051);
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages[0].text,
            "Unknown PTT number.  Check that this PTT is in the file ptt_list.ini");
  EXPECT_EQ(ui.messages[0].caption, "PTT 47317409");
  // The PTT field 304 is filled with question marks. The later save rejects it as non-hex and
  // reports it as PTT 1.
  EXPECT_EQ(form().Text(304), "???????");
  EXPECT_NE(ReadFile(options.log_directory + "/4321.log").find("PTT 47317409 failed check"),
            std::string::npos);

  // The corrected identity is not a valid hex PTT: the store refuses it and
  // sends nothing.
  form().Click(1050);
  EXPECT_EQ(ui.messages.back().text, "This is not a valid hex PTT value. Check the file ptt_list.ini");
  EXPECT_EQ(ui.messages.back().caption, "PTT 1");
  EXPECT_NE(Status().find("PTT 1 unknown"), std::string::npos);
}

TEST_F(BodyCommands, AnUnacknowledgedStoreFails) {
  Connect(120, 213);  // framed commands to a tag that only knows bare ones
  // No retrieve ran, so the tag number and PTT are typed in by hand before saving.
  form().SetText(108, "4321");
  form().SetText(304, "2D2C9AD");
  form().Click(1050);
  EXPECT_NE(Status().find("Save to tag: FAILED"), std::string::npos) << Status();
  EXPECT_EQ(ui.messages.back().text, "Failed to save the new settings to the tag");
  EXPECT_NE(ReadFile(options.log_directory + "/4321.log").find("Save to tag failed"),
            std::string::npos);
}

}  // namespace
}  // namespace morvane
