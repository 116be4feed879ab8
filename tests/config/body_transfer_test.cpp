/*
 * Checks the rules for moving a body record to and from a device. They cover transfer lengths
 * chosen by firmware number and the v66 flag, which received lengths are accepted, and the changes
 * made after a retrieve and before a store. They also cover the ptt identity check and the parsing
 * of the version reply that supplies the firmware flags. Each test builds its input in place and
 * calls free functions directly, so the cases read independently.
 */
#include "config/body_transfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "config/body_record.h"
#include "config/site_defaults.h"
#include "config/version_reply.h"

namespace morvane {
namespace {

namespace b = body;

TEST(BodyTransferTest, LengthsFollowTheFirmwareGeneration) {
  struct Case {
    std::uint16_t firmware;
    bool v66;
    std::size_t retrieve;
    std::size_t store;
  };
  // Traced from the table, retrieve is 256 for firmware 1 to 65, 512 for 66 to 152, and 528 at 0
  // and from 153 on. Store is 528 except at firmware 0 and 65 without the v66 flag, which give
  // 256. In these cases the flag changes only the store length.
  const Case cases[] = {
      {0, false, 528, 256},   {0, true, 528, 528},    {1, false, 256, 256},
      {65, false, 256, 256},  {65, true, 256, 528},   {66, false, 512, 528},
      {150, false, 512, 528}, {152, false, 512, 528}, {153, false, 528, 528},
      {300, false, 528, 528},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BodyRetrieveLength(c.firmware), c.retrieve) << c.firmware;
    EXPECT_EQ(BodyStoreLength(c.firmware, c.v66), c.store) << c.firmware << " v66=" << c.v66;
  }
}

TEST(BodyTransferTest, AcceptsTheExpectedLengthAndTheUniversalOnes) {
  EXPECT_TRUE(IsAcceptedBodyLength(512, 512));
  EXPECT_TRUE(IsAcceptedBodyLength(257, 528));
  EXPECT_TRUE(IsAcceptedBodyLength(154, 512));
  EXPECT_TRUE(IsAcceptedBodyLength(256, 528));
  EXPECT_FALSE(IsAcceptedBodyLength(100, 256));
  EXPECT_FALSE(IsAcceptedBodyLength(0, 528));
  EXPECT_FALSE(IsAcceptedBodyLength(528, 512));
}

TEST(BodyTransferTest, RetrieveTakesLegacyPttNumbersAndFillsEmptyTexts) {
  BodyRecord body;
  body.PutU16(b::ptt_short_0, 4711);
  body.PutU32(b::ptt_decimal_0, 99);
  body.PutU32(b::ptt_decimal_1, 12345);  // ptt_short[1] is 0: kept
  body.PutText(b::FTP_server, "10.1.2.3");
  SiteDefaults defaults;
  // A nonzero ptt_short replaces the matching ptt_decimal, so 4711 overwrites 99, while a zero
  // ptt_short leaves 12345 alone. Empty texts receive values, but the non-empty FTP_server is
  // kept.
  ApplyRetrievedDefaults(body, defaults);
  EXPECT_EQ(body.GetU32(b::ptt_decimal_0), 4711u);
  EXPECT_EQ(body.GetU32(b::ptt_decimal_1), 12345u);
  EXPECT_EQ(body.GetText(b::SMS_phone_number), defaults.sms_number);
  EXPECT_EQ(body.GetText(b::FTP_user), "qbfw:cyesdfotccx");
  EXPECT_EQ(body.GetText(b::FTP_server), "10.1.2.3");
  EXPECT_EQ(body.GetText(b::FTP_directory), "test");
  EXPECT_EQ(body.GetText(b::gsm_SoleProvider), "auto");
}

TEST(BodyTransferTest, StorePreparesTheFieldsOnlyTheProgramSets) {
  BodyRecord body;
  body.PutU8(b::n_ptts, 3);
  body.PutU16(b::ptt_short_2, 7);
  body.PutU16(b::ctdcalib_maxhours, 12);
  // n_ptts is forced to 1 and ptt_short_2 is cleared. ctdcalib_enabled is recomputed from
  // ctdcalib_maxhours on each call: 12 gives 1 and 0 gives 0.
  PrepareBodyForStore(body);
  EXPECT_EQ(body.GetU8(b::n_ptts), 1);
  EXPECT_EQ(body.GetU16(b::ptt_short_2), 0);
  EXPECT_EQ(body.GetU8(b::ctdcalib_enabled), 1);
  body.PutU16(b::ctdcalib_maxhours, 0);
  PrepareBodyForStore(body);
  EXPECT_EQ(body.GetU8(b::ctdcalib_enabled), 0);
}

TEST(BodyTransferTest, FindsTheFirstInvalidPttIdentity) {
  BodyRecord body;
  // Both slots empty count as valid. Slot 0 is checked first, so once it fails it is reported even
  // though slot 1 still fails.
  EXPECT_EQ(FirstInvalidPttHex(body), std::nullopt);  // two empty texts
  body.PutText(b::ptt_hex_0, "01908FF");
  body.PutText(b::ptt_hex_1, "???????");
  EXPECT_EQ(FirstInvalidPttHex(body), 1);
  body.PutText(b::ptt_hex_0, "0190812");
  EXPECT_EQ(FirstInvalidPttHex(body), 0);
}

TEST(VersionReplyTest, SlotsAndFirmwareFlags) {
  std::uint8_t reply[128] = {};
  auto put = [&](std::size_t offset, const char* text) {
    std::strcpy(reinterpret_cast<char*>(reply + offset), text);
  };
  // Each text sits in a fixed slot: version at 0, parms at 32, desc at 48, options at 80 and built
  // at 112.
  put(0, "CPR v210");
  put(32, "p1");
  put(48, "desc text");
  put(80, "GPS CTD");
  put(112, "2026-11-30");
  VersionReply parsed = ParseVersionReply(reply, 128);
  EXPECT_EQ(parsed.version, "CPR v210");
  EXPECT_EQ(parsed.parms, "p1");
  EXPECT_EQ(parsed.desc, "desc text");
  EXPECT_EQ(parsed.options, "GPS CTD");
  EXPECT_EQ(parsed.built, "2026-11-30");
  EXPECT_TRUE(IsCprFirmware(parsed));
  EXPECT_FALSE(IsV66Firmware(parsed));

  // A short reply leaves the later slots empty.
  EXPECT_EQ(ParseVersionReply(reply, 40).desc, "");
  // parms at 32 lies inside the 40-byte reply, while desc at 48 lies beyond it.
  EXPECT_EQ(ParseVersionReply(reply, 40).parms, "p1");

  EXPECT_TRUE(IsV66Firmware(VersionReply{"Pelarn v66", "", "", "", ""}));
  // IsV66Firmware rejects the same version with a trailing space, and IsCprFirmware rejects the
  // shorter "CP".
  EXPECT_FALSE(IsV66Firmware(VersionReply{"Pelarn v66 ", "", "", "", ""}));
  EXPECT_FALSE(IsCprFirmware(VersionReply{"CP", "", "", "", ""}));
}

}  // namespace
}  // namespace morvane
