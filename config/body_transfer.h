#pragma once
// The body on its way between tag and program: how much of it each firmware
// generation sends and accepts, which replies are taken, and what the program
// itself fills in on retrieve and before a store.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvane {

class BodyRecord;
struct SiteDefaults;

// Bytes to ask for when reading the body (command 0x44).
std::size_t BodyRetrieveLength(std::uint16_t firmware_version);
// Bytes to send when storing the body (command 0x55). `v66` is set when the
// tag's version text is exactly "Pelarn v66", whose firmware takes the full
// record although it reports an old version.
std::size_t BodyStoreLength(std::uint16_t firmware_version, bool v66);
// A reply of the expected length, or of one of the lengths every generation
// may send (154, 256, 257).
bool IsAcceptedBodyLength(std::size_t received, std::size_t expected);

// After a retrieve with a valid magic: legacy 16-bit PTT numbers replace the
// 32-bit ones where they are set, and empty texts get the site's defaults.
void ApplyRetrievedDefaults(BodyRecord& body, const SiteDefaults& defaults);

// Before a store: one PTT, no legacy PTT numbers, the CTD calibration enabled
// exactly when it has a duration.
void PrepareBodyForStore(BodyRecord& body);

// Index (0 or 1) of the first PTT whose hex identity would be refused, if any.
std::optional<int> FirstInvalidPttHex(const BodyRecord& body);

}  // namespace morvane
