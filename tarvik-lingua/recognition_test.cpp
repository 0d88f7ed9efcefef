/*
 * Tests ocr and recognise_file against fake backends. The remover and the reply sink both log into
 * one events list, so the order of a reply and its file removal can be checked. The cases cover
 * every outcome of one request, paths that exact_file_path turns away before the loader is asked,
 * the flip of boxes to a top-left origin, and a warm-up that sends no reply.
 */
#include "tarvik-lingua/recognition.h"

#include <gtest/gtest.h>

#include "tarvik-lingua/fakes_test_support.h"

namespace lingua {
namespace {

// Logs replies and removals into one list so their order shows.
class OrderedRemover final : public FileRemover {
 public:
  explicit OrderedRemover(std::vector<std::string>& events) : events_(events) {}
  void remove(const std::string& path) override { events_.push_back("remove " + path); }

 private:
  std::vector<std::string>& events_;
};

class RecognitionTest : public ::testing::Test {
 protected:
  RecognitionTest() { images.images["/img/a.png"] = GreyImage{100, 50, std::vector<std::uint8_t>(5000)}; }

  std::vector<std::string> events;
  test::FakeImages images;
  test::FakeRecognizer recognizer;
  // Declared after events because it keeps a reference to it; members are built in declaration
  // order, and backends likewise needs images, recognizer and files built first.
  OrderedRemover files{events};
  RecognitionBackends backends{images, recognizer, files};
  // Drops the line feed that send appends, so events hold the bare JSON; nlohmann::json keeps
  // object keys sorted, which is why "error" comes before "id".
  ReplyChannel out{[this](std::string_view l) { events.emplace_back(l.substr(0, l.size() - 1)); }};
};

TEST_F(RecognitionTest, EveryOutcomeRepliesOnceThenRemovesAReadFile) {
  images.not_images.insert("/img/notes.txt");
  // A path the loader does not know gives an outcome other than not_an_image, so ocr leaves
  // remove_file false and removes nothing.
  ocr(1, "/img/missing.png", backends, out);
  ocr(2, "/img/notes.txt", backends, out);
  recognizer.fail = true;
  ocr(3, "/img/a.png", backends, out);
  recognizer.fail = false;
  ocr(4, "/img/a.png", backends, out);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "{\"error\":\"image\",\"id\":1}",  // no file: nothing to remove
                        "{\"error\":\"image\",\"id\":2}", "remove /img/notes.txt",
                        "{\"error\":\"ocr\",\"id\":3}", "remove /img/a.png",
                        "{\"id\":4,\"lines\":[]}", "remove /img/a.png"}));
  // Only ids 3 and 4 had an image to pass on; the two image errors returned before perform.
  EXPECT_EQ(recognizer.requests.size(), 2u);  // no recognition without an image
}

TEST_F(RecognitionTest, PathsThatCouldNameAnotherFileAreNeitherReadNorRemoved) {
  // Each of these, taken loosely, would reach /img/a.png.
  const std::string with_nul("/img/a.png\0.other", 18);
  int id = 0;
  // The embedded NUL, the trailing slash and the empty path each fail exact_file_path, so load
  // stays default-built and ends in an image error with no removal.
  for (const std::string& path : {with_nul, std::string("/img/a.png/"), std::string()}) {
    images.images[path] = images.images["/img/a.png"];  // even a loader that would find it is not asked
    ocr(++id, path, backends, out);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"{\"error\":\"image\",\"id\":1}",
                                              "{\"error\":\"image\",\"id\":2}",
                                              "{\"error\":\"image\",\"id\":3}"}));
  EXPECT_TRUE(recognizer.requests.empty());
}

TEST_F(RecognitionTest, BoxesTurnToTopLeftOriginAndCandidatelessLinesAreSkipped) {
  // Boxes are min_x, min_y, width, height with a lower-left origin: the first gives y = 1 - (0.75
  // + 0.25) = 0, the last y = 1 - (0 + 0.125) = 0.875, so its bottom edge sits at 1. The middle
  // one has no candidate and is skipped, which puts "bottom" at index 1.
  recognizer.observations = {
      {"top left", NormalisedBox{0.0, 0.75, 0.5, 0.25}},
      {std::nullopt, NormalisedBox{0.1, 0.1, 0.1, 0.1}},
      {"bottom", NormalisedBox{0.25, 0.0, 0.5, 0.125}},
  };
  const nlohmann::json reply = recognise_file(9, "/img/a.png", backends);
  ASSERT_EQ(reply["lines"].size(), 2u);
  const auto& top = reply["lines"][0];
  EXPECT_EQ(top["text"], "top left");
  EXPECT_DOUBLE_EQ(top["x"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(top["y"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(top["w"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(top["h"].get<double>(), 0.25);
  const auto& bottom = reply["lines"][1];
  EXPECT_EQ(bottom["text"], "bottom");
  EXPECT_DOUBLE_EQ(bottom["x"].get<double>(), 0.25);
  EXPECT_DOUBLE_EQ(bottom["y"].get<double>() + bottom["h"].get<double>(), 1.0);

  ASSERT_EQ(recognizer.requests.size(), 1u);
  EXPECT_EQ(recognizer.requests[0].language_correction, true);
  EXPECT_TRUE(recognizer.requests[0].automatically_detects_language);
}

TEST_F(RecognitionTest, WarmUpRecognisesABlankImageAndSendsNothing) {
  warm_ocr(recognizer);
  ASSERT_EQ(recognizer.sizes.size(), 1u);
  EXPECT_EQ(recognizer.sizes[0], (std::pair<std::uint32_t, std::uint32_t>{64, 32}));
  // warm_ocr never sets language_correction, unlike a real request, which sets it to true.
  EXPECT_FALSE(recognizer.requests[0].language_correction.has_value());
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace lingua
