// Damaged streams, as a broken download or a worn flash page leaves them: every
// cut, flipped, dropped or repeated byte must decode to an end, never past the
// input, never hang.

#include <gtest/gtest.h>

#include <random>

#include "decode_helper.h"
#include "tdr/sample_deployment.h"

namespace morvane::tdr {
namespace {

using testing::Bytes;
using testing::DecodeBytes;

// The text without its last line.
std::string AllButLastLine(const std::string& text) {
  if (text.size() < 2) return {};
  const std::size_t end = text.rfind('\n', text.size() - 2);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

TEST(DamagedStream, CutAtEveryByte) {
  const Bytes stream = MakeSampleDeployment(3000, 6);
  const auto whole = DecodeBytes(stream);
  ASSERT_TRUE(whole.result.ok);
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    const auto decoded =
        DecodeBytes(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    ASSERT_LE(decoded.result.final_position, cut);
    ASSERT_TRUE(decoded.result.ok);
    // What a cut stream gives is the beginning of what the whole stream gives;
    // only the last line may hold a sample read part way.
    const std::string lines = AllButLastLine(decoded.tdr);
    ASSERT_EQ(whole.tdr.compare(0, lines.size(), lines), 0) << "cut at " << cut;
  }
}

TEST(DamagedStream, RandomDamageNeverReadsPastTheEnd) {
  const Bytes stream = MakeSampleDeployment(4000, 7);
  std::mt19937 random(3);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = stream;
    const int hits = 1 + static_cast<int>(random() % 8);
    for (int h = 0; h < hits; ++h) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 4) {
        case 0:
          damaged[at] = static_cast<std::uint8_t>(random());
          break;  // flipped
        case 1:
          damaged[at] = static_cast<std::uint8_t>(0xF1 + random() % 15);
          break;  // a code
        case 2:
          damaged.erase(damaged.begin() + static_cast<long>(at));
          break;  // dropped
        default:
          damaged.insert(damaged.begin() + static_cast<long>(at), damaged[at]);  // repeated
      }
    }
    const auto decoded = DecodeBytes(damaged);
    ASSERT_LE(decoded.result.final_position, damaged.size()) << "round " << round;
    if (!decoded.result.ok) {
      ASSERT_FALSE(decoded.result.error_text.empty());
      ASSERT_EQ(decoded.result.error_text.back(), '\n');
    }
  }
}

}  // namespace
}  // namespace morvane::tdr
