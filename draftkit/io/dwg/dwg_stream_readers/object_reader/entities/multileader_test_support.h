// Test support for multileader records: writers of the MULTILEADER body and its annotation
// context in the stream order of every layout.
#pragma once

#include <cstdint>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"

namespace draftkit::dwg::test {

// What a test context holds; the writer follows the stream order of the reader.
struct ContextShape {
  int lines = 1;            // leader lines of the one root
  bool text = true;         // text content, else block content
  std::uint16_t left = 1;   // left text attachment as stored
  std::uint16_t flow = 3;   // flow direction as stored
  std::uint16_t align = 3;  // text alignment as stored
};

inline void write_leader_line(Body& b, Release rel, int index, int break_infos) {
  b.bl(2).bd3({0, 0, 0}).bd3({double(index), 1, 0});
  b.bl(static_cast<std::uint32_t>(break_infos));
  for (int k = 0; k < break_infos; ++k) {
    b.bl(static_cast<std::uint32_t>(10 + k)).bl(1).bd3({double(k), 0, 0}).bd3({double(k), 1, 0});
  }
  b.bl(static_cast<std::uint32_t>(index));
  if (rel.family >= DwgVersion::AC24) {
    b.bs(3).cmc(1, 0xC3000001).h(0x51).bl(25).bd(0.5).h(0x52).bl(7);
  }
}

inline void write_context(Body& b, Release rel, const ContextShape& s) {
  b.bl(1);  // one root
  b.b(true).b(false).bd3({1, 2, 0}).bd3({1, 0, 0});
  b.bl(1).bd3({0, 0, 0}).bd3({1, 1, 0});  // one break pair
  b.bl(4).bd(0.36);
  b.bl(static_cast<std::uint32_t>(s.lines));
  for (int k = 0; k < s.lines; ++k) write_leader_line(b, rel, k, k == 0 ? 2 : 0);
  if (rel.family >= DwgVersion::AC24) b.bs(1);
  b.bd(1.0).bd3({5, 5, 0}).bd(0.25).bd(0.18).bd(0.09);
  b.bs(s.left).bs(10).bs(5).bs(1);
  b.b(s.text);
  if (s.text) {
    b.t("Note").bd3({0, 0, 1}).h(0x40).bd3({5, 6, 0}).bd3({1, 0, 0});
    b.bd(0).bd(3).bd(1).bd(1).bs(2).cmc(256, 0xC0000000);
    b.bs(s.align).bs(s.flow);
    b.cmc(256, 0xC0000000).bd(1.5).bl(0).b(false).b(false);
    b.bs(0).b(false).bd(0).bd(0).b(false);
    b.bl(2).bd(1).bd(2);  // column sizes
    b.b(true).b(false);
  } else {
    b.b(true).h(0x41).bd3({0, 0, 1}).bd3({7, 7, 0}).bd3({2, 2, 2}).bd(0.5).cmc(0, 0xC1000000);
    for (int k = 0; k < 16; ++k) b.bd(k == 3 ? 4.0 : 0.0);
  }
  b.bd3({9, 9, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).b(false);
  if (rel.family >= DwgVersion::AC24) b.bs(12).bs(4);
}

struct MultiLeaderShape {
  ContextShape context;
  std::uint16_t leader_type = 5;
  std::uint16_t left_attachment = 15;
  std::uint64_t line_type = 0x31;
  std::uint32_t line_weight = 0x10032;  // low 16 bits: 50
  int overrides = 3;
  bool extended = true;
};

inline void write_multileader(Body& b, Release rel, const MultiLeaderShape& s) {
  const bool newer = rel.family >= DwgVersion::AC24;
  if (newer) b.bs(3);
  write_context(b, rel, s.context);
  b.h(0x30).bl(0x11).bs(s.leader_type).cmc(3, 0xC3000003).h(s.line_type).bl(s.line_weight);
  b.b(true).b(false).bd(0.4).h(0x32).bd(0.3);
  b.bs(2).h(0x33).bs(s.left_attachment).bs(1).bs(7).bs(4).cmc(256, 0xC0000000).b(true);
  b.h(0x34).cmc(0, 0xC1000000).bd3({1, 1, 1}).bd(0).bs(1).b(false);
  if (!newer) {
    b.bl(static_cast<std::uint32_t>(s.overrides));
    for (int k = 0; k < s.overrides; ++k) b.b(k == 1).h(k == 2 ? 0 : 0x60 + k);
  }
  b.bl(1).h(0x70).t("A").bs(2).bd(1.25);
  b.b(true).bs(1).bs(3).bd(2.0);
  if (newer) b.bs(1).bs(6).bs(8);
  if (rel.release >= DxfVersion::AC1027) b.b(s.extended);
}

}  // namespace draftkit::dwg::test
