/*
 * Builds the report around its entities. common_properties begins each entity object in the
 * context's ReportObject with the keys all entities share, counts it towards the id and inline
 * caps, and records its layer in used_layers. count_skipped tallies kinds left out. Once all
 * entities are converted, layer_entries lists only the layers recorded, so it must run after the
 * last common_properties call. assemble_report builds the small remaining tree, and
 * write_shared_blocks streams the block definitions as text.
 */
#include "tarvik-drawscan/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>


#include "draftkit/types/ascii_case.h"
#include "draftkit/types/color.h"
#include "tarvik-drawscan/report_values.h"

namespace drawscan {
namespace {

bool is_bylayer_name(std::string_view name) { return draftkit::ascii_iequals(name, "bylayer"); }

}  // namespace

ReportObject& common_properties(ReportContext& context, const draftkit::EntityCommon& common,
                                std::string_view type_name) {
  using draftkit::ColorKind;
  // The counter is global to the run, so two entities sharing a handle (a block expanded twice)
  // still get distinct ids.
  ++context.id_counter;
  if (context.inline_depth > 0) ++context.inline_objects;
  ReportObject& object = context.object;
  object.begin();
  // "<handle in upper-case hexadecimal>-<counter>"
  char id[48];  // 16 hexadecimal digits, '-' and 20 decimal ones at most
  // to_chars writes lower-case hex digits, which the loop upper-cases; for example handle 0x2a
  // with counter 7 gives "2A-7".
  char* id_end = std::to_chars(id, id + 16, common.handle.value, 16).ptr;
  for (char* c = id; c != id_end; ++c) {
    if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
  }
  *id_end++ = '-';
  id_end = std::to_chars(id_end, id + sizeof id, context.id_counter).ptr;
  object.plain_string("id", std::string_view(id, static_cast<std::size_t>(id_end - id)));
  object.string("layer", common.layer);
  // Entities of one layer mostly come together: the last layer named needs no lookup.
  if (context.used_layers.empty() || common.layer != context.last_used_layer) {
    // insert returns the existing element for a duplicate name, and set nodes do not move, so the
    // stored view stays valid.
    context.last_used_layer = *context.used_layers.insert(common.layer).first;
  }
  object.plain_string("type", type_name);

  const draftkit::Color& color = common.color;
  switch (color.kind()) {
    case ColorKind::Index:
      // Index 0 writes no colour key.
      if (color.index_value() >= 1) {
        object.plain_string("color", color_hex(draftkit::ACI_COLORS[color.index_value()]));
      }
      break;
    case ColorKind::Rgb:
      object.plain_string("color", color_hex(color.rgb_value()));
      break;
    case ColorKind::ByBlock:
      object.plain_string("colorMode", "byblock");
      break;
    default:
      break;
  }

  if (!common.line_type.empty() && !is_bylayer_name(common.line_type)) {
    object.string("linetype", common.line_type);
  }
  const double scale = common.line_type_scale;
  // Only a positive scale that differs from 1 by more than 1e-9 is written.
  if (scale > 0.0 && std::fabs(scale - 1.0) > 1e-9) object.number("linetypeScale", scale);
  if (common.line_weight.kind == draftkit::LineWeightKind::Value && common.line_weight.value > 0) {
    // The weight is stored in hundredths, so 25 becomes 0.25.
    object.number("lineweight", common.line_weight.value / 100.0);
  }
  return object;
}

void count_skipped(ReportContext& context, std::string_view kind) {
  // std::map keeps kinds sorted, so the "skipped" object comes out in byte order.
  ++context.skipped[std::string(kind)];
}

nlohmann::json layer_entries(const draftkit::SymbolTable<draftkit::Layer>& layers,
                             const std::set<std::string>& used_layers) {
  using draftkit::ColorKind;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [key, layer] : layers) {
    // Layers no entity named are left out of the list.
    if (!used_layers.contains(layer.name)) continue;
    // Defaults when the colour is neither RGB nor an index of at least 1: white, weight 0.25 and
    // linetype CONTINUOUS.
    std::string color = "#ffffff";
    if (layer.color.kind() == ColorKind::Rgb) {
      color = color_hex(layer.color.rgb_value());
    } else if (layer.color.kind() == ColorKind::Index && layer.color.index_value() >= 1) {
      color = color_hex(draftkit::ACI_COLORS[layer.color.index_value()]);
    }
    double weight = 0.25;
    if (layer.line_weight.kind == draftkit::LineWeightKind::Value &&
        layer.line_weight.value / 100.0 > 0.0) {
      weight = layer.line_weight.value / 100.0;
    }
    list.push_back({{"id", layer.name},
                    {"name", layer.name},
                    {"color", color},
                    {"visible", !layer.off},
                    {"frozen", layer.frozen},
                    {"locked", layer.locked},
                    {"plot", layer.plot},
                    {"lineweight", weight},
                    {"linetype", layer.line_type.empty() ? std::string("CONTINUOUS")
                                                         : layer.line_type}});
  }
  return list;
}

nlohmann::json assemble_report(ReportContext& context, nlohmann::json layers, double linetype_scale,
                               std::int16_t insunits,
                               const draftkit::ReadDiagnostics& diagnostics) {
  nlohmann::json skipped = nlohmann::json::object();
  for (const auto& [kind, count] : context.skipped) skipped[kind] = count;
  nlohmann::json report = {{"reader", kReaderName}, {"skipped", std::move(skipped)}};
  if (!diagnostics.empty()) {
    nlohmann::json listed = nlohmann::json::array();
    // With 25 diagnostics, the first 20 are listed and "diagnosticsTotal" is 25.
    const std::size_t shown = std::min(diagnostics.size(), kMaxReportedDiagnostics);
    for (std::size_t i = 0; i < shown; ++i) {
      listed.push_back({{"code", diagnostics[i].code}, {"message", diagnostics[i].message}});
    }
    report["diagnostics"] = std::move(listed);
    if (diagnostics.size() > shown) report["diagnosticsTotal"] = diagnostics.size();
  }
  return {{"layers", std::move(layers)},
          {"linetypeScale", number_json(linetype_scale)},
          {"report", std::move(report)},
          {"units", units_name(insunits)},
          {"version", kReportVersion}};
}

void write_shared_blocks(const ReportContext& context, JsonWriter& out) {
  out.raw("{");
  bool first = true;
  // Reused across blocks, so its buffer is allocated once.
  std::string origin;
  for (const auto& [name, block] : context.shared_blocks) {
    if (!first) out.raw(",");
    first = false;
    out.key(name);
    // Each block comes out as "name":{"entities":[…],"origin":{…}}, with keys already in sorted
    // order.
    out.raw("{\"entities\":[");
    out.raw(block.entities);
    origin.assign("],\"origin\":");
    append_json_point(origin, block.origin);
    origin += '}';
    out.raw(origin);
    // Flushing per block keeps a drawing with many blocks from building up in the writer.
    out.flush_if_full();
  }
  out.raw("}");
}

}  // namespace drawscan
