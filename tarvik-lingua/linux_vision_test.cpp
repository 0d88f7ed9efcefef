/*
 * Checks the Leptonica loader and the Tesseract recogniser end to end. Text is rendered with
 * ImageMagick's convert into a temporary folder, and the files go through recognise_file or
 * through the whole ocr job. The fixture builds the backends from its own loader, recogniser and
 * file remover, so each test uses one engine across all its files. Tests are skipped when convert
 * or the DejaVu font is absent. Hand-made PNG bytes, FIFOs, folders and symlinks cover inputs that
 * must end in an "image" error without anything being read or removed.
 */
#include "tarvik-lingua/linux_vision.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tarvik-lingua/linux_files.h"
#include "tarvik-lingua/main_loop.h"
#include "tarvik-lingua/process.h"
#include "tarvik-lingua/recognition.h"
#include "tarvik-lingua/lingua_test_support.h"

namespace lingua {
namespace {

namespace fs = std::filesystem;
// Used both by convert for rendering and by SetUp to decide whether to skip.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Recognised text may differ in letter case from what was drawn, so some checks compare
// upper-cased text; the cast to unsigned char keeps bytes above 127 valid input for std::toupper.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A big-endian 32-bit value and the chunk checksum of PNG files, to craft a header by hand.
std::string be32(std::uint32_t v) {
  // Most significant byte first: be32(13) gives the bytes 0, 0, 0, 13.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const char ch : bytes) {
    crc ^= static_cast<unsigned char>(ch);
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the constant is
    // mixed in only on odd values, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

class VisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    convert_ = test::find_program("convert");
    if (!convert_ || !fs::exists(kFont)) GTEST_SKIP() << "ImageMagick or the DejaVu font is missing";
  }
  // Renders black text lines onto a white canvas; each entry is {x, y-baseline, text}.
  std::string render(const std::string& name, int w, int h,
                     const std::vector<std::tuple<int, int, std::string>>& texts) {
    // Black text on a white canvas; each -annotate below adds one line at its offset, and the
    // output path goes last because convert writes to its final argument.
    std::vector<std::string> argv = {*convert_, "-size", std::to_string(w) + "x" + std::to_string(h),
                                     "xc:white", "-font", kFont, "-pointsize", "40", "-fill", "black"};
    for (const auto& [x, y, text] : texts) {
      argv.insert(argv.end(), {"-annotate", "+" + std::to_string(x) + "+" + std::to_string(y), text});
    }
    const std::string path = dir_.file(name);
    argv.push_back(path);
    auto result = run_process(argv, "", std::chrono::seconds(60), 1 << 16);
    EXPECT_TRUE(result && result->status == 0) << "convert failed";
    return path;
  }

  // Runs the whole "ocr" job: the one reply, then the file is gone.
  void ocr_and_expect(const std::string& path, const std::string& expected) {
    std::string written;
    ReplyChannel out([&](std::string_view line) { written.append(line); });
    // The id is taken from the expected reply, so each caller states it only once; the reply must
    // be exactly that JSON plus one newline.
    const std::int64_t id = nlohmann::json::parse(expected)["id"].get<std::int64_t>();
    ocr(id, path, backends_, out);
    EXPECT_EQ(written, expected + "\n");
    // Checked for every outcome, errors included; here every path either is consumed by the job or
    // never existed.
    EXPECT_FALSE(fs::exists(path));
  }

  std::optional<std::string> convert_;
  test::TempDir dir_;
  LeptonicaImageLoader images_;
  TesseractRecognizer recognizer_;
  PosixFileRemover files_;
  // Declared after the three members it refers to, because members are initialised in declaration
  // order; moving it up would bind references to objects not yet constructed.
  RecognitionBackends backends_{images_, recognizer_, files_};
};

TEST_F(VisionTest, RenderedTextComesBackWithItsPlace) {
  const std::string path = render("text.png", 900, 500, {{20, 50, "HELLO WORLD"}, {20, 480, "Bottom line"}});
  const nlohmann::json reply = recognise_file(1, path, backends_);
  ASSERT_TRUE(reply.contains("lines")) << reply.dump();
  const auto& lines = reply["lines"];
  ASSERT_EQ(lines.size(), 2u) << reply.dump();
  EXPECT_EQ(upper(lines[0]["text"].get<std::string>()), "HELLO WORLD");
  // Coordinates are fractions of the image: the first baseline sits at 50 of 500 pixels, so the
  // line's top is under 0.1.
  EXPECT_LT(lines[0]["x"].get<double>(), 0.1);
  EXPECT_LT(lines[0]["y"].get<double>(), 0.1);
  EXPECT_EQ(lines[1]["text"].get<std::string>(), "Bottom line");
  // y counts from the top, so the bottom line, with its baseline at 480 of 500, ends below 0.9.
  EXPECT_GT(lines[1]["y"].get<double>() + lines[1]["h"].get<double>(), 0.9);
  for (const auto& line : lines) {
    EXPECT_GT(line["w"].get<double>(), 0.0);
    EXPECT_GT(line["h"].get<double>(), 0.0);
  }
}

TEST_F(VisionTest, OnlyTheFirstFrameIsRead) {
  const std::string first = render("first.png", 600, 200, {{20, 100, "FIRST PAGE"}});
  const std::string second = render("second.png", 600, 200, {{20, 100, "SECOND PAGE"}});
  const std::string multi = dir_.file("pages.tif");
  // convert with two inputs and a .tif output writes one file with two pages.
  auto result = run_process({*convert_, first, second, multi}, "", std::chrono::seconds(60), 1 << 16);
  ASSERT_TRUE(result && result->status == 0);
  const nlohmann::json reply = recognise_file(2, multi, backends_);
  ASSERT_EQ(reply["lines"].size(), 1u) << reply.dump();
  EXPECT_EQ(upper(reply["lines"][0]["text"].get<std::string>()), "FIRST PAGE");
}

TEST_F(VisionTest, BlankImageTextFileAndOversizedHeader) {
  const std::string blank = render("blank.png", 300, 200, {});
  // An image with no text is a success with an empty list, not an error.
  ocr_and_expect(blank, R"({"id":3,"lines":[]})");

  const std::string text = dir_.file("notes.txt");
  test::write_file(text, "just some words\n");
  ocr_and_expect(text, R"({"error":"image","id":4})");

  // A PNG header claiming 100000 x 100000 pixels is refused before any pixel is decoded.
  std::string ihdr = "IHDR" + be32(100000) + be32(100000) + std::string("\x08\x00\x00\x00\x00", 5);
  // The length 13 covers the two 4-byte sizes and five 1-byte fields, and the checksum covers type
  // and data. 100000 x 100000 is 10^10 pixels, far over kMaxImagePixels (64 x 2^20 = 67,108,864).
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
  const std::string huge = dir_.file("huge.png");
  test::write_file(huge, png);
  ocr_and_expect(huge, R"({"error":"image","id":5})");

  // A path that does not exist gets the same error as an unreadable image.
  ocr_and_expect(dir_.file("missing.png"), R"({"error":"image","id":6})");
  warm_ocr(recognizer_);  // a blank 64 x 32 image: nothing to find, nothing to break
}

// Paths the system could resolve to another file, and entries that are no regular file: each gets
// "image" at once, and nothing is read or removed.
TEST_F(VisionTest, OnlyARegularFileAtExactlyThePathIsRead) {
  const std::string image = render("scan.png", 400, 120, {{20, 80, "KEEP"}});
  const std::string fifo = dir_.file("pipe.png");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir_.file("folder.png"));
  fs::create_symlink(dir_.file("gone.png"), dir_.file("dangling.png"));
  fs::create_symlink(fifo, dir_.file("to-pipe.png"));
  const std::string notes = dir_.file("notes.txt");
  test::write_file(notes, "words");

  // The service's working folder holds scan.png; a missing folder must not lead there.
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  // The first path holds a NUL; cut there it would name scan.png, so it must fail instead of
  // reading that file. The others are a trailing slash after a regular file, a missing folder, the
  // FIFO both directly and through a link, a folder, a dangling link and a character device.
  const std::string paths[] = {std::string(image + std::string(1, '\0') + ".other"), image + "/",
                               "/no/such/folder/scan.png", fifo, dir_.file("to-pipe.png"),
                               dir_.file("folder.png"), dir_.file("dangling.png"), "/dev/zero"};
  SerialQueue work;
  std::promise<std::string> done;
  const auto started = std::chrono::steady_clock::now();
  // The jobs run on a SerialQueue, as the service runs them, so one blocking open would hold every
  // later job and the future would not be ready in time.
  work.submit([&] {
    std::string written;
    ReplyChannel out([&](std::string_view line) { written.append(line); });
    std::int64_t id = 0;
    for (const std::string& path : paths) ocr(++id, path, backends_, out);
    ocr(++id, notes, backends_, out);  // the next job, a regular file that is no image
    done.set_value(written);
  });
  auto replies = done.get_future();
  // One second for all nine jobs; a job waiting on the FIFO is what this catches.
  const bool in_time = replies.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
  // Opening the write end lets a reader blocked in open return, and closing it gives that reader
  // end of file, so the worker finishes and the test does not hang.
  if (!in_time) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // free a blocked reader
  // Restored before the checks, so a failing check still leaves the process's working folder as it
  // was.
  fs::current_path(previous);
  EXPECT_TRUE(in_time) << "a job waited " << std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - started)
                                                  .count()
                       << " ms";
  std::string expected;
  // Eight special paths plus the notes file give ids 1 to 9, each with the same error.
  for (int id = 1; id <= 9; ++id) expected += R"({"error":"image","id":)" + std::to_string(id) + "}\n";
  EXPECT_EQ(replies.get(), expected);
  EXPECT_TRUE(fs::exists(image));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(dir_.file("to-pipe.png")));
  EXPECT_TRUE(fs::is_directory(dir_.file("folder.png")));
  EXPECT_TRUE(fs::is_symlink(dir_.file("dangling.png")));
  EXPECT_FALSE(fs::exists(notes));  // a file was read, so it is removed
}

}  // namespace
}  // namespace lingua
