/*
 * Checks the read statistics and the outcome. The tests cover the counts of a new document, how
 * BLOCK/ENDBLK entities and dropped error notifications are counted, and how `create` bundles
 * document and stats.
 */
#include <gtest/gtest.h>

#include "draftkit/document/read_outcome.h"

namespace draftkit {
namespace {

TEST(ReadStats, NewDocument) {
  const CadDocument doc = CadDocument::create();
  ReadDiagnostics diagnostics;
  push_read_diagnostic(diagnostics, ReadDiagnostic("x", ReadStage::Records, "m"));
  const ReadStats stats =
      ReadStats::from_document(doc, true, {1, 2, 3, 4}, {true, false, true}, diagnostics);
  EXPECT_EQ(stats.version, "AC1032");
  EXPECT_EQ(stats.entity_count, 0u);
  EXPECT_EQ(stats.object_count, 17u);
  EXPECT_EQ(stats.table_record_count, 13u);
  EXPECT_EQ(stats.error_count, 0u);
  EXPECT_EQ(stats.reader_counts, (std::array<std::uint64_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(stats.reader_flags, (std::array<bool, 4>{true, false, true, true}));
  EXPECT_EQ(stats.diagnostics, diagnostics);
  EXPECT_FALSE(stats.read_flag);
}

TEST(ReadStats, CountsEntitiesAndErrors) {
  CadDocument doc = CadDocument::create();
  (void)doc.add_entity(Block{});
  (void)doc.add_entity(BlockEnd{});
  (void)doc.add_entity(Insert{});
  (void)doc.add_entity(AttributeEntity{});
  (void)doc.add_entity(Seqend{});
  // Five more errors come after the thousandth notification; together with the ten kept errors
  // they must make 15.
  for (int i = 0; i < 1005; ++i) {
    const bool error = i < 10 || i >= 1000;  // 10 kept errors, 5 dropped ones
    doc.notifications.notify(error ? NotificationType::Error : NotificationType::Warning, "n");
  }
  doc.read_flag = true;
  const ReadStats stats = ReadStats::from_document(doc, false, {}, {}, {});
  // Block and BlockEnd are not counted; Insert, AttributeEntity and Seqend are, which gives 3.
  EXPECT_EQ(stats.entity_count, 3u);
  EXPECT_EQ(stats.error_count, 15u);
  EXPECT_FALSE(stats.reader_flags[3]);
  EXPECT_TRUE(stats.read_flag);
}

TEST(ReadOutcome, BundlesTheDocument) {
  CadDocument doc = CadDocument::create();
  ReadStats stats = ReadStats::from_document(doc, true, {}, {}, {});
  const ReadOutcome outcome = *ReadOutcome::create(std::move(doc), std::move(stats));
  EXPECT_EQ(outcome.stats.version, "AC1032");
  EXPECT_EQ(outcome.document.layers.len(), 1u);
}

}  // namespace
}  // namespace draftkit
