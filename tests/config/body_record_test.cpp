/*
 * Checks BodyRecord, a fixed-size byte image of a body, and the BodyField table that names each
 * span in it. Values go in and out through Put and Get calls keyed by a BodyField. Numbers are
 * stored big-endian, float32 values pass through double, and texts are bounded by the field size.
 * CopyFromReply loads a device reply into the image, and the tests read raw bytes with BytesAt to
 * pin down the wire layout.
 */
#include "config/body_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace morvane {
namespace {

namespace b = body;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Copies the field's span out of the record, so byte order can be checked without going through a
// getter.
std::vector<std::uint8_t> BytesAt(const BodyRecord& body, const BodyField& field) {
  return {body.data() + field.offset, body.data() + field.offset + field.size};
}

// Each field must begin where the previous one ended, and the last must end at kSize. So the table
// order is the wire order, and no byte is unnamed or shared.
TEST(BodyFieldsTest, CoverTheRecordInWireOrderWithoutGapsOrOverlaps) {
  std::size_t next = 0;
  for (const BodyField& field : AllBodyFields()) {
    EXPECT_EQ(field.offset, next) << field.name;
    next = field.offset + field.size;
  }
  EXPECT_EQ(next, BodyRecord::kSize);
}

TEST(BodyFieldsTest, FindsFieldsByTheirLogNames) {
  // Lookups use the names printed in the log, including indexed forms such as ptt_decimal[1]. An
  // unknown name yields nullptr.
  ASSERT_NE(FindBodyField("ptt_decimal[1]"), nullptr);
  EXPECT_EQ(FindBodyField("ptt_decimal[1]")->offset, 172);
  EXPECT_EQ(FindBodyField("airtest_flags")->offset, 334);
  EXPECT_EQ(FindBodyField("hama_k6")->offset, 522);
  EXPECT_EQ(FindBodyField("no_such_field"), nullptr);
}

TEST(BodyRecordTest, ReverseBytesMirrorsTheSource) {
  const std::uint8_t source[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint8_t destination[8];
  ReverseBytes(source, destination, 8);
  EXPECT_THAT(destination, ElementsAre(8, 7, 6, 5, 4, 3, 2, 1));
}

TEST(BodyRecordTest, NumbersAreStoredBigEndian) {
  BodyRecord body;
  // 258 is 0x0102, so the high byte comes first. 1.5 as float32 is 0x3FC00000 and 2.0 as float64
  // is 0x4000000000000000, both written most significant byte first.
  body.PutU16(b::body_number, 258);
  EXPECT_THAT(BytesAt(body, b::body_number), ElementsAre(0x01, 0x02));
  body.PutFloat32(b::keller_gain, 1.5);
  EXPECT_THAT(BytesAt(body, b::keller_gain), ElementsAre(0x3F, 0xC0, 0x00, 0x00));
  body.PutFloat64(b::mV_per_bar, 2.0);
  EXPECT_THAT(BytesAt(body, b::mV_per_bar), ElementsAre(0x40, 0, 0, 0, 0, 0, 0, 0));
  body.PutU32(b::ptt_decimal_0, 0x01020304);
  EXPECT_THAT(BytesAt(body, b::ptt_decimal_0), ElementsAre(1, 2, 3, 4));
  body.PutU16(b::airtest_flags, 0x14);
  EXPECT_THAT(BytesAt(body, b::airtest_flags), ElementsAre(0x00, 0x14));
}

TEST(BodyRecordTest, ValuesReadBackUnchanged) {
  BodyRecord body;
  // The largest uint32 shows that the round trip neither narrows nor sign-extends.
  body.PutU32(b::ptt_decimal_1, 4294967295u);
  EXPECT_THAT(BytesAt(body, b::ptt_decimal_1), ElementsAre(0xFF, 0xFF, 0xFF, 0xFF));
  EXPECT_EQ(body.GetU32(b::ptt_decimal_1), 4294967295u);
  body.PutFloat64(b::therm_h0, 0.00128030377);
  // Exact equality holds because a float64 field keeps the full double.
  EXPECT_EQ(body.GetFloat64(b::therm_h0), 0.00128030377);
  body.PutU8(b::gps_mode, 200);
  EXPECT_EQ(body.GetU8(b::gps_mode), 200);
  // acc_x_zero 4096 arrives as 10 00.
  body.data()[b::acc_x_zero.offset] = 0x10;
  body.data()[b::acc_x_zero.offset + 1] = 0x00;
  EXPECT_EQ(body.GetU16(b::acc_x_zero), 4096);
}

TEST(BodyRecordTest, Float32IsNarrowedAndWidened) {
  BodyRecord body;
  body.PutFloat32(b::keller_gain, 22.2766);
  // A float32 field stores a float. The value read back equals 22.2766 rounded to float and
  // widened again, not the double that was put.
  EXPECT_EQ(body.GetFloat32(b::keller_gain), static_cast<double>(22.2766f));
  // Beyond single precision: an infinity, not undefined behaviour.
  body.PutFloat32(b::ext_therm0, 1e300);
  EXPECT_EQ(body.GetFloat32(b::ext_therm0), std::numeric_limits<double>::infinity());
  body.PutFloat32(b::ext_therm0, -1e39);
  EXPECT_EQ(body.GetFloat32(b::ext_therm0), -std::numeric_limits<double>::infinity());
  // The largest float survives unchanged, so only values beyond it turn into infinities.
  body.PutFloat32(b::ext_therm0, std::numeric_limits<float>::max());
  EXPECT_EQ(body.GetFloat32(b::ext_therm0), std::numeric_limits<float>::max());
}

// The first four bytes must equal BODY exactly. A change of case, a single wrong byte or an early
// NUL fails.
TEST(BodyRecordTest, MagicMustBeExactlyBody) {
  BodyRecord body;
  std::memcpy(body.data(), "BODY", 4);
  EXPECT_TRUE(body.HasValidMagic());
  for (const char* wrong : {"Body", "BODX", "XODY", "BOD\0"}) {
    std::memcpy(body.data(), wrong, 4);
    EXPECT_FALSE(body.HasValidMagic()) << wrong;
  }
}

TEST(BodyRecordTest, TextKeepsTheBytesAfterItsNul) {
  BodyRecord body;
  body.PutText(b::FTP_directory, "abcdefghij");
  // Writing "xy" over "abcdefghij" stores x, y and one NUL and leaves d through j in place.
  // GetText stops at that NUL.
  EXPECT_TRUE(body.PutText(b::FTP_directory, "xy"));
  EXPECT_EQ(body.GetText(b::FTP_directory), "xy");
  EXPECT_THAT(BytesAt(body, b::FTP_directory),
              ElementsAreArray({'x', 'y', '\0', 'd', 'e', 'f', 'g', 'h', 'i', 'j', '\0', '\0'}));
}

TEST(BodyRecordTest, TextNeverOverrunsItsField) {
  BodyRecord body;
  body.data()[b::FTP_server.offset] = 'S';  // first byte of the next field
  // A 40-character text does not fit the 12-byte field. PutText returns false but keeps the first
  // 11 characters and a closing NUL, and writes nothing past the field.
  EXPECT_FALSE(body.PutText(b::FTP_directory, std::string(40, 'a')));
  EXPECT_EQ(body.GetText(b::FTP_directory), std::string(11, 'a'));
  EXPECT_EQ(body.data()[b::FTP_directory.offset + 11], 0);
  EXPECT_EQ(body.data()[b::FTP_server.offset - 1], 0);  // FTP_user's last byte untouched
  // A field without a NUL reads as its whole capacity, never beyond.
  std::memset(body.data() + b::gsm_SoleProvider.offset, 'z', 8);
  // With no NUL in the 8-byte field, GetText returns all 8 bytes.
  EXPECT_EQ(body.GetText(b::gsm_SoleProvider), std::string(8, 'z'));
}

TEST(BodyRecordTest, ShortReplyLeavesTheTailZero) {
  BodyRecord body;
  body.PutU16(b::acc_z_clicks_per_g, 999);
  std::vector<std::uint8_t> reply(256, 0xAB);
  // A 256-byte reply fills bytes 0 to 255, and the rest of the record becomes zero. This clears
  // acc_z_clicks_per_g even though it held 999 before the copy.
  body.CopyFromReply(reply.data(), reply.size());
  EXPECT_EQ(body.data()[255], 0xAB);
  EXPECT_EQ(body.data()[256], 0);
  EXPECT_EQ(body.GetU16(b::acc_z_clicks_per_g), 0);
}

}  // namespace
}  // namespace morvane
