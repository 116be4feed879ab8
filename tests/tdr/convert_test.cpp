// Converting files on disk: output names, which files appear, errors, progress.

#include "tdr/convert.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tdr/sample_deployment.h"

namespace morvane::tdr {
namespace {

namespace fs = std::filesystem;

// Gives each test its own empty folder under the system temp directory and deletes it, with
// everything in it, on destruction, so one test's outputs never meet another's.
class TempFolder {
 public:
  // mkdtemp creates the folder and rewrites the trailing XXXXXX of its buffer in place, hence the
  // writable string passed by data().
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "morvane-tdr-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The stream is a temporary, so it is closed at the end of this statement and the file is complete
// before anything reads it.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts newline characters; the checks below rely on every output line, the last one included,
// ending in one.
std::uint32_t CountLines(const std::string& text) {
  return static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
}

// In these cases a name holding _compressed or _debug is cut there even when an extension follows
// it, other names lose only their last extension, and a name with none just gets the suffix.
TEST(OutputName, CutsAtTheDownloadSuffixOrTheExtension) {
  struct {
    const char* source;
    const char* suffix;
    const char* name;
  } cases[] = {
      {"/data/512_compressed.dat", "_tdr.txt", "/data/512_tdr.txt"},
      {"/data/512_compressed.dat.bak", "_ctd.txt", "/data/512_ctd.txt"},
      {"/data/512_debug.txt", "_samples.txt", "/data/512_samples.txt"},
      {"/data/tag.bin", "_gps.txt", "/data/tag_gps.txt"},
      {"/data/tag.v2.bin", "_gps.txt", "/data/tag.v2_gps.txt"},
      {"/data/tag", "_accel.txt", "/data/tag_accel.txt"},
      {"tag", "_tdr.txt", "tag_tdr.txt"},
      // A dot in a folder name is not an extension.
      {"/data.2011/tag", "_tdr.txt", "/data.2011/tag_tdr.txt"},
      {"../tag", "_tdr.txt", "../tag_tdr.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeriveOutputName(c.source, c.suffix), c.name) << c.source;
}

// The input stays as given while each output keeps only its file name under out_dir, with no
// doubled separator after a trailing slash.
TEST(OutputName, OutDirKeepsTheFileNamesOnly) {
  ConversionPaths paths = OutputPathsFor("/in/512_compressed.dat", "/out");
  EXPECT_EQ(paths.input, "/in/512_compressed.dat");
  EXPECT_EQ(paths.tdr, "/out/512_tdr.txt");
  EXPECT_EQ(paths.ctd, "/out/512_ctd.txt");
  EXPECT_EQ(paths.gps, "/out/512_gps.txt");
  EXPECT_EQ(paths.accel, "/out/512_accel.txt");
  EXPECT_EQ(OutputPathsFor("512.dat", "/out/").tdr, "/out/512_tdr.txt");
}

TEST(ConvertFile, WritesTheFilesBesideTheInputWithTheirLineCounts) {
  TempFolder folder;
  const std::string input = folder / "512_compressed.dat";
  WriteFile(input, MakeSampleDeployment(200000, 5));
  std::vector<std::uint64_t> positions;
  ConversionOptions options;
  options.progress = [&](std::uint64_t position, const LineCounts&) {
    positions.push_back(position);
  };
  ConversionResult result = ConvertTdrFile(input, options);
  ASSERT_TRUE(result.ok) << result.error_text;
  EXPECT_EQ(result.error_text, "");
  EXPECT_TRUE(result.found_data);
  EXPECT_FALSE(result.truncated);
  // Each file has a header line, except the GPS file; haul-out lines are not samples.
  const std::string tdr = ReadFile(folder / "512_tdr.txt");
  // HAULOUT lines go into the depth file but are not counted in lines.tdr, so they are counted
  // from the text here and added back.
  std::uint32_t haulouts = 0;
  for (std::size_t at = tdr.find("\nHAULOUT: "); at != std::string::npos;
       at = tdr.find("\nHAULOUT: ", at + 1)) {
    ++haulouts;
  }
  EXPECT_EQ(CountLines(tdr), result.lines.tdr + 1 + haulouts);
  EXPECT_EQ(CountLines(ReadFile(folder / "512_ctd.txt")), result.lines.ctd + 1);
  EXPECT_EQ(CountLines(ReadFile(folder / "512_gps.txt")), result.lines.gps);
  EXPECT_EQ(CountLines(ReadFile(folder / "512_accel.txt")), result.lines.accel + 1);
  EXPECT_GT(result.lines.tdr, 1000u);
  EXPECT_GT(result.lines.accel, 100u);
  ASSERT_FALSE(positions.empty());
  // A multi-byte read that steps over a multiple of 1024 makes no call.
  EXPECT_GT(positions.size(), 200000u / 1024 * 9 / 10);
  // Each position must be a multiple of 1024 and larger than the one before it, so no boundary is
  // reported twice.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    ASSERT_EQ(positions[i] % 1024, 0u);
    if (i > 0) {
      ASSERT_GT(positions[i], positions[i - 1]);
    }
  }
}

// Converting b between two conversions of a must leave a's outputs unchanged, which fails if
// decoding state carries over from one conversion to the next.
TEST(ConvertFile, RunsOneAfterAnotherGiveTheSameFilesAsEachAlone) {
  TempFolder folder;
  WriteFile(folder / "a.dat", MakeSampleDeployment(60000, 1));
  WriteFile(folder / "b.dat", MakeSampleDeployment(60000, 2));
  ASSERT_TRUE(ConvertTdrFile(folder / "a.dat").ok);
  const std::string alone = ReadFile(folder / "a_tdr.txt") + ReadFile(folder / "a_accel.txt");
  ASSERT_TRUE(ConvertTdrFile(folder / "b.dat").ok);
  ASSERT_TRUE(ConvertTdrFile(folder / "a.dat").ok);
  EXPECT_EQ(ReadFile(folder / "a_tdr.txt") + ReadFile(folder / "a_accel.txt"), alone);
}

// The input is one depth block with a single sample; the stale 100000-byte x_tdr.txt must be
// overwritten rather than appended to, and outputs without data must not exist.
TEST(ConvertFile, OnlyDataThatIsThereGetsAFileAndOldOutputsAreReplaced) {
  TempFolder folder;
  WriteFile(folder / "x.dat",
            {0xFB, 0x02, 0x6F, 0x03, 0x0F, 0x0C, 0x1E, 0x00, 0x00, 0x00, 0x64, 0x00, 0x0A, 0xFF});
  WriteFile(folder / "x_tdr.txt", std::vector<std::uint8_t>(100000, 'x'));
  ConversionResult result = ConvertTdrFile(folder / "x.dat");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(ReadFile(folder / "x_tdr.txt"),
            "DATE(UTC)\tDEPTH(m)\n2011/03/15 12:30:00.000\t1.000\n");
  EXPECT_FALSE(fs::exists(folder / "x_ctd.txt"));
  EXPECT_FALSE(fs::exists(folder / "x_gps.txt"));
  EXPECT_FALSE(fs::exists(folder / "x_accel.txt"));
}

TEST(ConvertFile, InputThatCannotBeOpened) {
  TempFolder folder;
  for (const std::string& input : {folder / "missing.dat", folder.path().string()}) {
    ConversionResult result = ConvertTdrFile(input);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error_text, "Can't open TDR data file " + input + "\n");
  }
  // An empty folder shows that a failed open creates no output.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// With out_dir naming a missing folder, the error names a path under it and no depth lines are
// counted, yet the final position matches a normal conversion.
TEST(ConvertFile, OutputsThatCannotBeCreatedAreReportedByPath) {
  TempFolder folder;
  WriteFile(folder / "x.dat", MakeSampleDeployment(20000, 3));
  ConversionOptions options;
  options.out_dir = folder / "no-such-folder";
  ConversionResult result = ConvertTdrFile(folder / "x.dat", options);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error_text.rfind("Can't create ", 0), 0u) << result.error_text;
  EXPECT_NE(result.error_text.find(options.out_dir + "/x_"), std::string::npos);
  EXPECT_EQ(result.lines.tdr, 0u);
  EXPECT_EQ(result.final_position, ConvertTdrFile(folder / "x.dat").final_position)
      << "decoding still reads to the end of the data";
}

}  // namespace
}  // namespace morvane::tdr
