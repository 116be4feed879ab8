/*
 * Turns one input path into four output paths and runs one decoding pass over it. DecodeTdrFile
 * opens the input as a FileSource and sets up four FileOutput objects. DecodeStream wraps the
 * source in a ByteReader, runs the Decoder to the end of the stream and then calls Finish. It then
 * copies the decoder's status, line counts and the reader's final position into a
 * ConversionResult. ConvertTdrFile derives the names first and then does all of this.
 */
#include "tdr/convert.h"

#include "tdr/decoder.h"

namespace morvane::tdr {

// Example: "logs/seal_compressed.dat" with "_tdr.txt" gives "logs/seal_tdr.txt". "run.1/log" has
// its dot before the last slash, so nothing is cut and the result is "run.1/log_tdr.txt".
std::string DeriveOutputName(std::string_view source, std::string_view suffix) {
  std::string path(source);
  std::size_t cut = path.find("_compressed.dat");
  if (cut == std::string::npos) cut = path.find("_debug.txt");
  if (cut == std::string::npos) {
    // Only a dot in the file name starts an extension; one in a folder name
    // would send the output into another folder.
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) cut = dot;
  }
  // With no cut point at all, the suffix is appended to the whole path.
  if (cut != std::string::npos) path.resize(cut);
  path += suffix;
  return path;
}

ConversionPaths OutputPathsFor(const std::string& input, const std::string& out_dir) {
  std::string base = input;
  if (!out_dir.empty()) {
    const std::size_t slash = input.rfind('/');
    base = out_dir;
    if (base.back() != '/') base += '/';
    // Example: input "x/y/f.dat" with out_dir "out" gives the base "out/f.dat", which then yields
    // "out/f_tdr.txt" and the other three names.
    base += slash == std::string::npos ? input : input.substr(slash + 1);
  }
  return {input, DeriveOutputName(base, "_tdr.txt"), DeriveOutputName(base, "_ctd.txt"),
          DeriveOutputName(base, "_gps.txt"), DeriveOutputName(base, "_accel.txt")};
}

ConversionResult DecodeStream(ByteSource& source, const DecoderOutputs& outputs,
                              const ConversionPaths& names, const ProgressCallback& progress,
                              const WarningCallback& warning) {
  ByteReader reader(source);
  Decoder decoder(reader, outputs, names, warning);
  if (progress) {
    // The lambda captures the local decoder by reference, so it is only valid while DecodeStream
    // runs.
    reader.set_progress([&](std::uint64_t position) { progress(position, decoder.lines()); });
  }
  decoder.Run();
  // Finish must follow Run: it flushes the buffered accelerometer samples and closes the files,
  // and a failed close turns ok false.
  decoder.Finish();
  ConversionResult result;
  result.ok = decoder.ok();
  result.error_text = decoder.error_text();
  result.final_position = reader.position();
  result.lines = decoder.lines();
  result.regime = decoder.state().regime;
  result.code_version = decoder.state().code_version;
  result.warnings = decoder.warnings();
  result.found_data = decoder.found_data();
  // Set only when the source ran dry; an END_OF_DATA code or a Stop leaves it false.
  result.truncated = reader.ran_out();
  return result;
}

ConversionResult DecodeTdrFile(const ConversionPaths& paths, const ProgressCallback& progress,
                               const WarningCallback& warning) {
  FileSource source;
  if (!source.Open(paths.input)) {
    ConversionResult result;
    result.error_text = FormatText("Can't open TDR data file %s\n", paths.input.c_str());
    // ok stays false and no output file is created.
    return result;
  }
  FileOutput tdr(paths.tdr), ctd(paths.ctd), gps(paths.gps), accel(paths.accel);
  return DecodeStream(source, {tdr, ctd, gps, accel}, paths, progress, warning);
}

ConversionResult ConvertTdrFile(const std::string& input, const ConversionOptions& options) {
  return DecodeTdrFile(OutputPathsFor(input, options.out_dir), options.progress, options.warning);
}

}  // namespace morvane::tdr
