/*
 * Holds the rules for moving a body record to and from the tag: byte counts per firmware version,
 * accepted reply lengths, defaults filled in after a retrieve, fields set before a store, and the
 * PTT hex check.
 */
#include "config/body_transfer.h"

#include "config/body_record.h"
#include "config/ptt_list.h"
#include "config/site_defaults.h"

namespace morvane {

namespace b = body;

std::size_t BodyRetrieveLength(std::uint16_t firmware_version) {
  // For example, version 0 or 160 gives 528, 65 gives 256 and 100 gives 512.
  if (firmware_version == 0 || firmware_version >= 153) return 528;
  if (firmware_version < 66) return 256;
  return 512;
}

std::size_t BodyStoreLength(std::uint16_t firmware_version, bool v66) {
  return (firmware_version < 66 && !v66) ? 256 : 528;
}

bool IsAcceptedBodyLength(std::size_t received, std::size_t expected) {
  return received == expected || received == 154 || received == 256 || received == 257;
}

void ApplyRetrievedDefaults(BodyRecord& body, const SiteDefaults& defaults) {
  // A nonzero short PTT field overrides the decimal one; PrepareBodyForStore writes the short
  // fields as zero.
  if (std::uint16_t legacy = body.GetU16(b::ptt_short_0)) body.PutU32(b::ptt_decimal_0, legacy);
  if (std::uint16_t legacy = body.GetU16(b::ptt_short_1)) body.PutU32(b::ptt_decimal_1, legacy);
  struct TextDefault {
    BodyField field;
    const std::string& value;
  };
  const TextDefault text_defaults[] = {
      {b::SMS_phone_number, defaults.sms_number}, {b::FTP_user, defaults.ftp_user},
      {b::FTP_server, defaults.ftp_server},       {b::FTP_directory, defaults.ftp_directory},
      {b::gsm_SoleProvider, defaults.provider},
  };
  for (const TextDefault& d : text_defaults)
    if (body.data()[d.field.offset] == 0) body.PutText(d.field, d.value);
}

void PrepareBodyForStore(BodyRecord& body) {
  body.PutU8(b::n_ptts, 1);
  for (const BodyField& f : {b::ptt_short_0, b::ptt_short_1, b::ptt_short_2, b::ptt_short_3})
    body.PutU16(f, 0);
  // Any nonzero maxhours, such as 1, gives 1; zero gives 0.
  body.PutU8(b::ctdcalib_enabled, body.GetU16(b::ctdcalib_maxhours) != 0 ? 1 : 0);
}

std::optional<int> FirstInvalidPttHex(const BodyRecord& body) {
  if (!IsValidPttHex(body.GetText(b::ptt_hex_0))) return 0;
  if (!IsValidPttHex(body.GetText(b::ptt_hex_1))) return 1;
  return std::nullopt;
}

}  // namespace morvane
